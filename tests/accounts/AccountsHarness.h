#pragma once
#include "Fixture.h"
#include "accounts/FormAylikOdemeler3.h"
#include "accounts/FormCariHesapEkstresi3.h"
#include "accounts/FormTahsilat3.h"
#include "data/Session.h"
#include "platform/Messages.h"
#include "platform/Money.h"
#include "platform/report/Report.h"
#include <QCoreApplication>
#include <QWidget>
#include <memory>

// The finance window over the fixture's session, opened by a stand-in main window, with helpers
// that store rows the way the other windows store them.
class AccountsHarness {
public:
    AccountsHarness()
    {
        TformAylikOdemeler3::screenWidthOverride = 1280;
        TFormCariHesapEkstresi3::screenWidthOverride = 1280;
        ReportOutput::setTestMode(true);
        ReportOutput::setPrintSink(QString());
        ReportOutput::clear();
        db = env.db();
    }
    ~AccountsHarness()
    {
        delete FormTahsilat3.data();
        delete FormOdeme3.data();
        delete FormCariHesapEkstresi3.data();
        delete formAylikOdemeler3.data();
        flush();
        tahsilatAcik = odemeAcik = ekstreAcik = false;
    }
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    Session* session() { return env.session(); }
    TformAylikOdemeler3* open()
    {
        Session* s = session();
        fin = openFinanceWindow(s, &main);
        Messages::clearShown();
        return fin;
    }
    static Money m(const char* text) { return Money::parse(QString::fromUtf8(text)); }
    static qint64 u(const char* text) { return m(text).units(); }

    qint64 addCustomer(const QString& name, const QString& tel, const char* balance = nullptr)
    {
        db->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi, TelefonNumarasi, ToplamBorc) VALUES (?,?,?)"),
                 {name, tel, balance ? QVariant(u(balance)) : QVariant()});
        return db->lastInsertId();
    }
    // A purchase as the intake stores it: balance lowered, receipt row, "FINDIK ALIMI" movement.
    qint64 addPurchase(qint64 customer, const char* amount, const QString& day = QStringLiteral("2026-12-10"))
    {
        const qint64 a = u(amount);
        const QString name = db->scalar(QStringLiteral("SELECT AdiSoyadi FROM Musteriler WHERE MusteriNo=?"), {customer}).toString();
        const QString tel = db->scalar(QStringLiteral("SELECT TelefonNumarasi FROM Musteriler WHERE MusteriNo=?"), {customer}).toString();
        const qint64 no = 1000 + db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet")).toLongLong() + 1;
        const QString ts = day + QStringLiteral(" 09:00:00"), d0 = day + QStringLiteral(" 00:00:00");
        Transaction t(db);
        db->exec(QStringLiteral("UPDATE Musteriler SET ToplamBorc = ifnull(ToplamBorc,0) - ? WHERE MusteriNo = ?"), {a, customer});
        const qint64 bal = db->scalar(QStringLiteral("SELECT ToplamBorc FROM Musteriler WHERE MusteriNo=?"), {customer}).toLongLong();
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
    // Every row of every table the windows write, as one text: "nothing changed" compares two.
    QString dump()
    {
        QString out;
        for (const char* t : {"Musteriler", "Finans", "cariHareketleri", "uretim_hizmet", "uretim_hizmet_iptal", "Odemeler"}) {
            Statement st(db->handle(), QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(QString::fromLatin1(t)));
            out += QString::fromLatin1(t) + QLatin1Char('\n');
            while (st.step()) {
                for (int i = 0; i < st.columnCount(); ++i) out += st.value(i).toString() + QLatin1Char('|');
                out += QLatin1Char('\n');
            }
        }
        return out;
    }
    // The sum of the movements' effects of a customer: what its balance must be.
    qint64 ledgerEffect(qint64 customer)
    {
        return db->scalar(QStringLiteral("SELECT ifnull(sum(CASE HareketTipi WHEN 'FINDIK ALIMI' THEN ifnull(Alacak,0) "
                                         "WHEN 'Tahsilat' THEN -ifnull(Alacak,0) ELSE ifnull(Borc,0) END),0) FROM cariHareketleri WHERE MusteriNo=?"),
                          {QString::number(customer)})
            .toLongLong();
    }
    // Selects the customer in the finance window.
    bool select(qint64 customer) { return fin->dSetMusteriler->gotoKey(customer); }

    TestEnv env;
    Database* db = nullptr;
    QWidget main;
    TformAylikOdemeler3* fin = nullptr;
};
