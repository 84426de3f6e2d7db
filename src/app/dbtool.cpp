// Administration tool. A database is a file or a server connection text (postgresql://...,
// service=..., host=... dbname=...):
//   veldoran-db create DB             a new, empty database (on a server: in an empty database)
//   veldoran-db check [--hizli] DB    reads a database (never writes it) and lists its problems
//   veldoran-db copy FILE SERVER      moves a desk's file onto an empty server database
//   veldoran-db xls PATH              reads an Excel 97-2003 workbook for the program (never writes)
// check exits 0 when the database is sound, 1 when it found problems (one a line on standard
// output), 2 on a usage error or a database it can't read. copy exits 0 when the copy is
// faithful and both ends are sound, 1 when it is faithful and the check found the same problems
// on both ends, 2 on a usage error or when nothing was copied (the server database is then left
// empty); the file is only read, and a file of an older layout is refused (the program upgrades
// it when it opens it). xls is the program's own reader: the .xls
// library can crash on a damaged file, so the program reads such files in this process and
// takes the sheets from its standard output (see Workbook::read).
#include "data/Database.h"
#include "data/DbCheck.h"
#include "data/DbCopy.h"
#include "platform/Workbook.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

void out(FILE* f, const QString& line)
{
    std::fprintf(f, "%s\n", line.toLocal8Bit().constData());
}

int usage()
{
    out(stderr, QStringLiteral("kullanım: veldoran-db create VERİTABANI\n"
                               "          veldoran-db check [--hizli] VERİTABANI\n"
                               "          veldoran-db copy DOSYA SUNUCU\n"
                               "          veldoran-db xls DOSYA\n"
                               "VERİTABANI bir dosya ya da sunucu bağlantısıdır (postgresql://sunucu/veritabani, "
                               "service=ad, host=... dbname=...); SUNUCU boş bir sunucu veritabanıdır."));
    return 2;
}

int create(const QString& path)
{
    try {
        Database::create(path);
    } catch (const AppError& e) {
        out(stderr, e.details().isEmpty() ? e.text() : e.text() + QStringLiteral(" (") + e.details() + QLatin1Char(')'));
        return 1;
    }
    out(stdout, QStringLiteral("Veritabanı oluşturuldu: %1").arg(Database::shownLocation(path)));
    return 0;
}

int check(const QString& path, DbCheck::Depth depth)
{
    QElapsedTimer timer;
    timer.start();
    QVector<DbCheck::Finding> found;
    try {
        found = DbCheck::run(path, depth);
    } catch (const AppError& e) {
        out(stderr, e.details().isEmpty() ? e.text() : e.text() + QStringLiteral(" (") + e.details() + QLatin1Char(')'));
        return 2;
    }
    if (found.isEmpty()) {
        out(stdout, DbCheck::cleanText());
        return 0;
    }
    for (const DbCheck::Finding& f : found) out(stdout, f.text);
    std::fflush(stdout);
    out(stderr, QStringLiteral("%1 sorun bulundu (%2 sn).").arg(found.size()).arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1));
    return 1;
}

int copy(const QString& file, const QString& location)
{
    const DbCopy::Result r = DbCopy::copy(file, location);
    for (const QString& line : r.report) out(r.exitCode == 2 ? stderr : stdout, line);
    return r.exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("create")) return create(args.at(2));
    if (args.size() == 3 && args.at(1) == QLatin1String("check") && !args.at(2).startsWith(QLatin1String("--")))
        return check(args.at(2), DbCheck::Depth::Full);
    if (args.size() == 4 && args.at(1) == QLatin1String("check") && args.at(2) == QLatin1String("--hizli"))
        return check(args.at(3), DbCheck::Depth::Quick);
    if (args.size() == 4 && args.at(1) == QLatin1String("copy")) return copy(args.at(2), args.at(3));
    if (args.size() == 3 && args.at(1) == QLatin1String("xls")) return Workbook::serveXlsRead(args.at(2));
    return usage();
}
