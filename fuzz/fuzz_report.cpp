// Report template files (*.fr3) as the designer and the windows load them, then prepared over
// a few rows and the first page painted, as a preview would.
#include "FuzzSupport.h"
#include "platform/Errors.h"
#include "platform/Money.h"
#include "platform/RowSource.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportPainter.h"
#include <QGuiApplication>

namespace {

// Rows held in memory, answering the fields the shipped templates print.
class Rows : public RowSource {
public:
    int rowCount() override { return 3; }
    QVariant valueAt(int row, const QString& field) override
    {
        const QString f = field.toLower();
        if (f.contains(QLatin1String("tarih")) || f == QLatin1String("saat"))
            return QDateTime(QDate(2026, 12, 10 + row), QTime(9, 5 * row));
        if (isMoneyField(field)) return QVariant::fromValue(Money::fromUnits((row - 1) * 12345678));
        if (f.endsWith(QLatin1String("no"))) return qint64(row + 1);
        if (f == QLatin1String("alan3")) return QStringLiteral("1.250,50");
        return QStringLiteral("Çiğdem Işık %1 İNŞAAT").arg(row);
    }
    int currentRow() override { return m_row; }
    void setCurrentRow(int row) override { m_row = row; }
    QStringList fieldNames() override
    {
        static const QStringList names = QStringLiteral(
            "Alan1 Alan2 Alan3 Alan4 Alan5 Alan6 Alan7 Alan8 Alan9 Alan10 Aciklama OdemeMiktari TahsilatMiktari "
            "Tarih bakiye Bakiye islemTipi AdiSoyadi FaturaAdresi TelefonNumarasi ToplamBorc Alacak Borc "
            "DetayliTarih HareketTipi MusteriAdi Adres EpostaAdresi InternetAdresi UreticiAdi GiderAciklamasi "
            "GiderAdi Miktar MusteriNo").split(QLatin1Char(' '));
        return names;
    }
    bool isMoneyField(const QString& field) override
    {
        static const QStringList money = QStringLiteral("odememiktari tahsilatmiktari bakiye toplamborc alacak borc miktar")
                                             .split(QLatin1Char(' '));
        return money.contains(field.toLower());
    }
private:
    int m_row = 0;
};

Rows* g_rows = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    static Rows rows;
    g_rows = &rows;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReportLayout layout;
    try {
        layout = ReportLayout::fromFileBytes(fuzz::bytes(data, size));
    } catch (const AppError&) {
        return 0;   // not a template: refused with a text
    }
    // what was read is written back the same way
    const ReportLayout again = ReportLayout::fromFileBytes(layout.toFileBytes());
    FUZZ_CHECK(again.bands.size() == layout.bands.size(), QString::fromUtf8(fuzz::bytes(data, size)));

    ReportEngine::Datasets ds;
    for (const char* name : {"tablo3", "yedek_1", "frxdbdatasetfinans", "frxdbdatasetmusteriler",
                             "frxdbdatasetcarihareketleri", "frxdbdatasetureticiler", "frxdbmasrafgiderleri"})
        ds.insert(QString::fromLatin1(name), g_rows);
    try {
        const PreparedReport pages = ReportEngine::prepare(layout, ds, QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
        if (!pages.pages.isEmpty()) (void)ReportPainter::renderPage(pages, 0, 12);
    } catch (const AppError&) {
        // a sum beyond the money range is refused with a text
    }
    return 0;
}
