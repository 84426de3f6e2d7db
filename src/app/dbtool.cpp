// Administration tool: veldoran-db create PATH
#include "data/Database.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || args.at(1) != QLatin1String("create")) {
        std::fprintf(stderr, "kullanım: veldoran-db create DOSYA\n");
        return 2;
    }
    try {
        Database::create(args.at(2));
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", e.text().toLocal8Bit().constData());
        return 1;
    }
    std::printf("%s\n", QStringLiteral("Veritabanı oluşturuldu: %1").arg(args.at(2)).toLocal8Bit().constData());
    return 0;
}
