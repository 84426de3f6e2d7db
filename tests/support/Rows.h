#pragma once
#include "data/Database.h"
#include "data/Schema.h"
#include <QStringList>
#include <QVariant>

// Stores rows the way the program's windows store them, for tests that need customers,
// receipts and movements in place before a window opens; and reads the database back whole.
class Rows {
public:
    explicit Rows(Database* db) : db(db) {}

    // A customer; a null balance leaves ToplamBorc empty, as a customer added by name only.
    qint64 customer(const QString& name, const QString& telephone = QString(), const QVariant& balanceUnits = QVariant(),
                    const QVariant& fatherName = QVariant(), const QVariant& note = QVariant())
    {
        db->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi, TelefonNumarasi, ToplamBorc, BabaAdi, Aciklama) VALUES (?,?,?,?,?)"),
                 {name, telephone, balanceUnits, fatherName, note});
        return db->lastInsertId();
    }

    // A purchase as the intake stores it: balance lowered, receipt row, "FINDIK ALIMI" movement.
    qint64 purchase(qint64 customer, qint64 amountUnits, const QString& day = QStringLiteral("2026-12-10"))
    {
        const qint64 a = amountUnits;
        const QString name = db->scalar(QStringLiteral("SELECT AdiSoyadi FROM Musteriler WHERE MusteriNo=?"), {customer}).toString();
        const QString tel = db->scalar(QStringLiteral("SELECT TelefonNumarasi FROM Musteriler WHERE MusteriNo=?"), {customer}).toString();
        const qint64 no = 1000 + db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet")).toLongLong() + 1;
        const QString ts = day + QStringLiteral(" 09:00:00"), d0 = day + QStringLiteral(" 00:00:00");
        Transaction t(db);
        db->exec(QStringLiteral("UPDATE Musteriler SET ToplamBorc = ifnull(ToplamBorc,0) - ? WHERE MusteriNo = ?"), {a, customer});
        const qint64 bal = balance(customer);
        db->exec(QStringLiteral("INSERT INTO uretim_hizmet (MusteriAdi, MusteriTelefon, FindikMiktari, Tutar, MusteriNo, islemTipi, Tarih, VerilisTarihi, HizmetNo, RANDIMAN, ParaAlindi) "
                                "VALUES (?,?,?,?,?,'FINDIK ALIMI',?,?,?,?,0)"),
                 {name, tel, qint64(1000000), a, customer, ts, ts, no, qint64(500000)});
        db->exec(QStringLiteral("INSERT INTO cariHareketleri (Tarih, DetayliTarih, HareketTipi, islemTipi, Aciklama, Borc, Alacak, Bakiye, MusteriAdi, MusteriNo, SatisNo, HizmetTutar) "
                                "VALUES (?,?,'FINDIK ALIMI','FINDIK',?,0,?,?,?,?,?,?)"),
                 {d0, ts, QStringLiteral("%1 nolu Hizmet.").arg(no), -a, bal, name, QString::number(customer), QString::number(no), -a});
        t.commit();
        return no;
    }

    qint64 balance(qint64 customer)
    {
        return db->scalar(QStringLiteral("SELECT ifnull(ToplamBorc,0) FROM Musteriler WHERE MusteriNo=?"), {customer}).toLongLong();
    }

    int count(const QString& table) { return db->scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toInt(); }

    // Every stored row of every table and the key counters: "nothing changed" compares two.
    QStringList dump()
    {
        QStringList out;
        for (const TableInfo& t : Schema::tables()) {
            Statement st(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t.name));
            while (st.step()) {
                QStringList row;
                for (int i = 0; i < st.columnCount(); ++i) row << st.value(i).toString();
                out << t.name + QLatin1Char(':') + row.join(QLatin1Char('|'));
            }
        }
        // the server's auto-numbers move on outside the transaction: a refused posting may leave a
        // gap in them (never a number twice), so they are not part of "nothing changed" there
        if (db->isServer())
            out << QStringLiteral("seq: sunucuda karşılaştırılmaz");
        else
            out << QStringLiteral("seq:") + db->scalar(QStringLiteral("SELECT group_concat(name||'='||seq) FROM sqlite_sequence")).toString();
        return out;
    }

    Database* db;
};
