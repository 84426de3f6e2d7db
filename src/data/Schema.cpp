/*
 * Holds the database layout as data and turns it into SQLite statements. build() lists every table
 * with its typed columns, plain and unique indexes and the layout version that added it, and
 * tables() builds that list once and keeps it for the life of the program, so the TableInfo and
 * ColumnInfo pointers that table() and column() hand out stay valid. columnDdl() maps each column
 * type to a declaration with a CHECK constraint, and the statement makers walk the list:
 * createStatements() for a new file, and upgradeStatements() with the index makers for an older
 * one. lengthRefusal() checks a text value against the same length limits before it is written.
 */
#include "data/Schema.h"
#include "data/TextLimits.h"
#include <QStringList>

// Scans in stored order and returns the first name that matches when case is ignored, so
// "musterino" finds MusteriNo.
int TableInfo::columnIndex(const QString& n) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(n, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The pointer points into this table's own column vector. For tables from Schema::tables() it
// stays valid for the program's life, since that list is never changed after it is built.
const ColumnInfo* TableInfo::column(const QString& n) const
{
    const int i = columnIndex(n);
    return i < 0 ? nullptr : &columns[i];
}

namespace Schema {

// Only Text columns with a positive limit are checked, so Memo and the other types never refuse.
// Length is counted in QString UTF-16 units: a 12-character value for TCKimlikNo (limit 11) gives
// the message with 11 and 12, and a value within the limit gives an empty string.
QString lengthRefusal(const ColumnInfo& column, const QString& value)
{
    if (column.type != ColType::Text || column.maxLength <= 0 || value.size() <= column.maxLength) return QString();
    return QStringLiteral("'%1' alanına en fazla %2 karakter girilebilir; girilen %3 karakter.")
        .arg(column.name)
        .arg(column.maxLength)
        .arg(value.size());
}

// An unknown table or column gives an empty string, the same result as a value that fits, so the
// caller cannot tell the two cases apart.
QString lengthRefusal(const QString& table, const QString& column, const QString& value)
{
    const TableInfo* t = Schema::table(table);
    const ColumnInfo* c = t ? t->column(column) : nullptr;
    return c ? lengthRefusal(*c, value) : QString();
}

} // namespace Schema

// Returns the first AutoNumber column. Every table built below starts with one, and a table
// without one gives an empty string.
QString TableInfo::keyColumn() const
{
    for (const auto& c : columns)
        if (c.type == ColType::AutoNumber) return c.name;
    return QString();
}

namespace {

// Short makers for each column type that keep the table list readable. Names are read as UTF-8
// because some contain Turkish letters such as İ.
ColumnInfo A(const char* n) { return {QString::fromUtf8(n), ColType::AutoNumber, 0}; }
ColumnInfo I(const char* n) { return {QString::fromUtf8(n), ColType::Integer, 0}; }
ColumnInfo T(const char* n, int len) { return {QString::fromUtf8(n), ColType::Text, len}; }
ColumnInfo M(const char* n) { return {QString::fromUtf8(n), ColType::Money, 0}; }
ColumnInfo D(const char* n) { return {QString::fromUtf8(n), ColType::DateTime, 0}; }
ColumnInfo Memo(const char* n) { return {QString::fromUtf8(n), ColType::Memo, 0}; }
ColumnInfo YN(const char* n) { return {QString::fromUtf8(n), ColType::YesNo, 0}; }

// uretim_hizmet and uretim_hizmet_iptal share these columns, but the cancelled copy gets
// İptal_Tarihi after HizmetNo. From nakit on, the two tables' column positions therefore differ by
// one while the names stay the same.
QVector<ColumnInfo> receiptColumns(bool cancelled)
{
    QVector<ColumnInfo> c = {A("islemID"), T("MusteriAdi", 255), T("MusteriTelefon", 255), M("FindikMiktari"),
                             M("Tutar"), M("indirim"), I("ParaAlindi"), I("Hazir"), I("Teslimat"),
                             D("VerilisTarihi"), D("TeslimatTarihi"), D("TamamlamaTarihi"), T("KullaniciAdi", 255),
                             I("SMS"), I("MusteriNo"), T("islemTipi", 255), D("Tarih"), I("HizmetNo")};
    if (cancelled) c << D("İptal_Tarihi");
    c << M("nakit") << M("kart") << M("borc") << T("SiparisNotu", 255) << M("RANDIMAN");
    return c;
}

// Tables without a unique index leave that last member out.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
QVector<TableInfo> build()
{
    // Tables are appended in the order that tables() and every statement list hand them out, which
    // is also the order of CREATE TABLE in a new file.
    QVector<TableInfo> t;
    t.append({QStringLiteral("Musteriler"),
              {A("MusteriNo"), T("AdiSoyadi", 50), T("BabaAdi", 50), T("SirketAdi", 50), T("FaturaAdresi", 255),
               T("TelefonNumarasi", 30), T("FaksNumarasi", 30), M("ToplamBorc"), T("MusteriTipi", 255),
               T("MusteriGrubAdi", 255), I("MusteriGrupNo"), T("KullaniciAdi", 255), T("KullaniciTuru", 255),
               T("VergiNo", 255), T("mail", 255), D("OdemeTarihi"), T("FirmaAdi", 255), T("Aciklama", 255),
               T("Tel2", 255), T("VergiDairesi", 255)},
              {{"AdiSoyadi", "TelefonNumarasi"}, {"TelefonNumarasi"}}});
    t.append({QStringLiteral("cariHareketleri"),
              {A("no"), D("Tarih"), T("BelgeNo", 255), T("HareketTipi", 255), T("Aciklama", 255), M("Borc"),
               M("Alacak"), M("Bakiye"), T("islemTipi", 255), T("MusteriAdi", 255), T("MusteriNo", 255),
               T("SatisNo", 255), D("DetayliTarih"), T("KullaniciAdi", 255), T("KullaniciTuru", 255),
               M("HizmetTutar"), M("FindikMiktari"), M("RANDIMAN")},
              {{"MusteriNo", "DetayliTarih"}, {"SatisNo"}, {"DetayliTarih"}, {"Tarih"}, {"MusteriAdi"}}});
    t.append({QStringLiteral("Finans"),
              {A("FinansNo"), I("MusteriNo"), D("Tarih"), T("MusteriAdi", 255), T("islemTipi", 255),
               M("TahsilatMiktari"), M("OdemeMiktari"), T("Aciklama", 255), M("bakiye"), T("KullaniciAdi", 255),
               T("KullaniciTuru", 255), D("saat"), M("indirim"), I("deger")},
              {{"MusteriNo", "Tarih"}, {"Tarih"}, {"MusteriAdi"}}});
    t.append({QStringLiteral("Odemeler"),
              {A("OdemeNo"), I("MusteriNo"), M("OdemeMiktari"), D("OdemeTarihi")},
              {{"MusteriNo"}}});
    t.append({QStringLiteral("uretim_hizmet"), receiptColumns(false),
              // a day's receipts with the values of the day's totals
              {{"VerilisTarihi", "FindikMiktari", "RANDIMAN"}, {"MusteriAdi"}, {"MusteriTelefon"}, {"MusteriNo"},
               {"Hazir", "VerilisTarihi"}, {"Tarih"}, {"FindikMiktari"},
               // the open receipts in date order, with every value their totals need
               {"Teslimat", "Hazir", "VerilisTarihi", "ParaAlindi", "FindikMiktari", "RANDIMAN", "Tutar"}},
              // a receipt number is handed out once, whatever number of desks write the file
              {{"HizmetNo"}}});
    t.append({QStringLiteral("uretim_hizmet_iptal"), receiptColumns(true),
              {{"Tarih"}, {"İptal_Tarihi"}, {"MusteriAdi"}, {"MusteriTelefon"}, {"MusteriNo"}},
              // a receipt is cancelled once, whatever number of desks cancel it at once
              {{"HizmetNo"}}});
    t.append({QStringLiteral("uretim_hizmette_islemler"),
              {A("ID"), T("IslemAdi", 255), M("miktar"), M("fiyat"), M("tutar"), I("HizmetNo"), D("tarih")},
              {{"HizmetNo"}}});
    t.append({QStringLiteral("MasrafGiderler"),
              {A("Kimlik"), D("Tarih"), M("Miktar"), YN("GiderOdendi"), T("GiderAciklamasi", 255),
               T("GiderAdi", 255), I("deger")},
              {{"Tarih"}}});
    t.append({QStringLiteral("Kullanicilar"),
              {A("no"), T("KullaniciAdi", 255), T("Sifre", 255), T("Yetki", 255), D("OlusturmaTarih"),
               T("KullaniciTipi", 255), T("GuvenlikSorusu", 255), T("GuvenlikCevabi", 255)},
              {{"Sifre"}}});
    t.append({QStringLiteral("Ureticiler"),
              {A("UreticiNo"), T("UreticiAdi", 50), T("KisiAdi", 50), T("KisiUnvani", 50), T("Adres", 255),
               T("Sehir", 50), T("PostaKodu", 20), T("Ulke", 50), T("TelefonNumarasi", 30), T("FaksNumarasi", 30),
               T("InternetAdresi", 50), T("EpostaAdresi", 50), Memo("Notlar"), I("Alan1"), I("Alan2"), I("Alan3"),
               I("Alan4"), I("Alan5"), M("ToplamKapasite"), M("AraKapasite"), M("SonucKapasite"),
               M("kapasiteAdetteSure"), D("SonRandevuTarihi"), D("SonRandevuSaati"),
               T("DetaliSonRandevuTarihi", 255), D("AcilisSaati"), D("KapanisSaati"), I("BirGunSonraRandevu"),
               I("KapasiteYenile"), I("PazarGunuAktiflik"), I("SiparisNotu")},
              {}});
    // Tablo3 is Kimlik plus ten text columns, Alan1 to Alan10. The buffer from toUtf8() lives
    // until the end of the full expression, which is long enough for T() to copy the name.
    QVector<ColumnInfo> tablo3 = {A("Kimlik")};
    for (int i = 1; i <= 10; ++i) tablo3 << T(QStringLiteral("Alan%1").arg(i).toUtf8().constData(), 255);
    t.append({QStringLiteral("Tablo3"), tablo3, {}});
    QVector<ColumnInfo> yedek = {A("Kimlik")};
    for (int i = 1; i <= 20; ++i) {
        const QByteArray n = QStringLiteral("Alan%1").arg(i).toUtf8();
        // Of the twenty Alan columns of YEDEK_1, Alan13, Alan14 and Alan15 are Money and every
        // other one is text of 255.
        yedek << ((i >= 13 && i <= 15) ? M(n.constData()) : T(n.constData(), 255));
    }
    t.append({QStringLiteral("YEDEK_1"), yedek, {}});
    // the day's purchase price and the producer's deductions in force from a moment on; a receipt
    // keeps its own copy in its lines, so a row here is never changed, only followed by a newer one
    t.append({QStringLiteral("GunlukFiyat"),
              {A("FiyatNo"), D("GecerliTarih"), M("Fiyat"), M("PuanFarki"), T("KullaniciAdi", 255), D("KayitTarihi")},
              {{"GecerliTarih"}}, {}, 5});
    // rates in percent (2,01 is 2,01 %)
    t.append({QStringLiteral("GunlukFiyatKesinti"),
              {A("KesintiNo"), I("FiyatNo"), I("Sira"), T("KesintiAdi", 255), M("Oran")},
              {{"FiyatNo", "Sira"}}, {}, 5});
    // the producer's TC kimlik number, one per customer
    t.append({QStringLiteral("MusteriKimlik"),
              {A("KimlikNo"), I("MusteriNo"), T("TCKimlikNo", 11)},
              {}, {{"MusteriNo"}}, 5});
    // The last three tables carry since 5, so upgradeStatements(4) creates exactly those three on
    // an older file.
    return t;
}

#pragma GCC diagnostic pop

// Wraps an identifier in double quotes so SQLite takes names such as no or İptal_Tarihi as
// identifiers rather than keywords.
QString q(const QString& ident) { return QLatin1Char('"') + ident + QLatin1Char('"'); }

QString columnDdl(const ColumnInfo& c)
{
    const QString n = q(c.name);
    switch (c.type) {
    // AUTOINCREMENT makes the key a rowid alias whose values SQLite does not hand out again after
    // the highest row is deleted.
    case ColType::AutoNumber: return n + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    // Accepts only true integer storage within the 32-bit signed range, so a real value, a text
    // value or 2147483648 is refused by the CHECK.
    case ColType::Integer:
        return n + QStringLiteral(" INTEGER CHECK(%1 IS NULL OR (typeof(%1)='integer' AND %1 BETWEEN -2147483648 AND 2147483647))").arg(n);
    case ColType::Text:
        // length() counts characters against the same maxLength that lengthRefusal uses. The
        // TURKCE collation has to be registered on the connection for these columns to be compared
        // or sorted.
        return n + QStringLiteral(" TEXT COLLATE TURKCE CHECK(%1 IS NULL OR length(%1)<=%2)").arg(n).arg(c.maxLength);
    case ColType::Memo: return n + QStringLiteral(" TEXT COLLATE TURKCE");
    // Money is stored as an integer with no range limit, and a real such as 1.5 fails the typeof
    // check.
    case ColType::Money: return n + QStringLiteral(" INTEGER CHECK(%1 IS NULL OR typeof(%1)='integer')").arg(n);
    case ColType::DateTime:
        // Only the shape is checked: four, two and two digits, a space, then two, two and two. A
        // month of 13 still passes, while a value with a T separator or with fractional seconds is
        // refused.
        return n + QStringLiteral(" TEXT CHECK(%1 IS NULL OR %1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]')").arg(n);
    case ColType::YesNo: return n + QStringLiteral(" INTEGER CHECK(%1 IS NULL OR %1 IN (0,1))").arg(n);
    }
    // Reached only for a type value outside the listed cases, which gives a column with no
    // declared type.
    return n;
}

} // namespace

namespace Schema {

const QVector<TableInfo>& tables()
{
    // A function-local static is built on the first call, initialized only once even with several
    // threads, and never changed afterwards, which keeps pointers into it valid.
    static const QVector<TableInfo> t = build();
    return t;
}

const TableInfo* table(const QString& name)
{
    // Matches case-insensitively, like columnIndex. An unknown name gives nullptr, which callers
    // such as lengthRefusal check.
    for (const auto& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

// 2: the covering index of the open receipts
// 3: receipt numbers unique; the day's totals read from an index
// 4: a receipt cancelled once
// 5: the day's price and deductions; the producer's TC kimlik number
int version() { return 5; }

QString createTableStatement(const TableInfo& t)
{
    QStringList cols;
    for (const auto& c : t.columns) cols << columnDdl(c);
    // IF NOT EXISTS makes this harmless on a file that already has the table, but an existing
    // table keeps its old columns, because nothing here adds columns.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(q(t.name), cols.join(QStringLiteral(", ")));
}

QStringList upgradeStatements(int fromVersion)
{
    QStringList s;
    // A table is created when it was added after the file's version: from 4 this creates the three
    // since-5 tables, and from 5 it creates nothing.
    for (const auto& t : tables())
        if (t.since > fromVersion) s << createTableStatement(t);
    return s;
}

QStringList indexStatements()
{
    QStringList s;
    for (const auto& t : tables()) {
        for (const auto& idx : t.indexes) {
            QStringList ic;
            for (const auto& c : idx) ic << q(c);
            // The name is ix_ plus the table and its columns joined by underscores, for example
            // ix_uretim_hizmet_Hazir_VerilisTarihi. Because the name follows the column list,
            // changing a list creates a new index beside the old one.
            s << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                     .arg(q(QStringLiteral("ix_%1_%2").arg(t.name, idx.join(QLatin1Char('_')))), q(t.name),
                          ic.join(QStringLiteral(", ")));
        }
    }
    return s;
}

QStringList uniqueIndexStatements()
{
    QStringList s;
    for (const auto& t : tables()) {
        for (const auto& idx : t.uniqueIndexes) {
            QStringList ic;
            for (const auto& c : idx) ic << q(c);
            // Uses the same naming with ux_. On a file whose rows already repeat a value, SQLite
            // refuses this CREATE UNIQUE INDEX.
            s << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                     .arg(q(QStringLiteral("ux_%1_%2").arg(t.name, idx.join(QLatin1Char('_')))), q(t.name),
                          ic.join(QStringLiteral(", ")));
        }
    }
    return s;
}

QStringList replacedIndexStatements()
{
    QStringList s;
    for (const auto& t : tables())
        for (const auto& idx : t.uniqueIndexes)
            s << QStringLiteral("DROP INDEX IF EXISTS %1").arg(q(QStringLiteral("ix_%1_%2").arg(t.name, idx.join(QLatin1Char('_')))));
    return s;
}

QStringList createStatements()
{
    QStringList s;
    // Tables come before their indexes, since an index can only be created on a table that exists.
    for (const auto& t : tables()) s << createTableStatement(t);
    s << indexStatements();
    s << uniqueIndexStatements();
    // The factory-default password is the single digit 1 (its MD5 below).
    s << QStringLiteral("INSERT INTO \"Kullanicilar\" (\"no\", \"KullaniciAdi\", \"Sifre\", \"Yetki\", \"OlusturmaTarih\", \"KullaniciTipi\") "
                        "VALUES (1, 'YÖNETİCİ', 'c4ca4238a0b923820dcc509a6f75849b', 'TAM', '2026-01-01 00:00:00', 'YÖNETİCİ')");
    // Like the user row above, this row has the fixed key 1, so the list suits a new, empty file;
    // on a file that already holds row 1, both INSERTs would fail on the primary key.
    s << QStringLiteral("INSERT INTO \"Ureticiler\" (\"UreticiNo\", \"UreticiAdi\") VALUES (1, 'ZEMRA FINDIK')");
    // user_version is set last, so a file records version() only after its tables, indexes and
    // rows exist. upgradeStatements() is later given this number.
    s << QStringLiteral("PRAGMA user_version = %1").arg(version());
    return s;
}

} // namespace Schema
