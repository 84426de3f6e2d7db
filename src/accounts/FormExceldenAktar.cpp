/*
 * Reads a customer sheet from a workbook, shows its names and telephones in a grid, checks every
 * row and stores the rows through the session's ledger. customerRecords turns the sheet named
 * Sayfa1 into records. It recognises the export layout by its headings and skips blank rows and
 * the total row. SheetRows holds those records as the grid's two-column source. loadFile fills
 * SheetRows and sets m_loaded only when every row passes the name and telephone checks.
 * BitBtn16Click imports only a loaded sheet, then refreshes the shared customer view, emits
 * customersImported and closes.
 */
#include "accounts/FormExceldenAktar.h"
#include "platform/WidgetStyle.h"
#include "data/Session.h"
#include "data/ViewScope.h"
#include "platform/DataGrid.h"
#include "platform/Errors.h"
#include "platform/Guard.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include <QCoreApplication>
#include <QDir>
#include "platform/FileDialogs.h"
#include <QFileInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

QPointer<TFormExceldenAktar> FormExceldenAktar;
// Empty by default. When set, it gets the start folder and returns the chosen path, or an empty
// path for none.
std::function<QString(const QString&)> TFormExceldenAktar::chooseFile;

namespace {
const QString kSheetName = QStringLiteral("Sayfa1");
const QString kPartFolder = QStringLiteral("C:/ZEMRAVEL/");
const QString kSampleFile = QStringLiteral("ornek_musteriler.xls");

QPushButton* button(const QString& name, const QString& text, const QString& colour, QWidget* parent)
{
    return WidgetStyle::colourButton(name, text, colour, parent);
}
}

// ---------------------------------------------------------------- sheet rows

namespace {
const QString kNameHeading = QStringLiteral("MÜŞTERİ ADI SOYADI");
const QString kTelHeading = QStringLiteral("TELEFON NUMARASI");
const QString kNumberHeading = QStringLiteral("MÜŞTERİ NO");
const QStringList kExportHeadings{kNumberHeading, kNameHeading, kTelHeading, QStringLiteral("BAKİYE")};

// Headings are compared after collapsing spaces and Turkish upper-casing, so "müşteri  no" matches
// MÜŞTERİ NO.
QString heading(const Workbook::Cell& c)
{
    return TurkceBuyukHarf(c.text().simplified());
}

// A spreadsheet that took a telephone for a number dropped its leading zero.
Workbook::Cell telephoneCell(const Workbook::Cell& c)
{
    // Only number cells are touched; a text cell keeps its digits as they were typed.
    if (c.type != Workbook::Cell::Type::Number) return c;
    const QString digits = c.text();
    // A ten-digit number starting with 5 gets its 0 back. For example, 5001112233 becomes the text
    // 05001112233, which passes the 11-character and 05 checks in loadFile.
    static const QRegularExpression tenDigits(QStringLiteral("^5[0-9]{9}$"));
    if (!tenDigits.match(digits).hasMatch()) return c;
    return Workbook::Cell::fromText(QLatin1Char('0') + digits);
}

// A row the operator left empty between customers, or blanked out: nothing in any of its cells.
bool blankRow(const QMap<int, Workbook::Cell>& row)
{
    // A row with no cells also counts as blank, since all_of holds on an empty range.
    return std::all_of(row.cbegin(), row.cend(), [](const Workbook::Cell& c) { return c.isEmpty() || c.text().trimmed().isEmpty(); });
}

// The export's customer number, as text or as a number; 0 when the cell holds none.
qint64 customerNumber(const Workbook::Cell& c)
{
    // Zero, negative and non-numeric text all give 0.
    bool ok = false;
    const qint64 n = c.text().trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}
}

QVector<CustomerRecord> customerRecords(const Workbook::Sheet& sheet)
{
    // Without the export's headings, names come from column 0 and telephones from column 1, and no
    // number column is read.
    int headingRow = -1, nameColumn = 0, telColumn = 1, numberColumn = -1;
    // the export puts a title above its headings; look a few rows down for them
    for (int r = 0; r < std::min(3, sheet.rowCount()) && headingRow < 0; ++r) {
        QHash<QString, int> columns;
        for (auto it = sheet.rows[r].cbegin(); it != sheet.rows[r].cend(); ++it)
            columns.insert(heading(it.value()), it.key());
        if (std::all_of(kExportHeadings.cbegin(), kExportHeadings.cend(), [&](const QString& h) { return columns.contains(h); })) {
            headingRow = r;
            nameColumn = columns.value(kNameHeading);
            telColumn = columns.value(kTelHeading);
            numberColumn = columns.value(kNumberHeading);
        }
    }
    // In the plain layout, row 0 is the heading row the instructions ask to leave, so data starts
    // at row 1. In the export layout, data starts right under the found headings.
    const bool exportLayout = headingRow >= 0;
    if (!exportLayout) headingRow = 0;

    QVector<CustomerRecord> out;
    for (int r = headingRow + 1; r < sheet.rowCount(); ++r) {
        if (blankRow(sheet.rows[r])) continue;
        const Workbook::Cell& name = sheet.cell(r, nameColumn);
        const Workbook::Cell& tel = sheet.cell(r, telColumn);
        // Drops the export's total line: its name is empty and its telephone column holds "TOPLAM
        // :". Spaces are removed so that "TOPLAM:" matches as well.
        if (exportLayout && name.isEmpty() && heading(tel).remove(QLatin1Char(' ')) == QLatin1String("TOPLAM:")) continue;
        // r is kept with each record. The number is 0 when the layout has no number column.
        out.append({r, name, telephoneCell(tel), numberColumn >= 0 ? customerNumber(sheet.cell(r, numberColumn)) : 0});
    }
    return out;
}

void SheetRows::setSheet(const Workbook::Sheet& sheet)
{
    m_records = customerRecords(sheet);
    // The current row starts on the first record, or -1 when no records were found.
    m_current = rowCount() > 0 ? 0 : -1;
    emit rowsReset();
}

void SheetRows::clear()
{
    m_records.clear();
    m_current = -1;
    emit rowsReset();
}

const Workbook::Cell& SheetRows::cell(int row, int column) const
{
    // Rows out of range and columns other than 0 and 1 get one shared empty cell.
    static const Workbook::Cell empty;
    if (row < 0 || row >= m_records.size()) return empty;
    if (column == 0) return m_records[row].name;
    if (column == 1) return m_records[row].telephone;
    return empty;
}

QStringList SheetRows::fieldNames()
{
    return {kNameHeading, kTelHeading};
}

QVariant SheetRows::valueAt(int row, const QString& field)
{
    // Fields map to columns by position in fieldNames: the name is column 0 and the telephone
    // column 1. Unknown fields and empty cells give a null QVariant.
    const int c = fieldNames().indexOf(field);
    if (c < 0) return QVariant();
    const Workbook::Cell& v = cell(row, c);
    if (v.isEmpty()) return QVariant();
    return v.text();
}

void SheetRows::setCurrentRow(int row)
{
    // Emits only on a real change, so setting the same row again is silent.
    if (row == m_current) return;
    m_current = row;
    emit currentRowChanged(row);
}

// ---------------------------------------------------------------- window

TFormExceldenAktar::TFormExceldenAktar(Session* session, QWidget* opener) : ToolWindow(opener, true), m_session(session)
{
    setObjectName(QStringLiteral("FormExceldenAktar"));
    setWindowTitle(QStringLiteral("FormExceldenAktar"));
    setStyleSheet(QStringLiteral("TFormExceldenAktar { border: 2px solid #51a8ff; }"));

    BitBtn15 = button(QStringLiteral("BitBtn15"), QStringLiteral("Kullanım Talimatları"), QStringLiteral("#5b6b7c"), this);
    LabelSec = new QLabel(QStringLiteral("Excel'i Seç "), this);
    LabelSec->setObjectName(QStringLiteral("LabelSec"));
    LabelSec->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold;"));
    BitBtn18 = button(QStringLiteral("BitBtn18"), QStringLiteral("(*.xls)"), QStringLiteral("#1e6fd9"), this);
    sheetRows = new SheetRows(this);
    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSource(sheetRows);
    Label29 = new QLabel(this);
    Label29->setObjectName(QStringLiteral("Label29"));
    Label29->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold;"));
    BitBtn16 = button(QStringLiteral("BitBtn16"), QStringLiteral("Excel'i Veritabanına\nYükle / Güncelle"), QStringLiteral("#2e9d4f"), this);
    BitBtn21 = button(QStringLiteral("BitBtn21"), QStringLiteral("KAPAT"), QStringLiteral("#d32f2f"), this);
    LabelNot = new QLabel(QStringLiteral("NOT: Kullanım talimatını mutlaka okuyunuz."), this);
    LabelNot->setObjectName(QStringLiteral("LabelNot"));
    LabelNot->setStyleSheet(QStringLiteral("color: #d32f2f; font-weight: bold;"));

    connect(BitBtn15, &QPushButton::clicked, this, guarded(this, &TFormExceldenAktar::BitBtn15Click));
    connect(BitBtn18, &QPushButton::clicked, this, guarded(this, &TFormExceldenAktar::BitBtn18Click));
    connect(BitBtn16, &QPushButton::clicked, this, guarded(this, &TFormExceldenAktar::BitBtn16Click));
    connect(BitBtn21, &QPushButton::clicked, this, guarded(this, &TFormExceldenAktar::BitBtn21Click));

    auto* top = new QHBoxLayout;
    top->addWidget(BitBtn15);
    top->addStretch(1);
    top->addWidget(LabelSec);
    top->addWidget(BitBtn18);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label29);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn16);
    bottom->addWidget(BitBtn21);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(14, 12, 14, 12);
    lay->addLayout(top);
    lay->addWidget(DBGrid1, 1);
    lay->addWidget(LabelNot);
    lay->addLayout(bottom);
    resize(820, 560);
    centre();
}

TFormExceldenAktar::~TFormExceldenAktar() = default;

// The fixed folder wins when it exists. Otherwise the first candidate beside the executable that
// holds the sample file is used, as a cleaned absolute path ending in a slash. If none of these
// exists, the fixed folder is returned anyway.
QString TFormExceldenAktar::sampleFolder()
{
    if (QDir(kPartFolder).exists()) return kPartFolder;
    const QString app = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {app + QStringLiteral("/ornek"), app + QStringLiteral("/../share/veldoran/ornek")}) {
        if (QFileInfo::exists(candidate + QLatin1Char('/') + kSampleFile))
            return QDir::cleanPath(QDir(candidate).absolutePath()) + QLatin1Char('/');
    }
    return kPartFolder;
}

QString TFormExceldenAktar::instructionsText()
{
    return QStringLiteral(".xls örnek dosyayı, ") + sampleFolder() +
           QStringLiteral(" Konumundan bulabilirsiniz.\n\n İLK SATIR BAŞLIK GÖREVİ GÖRMEKTEDİR BOŞ BIRAKINIZ.\n"
                          "EXCEL SAYFANIZIN ADI \"Sayfa1\" OLARAK BELİRLEMENİZ GEREKİR.  \n\n"
                          "1.SUTUN Müşteri Adını barındırmalıdır. \n"
                          "2.SUTUN Ürünün Telefon Numarasını barındırmalıdır. \n"
                          "Ve en önemlisi Telefon 05 ile başlamalı ve 11 basmak olmalıdır.");
}

void TFormExceldenAktar::BitBtn15Click()
{
    Messages::info(instructionsText());
}

void TFormExceldenAktar::unload()
{
    m_loaded = false;
    sheetRows->clear();
}

void TFormExceldenAktar::BitBtn18Click()
{
    // A loaded sheet must be imported or the window closed before another file can be chosen.
    if (m_loaded) {
        Messages::info(QStringLiteral("Aktif Bir işleminiz bulunmktadır."));
        return;
    }
    // start where the exports go: the file to bring back is most often an edited export
    const QString folder = Workbook::exportFolder();
    QString path;
    if (chooseFile) {
        path = chooseFile(folder);
    } else {
        Messages::NormalPointer pointer;
        path = FileDialogs::openFileName(Messages::parentWidget(), QString(), folder, QStringLiteral("Excel (*.xls *.xlsx)"));
    }
    // An empty path from the chooser leaves the current rows as they are.
    if (path.isEmpty()) return;
    loadFile(path);
}

void TFormExceldenAktar::loadFile(const QString& path)
{
    // a file that can't be read, or has no sheet of that name, loads nothing
    QProgressDialog reading(QStringLiteral("Excel dosyası okunuyor..."), QString(), 0, 100, this);
    reading.setWindowTitle(windowTitle());
    reading.setMinimumDuration(300);   // a small file is read before anything shows
    reading.setValue(0);
    const Workbook::Book book = Workbook::read(path, [&](int percent) { reading.setValue(percent); });
    const Workbook::Sheet* sheet = book.sheet(kSheetName);
    // A missing Sayfa1 throws before setSheet, so the grid keeps what it showed.
    if (!sheet)
        throw AppError(QStringLiteral("Excel dosyasında \"Sayfa1\" adlı sayfa bulunamadı. "
                                      "Lütfen sayfa adını kontrol edip tekrar deneyiniz."));
    sheetRows->setSheet(*sheet);
    DBGrid1->setSource(sheetRows);
    const int n = sheetRows->rowCount();
    Label29->setText(QStringLiteral("Toplam Müşteri Sayısı :") + QString::number(n));

    // The checks run in order on each row, and the first failing row stops the load. For example,
    // 5001112233 typed as text has 10 characters and fails the length check, while the same value
    // in a number cell has already had its 0 restored.
    for (int r = 0; r < n; ++r) {
        const QString ad = sheetRows->cell(r, 0).text();
        const QString tel = sheetRows->cell(r, 1).text();
        QString message;
        if (ad.isEmpty())
            message = QStringLiteral("Müşteri Adı Soyadı Boş Satırlar mevcut Lütfen Excel dosyanızı kontrol edip tekrar deneyiniz.");
        else if (tel.isEmpty())
            message = QStringLiteral("Telefon Numarası Boş Satırlar mevcut Lütfen Excel dosyanızı kontrol edip tekrar deneyiniz.");
        else if (tel.size() != 11)
            message = QStringLiteral("Telefon Numarası 11 haneli olamayan Satırlar mevcut Lütfen Excel dosyanızı kontrol edip tekrar deneyiniz.");
        else if (!tel.startsWith(QStringLiteral("05")))
            message = QStringLiteral("Telefon Numarası 05 ile başlamayan Satırlar mevcut Lütfen Excel dosyanızı kontrol edip tekrar deneyiniz.");
        if (!message.isEmpty()) {
            // Read before unload, which clears the records this index refers to.
            const int sheetRow = sheetRows->sheetRowNumber(r);
            unload();
            Messages::warning(message + QStringLiteral("\nHatalı satır: %1").arg(sheetRow));
            return;
        }
    }
    // Only from here can BitBtn16Click import. The column widths split the grid between name and
    // telephone.
    m_loaded = true;
    DBGrid1->setColumnWidthPercent(0, 62.3);
    DBGrid1->setColumnWidthPercent(1, 33.84);
}

void TFormExceldenAktar::BitBtn16Click()
{
    // m_loaded is true only after every row has passed the checks in loadFile.
    if (!m_loaded || sheetRows->rowCount() == 0) {
        Messages::info(QStringLiteral("Lütfen önce excel verisi ekleyiniz."));
        return;
    }
    QVector<Ledger::ImportRow> rows;
    const int n = sheetRows->rowCount();
    rows.reserve(n);
    // Each row carries the name, the telephone and the customer number read from the sheet, which
    // is 0 when absent.
    for (int r = 0; r < n; ++r) rows.append({sheetRows->cell(r, 0).text(), sheetRows->cell(r, 1).text(), sheetRows->customerNo(r)});
    Ledger::ImportDone done;
    try {
        done = m_session->ledger->importCustomers(rows);
    } catch (...) {
        // the rows stored before the failing one are customers now
        m_session->tableMusteriler->refresh();
        throw;
    }
    // The refresh comes before the message and the signal, so the shared view already lists the
    // stored customers when the finance window reacts.
    m_session->tableMusteriler->refresh();
    Messages::info(importedText(done.added, done.updated, done.failed));
    emit customersImported();
    close();
}

// Builds the report with the added, updated and failed counts, in that order.
QString TFormExceldenAktar::importedText(int added, int updated, int failed)
{
    return QStringLiteral("İşleminiz Başarılı bir şekilde gerçekleştirilmiştir.\nEklenen Müşteri : ") + QString::number(added) +
           QStringLiteral("\nGüncellenen Müşteri : ") + QString::number(updated) + QStringLiteral("\nKaydedilirken Sorun Yaşanan : ") +
           QString::number(failed);
}

void TFormExceldenAktar::BitBtn21Click()
{
    close();
}
