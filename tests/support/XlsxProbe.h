/*
 * Runs an embedded Python script on the file and turns its printed JSON into a QJsonObject. The
 * script opens the .xlsx as a zip, collects the shared strings, maps each cell's style index
 * through cellXfs to a number format, and takes the first sheet's name from workbook.xml. Only
 * xl/worksheets/sheet1.xml is read for cells and column widths.
 */
#pragma once
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// Reads sheet 1 of an .xlsx with Python's standard library only, as a reader independent of the
// program's: {"sheet": name, "cells": {"A1": [type attribute, value, number format]},
// "cols": {"1": width}}. Empty when python3 is missing or the file can't be read.
inline QJsonObject probeXlsx(const QString& path, QString* error = nullptr)
{
    // The reported format is the formatCode of a numFmt the file declares, else the format id as
    // text, such as "0" for an unstyled cell.
    static const char* kReader = R"PY(
import json, sys, zipfile, xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
z = zipfile.ZipFile(sys.argv[1])
sst = []
if 'xl/sharedStrings.xml' in z.namelist():
    for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns):
        sst.append(''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])))
st = ET.fromstring(z.read('xl/styles.xml'))
fmts = {int(f.get('numFmtId')): f.get('formatCode') for f in st.findall('m:numFmts/m:numFmt', ns)}
xfs = [int(x.get('numFmtId', '0')) for x in st.findall('m:cellXfs/m:xf', ns)]
wb = ET.fromstring(z.read('xl/workbook.xml'))
out = {'sheet': wb.find('m:sheets/m:sheet', ns).get('name'), 'cells': {}, 'cols': {}}
ws = ET.fromstring(z.read('xl/worksheets/sheet1.xml'))
for c in ws.iter('{%s}c' % ns['m']):
    t = c.get('t', 'n')
    v = c.find('m:v', ns)
    val = v.text if v is not None else None
    if t == 's':
        val = sst[int(val)]
    elif t == 'inlineStr':
        t = 's'   # a text either way; streamed sheets keep their texts inline
        val = ''.join(x.text or '' for x in c.iter('{%s}t' % ns['m']))
    fid = xfs[int(c.get('s', '0'))] if xfs else 0
    out['cells'][c.get('r')] = [t, val, fmts.get(fid, str(fid))]
for col in ws.findall('m:cols/m:col', ns):
    out['cols'][col.get('min')] = float(col.get('width'))
print(json.dumps(out))
)PY";
    // Searched on PATH; the error text is set only when the caller passes a pointer.
    const QString py = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (py.isEmpty()) {
        if (error) *error = QStringLiteral("python3 is not installed");
        return {};
    }
    QProcess proc;
    proc.start(py, {QStringLiteral("-c"), QString::fromUtf8(kReader), path});
    // Waits at most 60 seconds; a timeout or a nonzero exit, such as a failure raised by a missing
    // styles.xml, gives whatever the script wrote to stderr and an empty object.
    if (!proc.waitForFinished(60000) || proc.exitCode() != 0) {
        if (error) *error = QString::fromUtf8(proc.readAllStandardError());
        return {};
    }
    // Output that does not parse as a JSON object also yields an empty object.
    return QJsonDocument::fromJson(proc.readAllStandardOutput()).object();
}
