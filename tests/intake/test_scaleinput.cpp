#include "FakeIndicator.h"
#include "MainWindowHarness.h"
#include "app/MdiForm.h"
#include "data/Settings.h"
#include "intake/FormKantarAyarlari.h"
#include "intake/IntakePanel.h"
#include "intake/ScaleInput.h"
#include "platform/Messages.h"
#include "platform/report/Report.h"
#include <QtTest>

namespace {
constexpr qint64 kKg = Money::kScale;
}

// The intake with a simulated indicator on this desk's scale port.
class TestScaleInput : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeIndicator> ind;
    std::unique_ptr<MainWindowHarness> h;
    TMdiForm* f = nullptr;
    ScaleInput* k = nullptr;

    void open(bool withScale, const QString& tare = QStringLiteral("1,2"))
    {
        const QString port = withScale ? ind->path() : QString();
        h = std::make_unique<MainWindowHarness>([&](Database*) {
            Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("2"));
            Settings::write(QStringLiteral("KantarPort"), port);
            Settings::write(QStringLiteral("CuvalDarasi"), tare);
        });
        f = h->unlocked();
        k = f->intake->kantarPaneli;
    }
    void customer()
    {
        f->intake->comboMusteriAdi->setText(QStringLiteral("ALİ VELİ"));
        f->intake->Edit5->setText(QStringLiteral("05321234567"));
        f->intake->Edit26->setText(QStringLiteral("50"));
        f->intake->Edit1->setText(QStringLiteral("1500"));
    }
    // a stable reading on the line, and the panel has seen it
    void weigh(const QByteArray& line)
    {
        ind->line(line);
        QTRY_VERIFY(k->scale() && k->scale()->hasFreshReading());
    }
    QVariant line(const QString& name, const char* column)
    {
        return h->db->scalar(QStringLiteral("SELECT \"%1\" FROM uretim_hizmette_islemler WHERE IslemAdi=?").arg(QLatin1String(column)), {name});
    }

private slots:
    void init()
    {
        ind = std::make_unique<FakeIndicator>();
        QVERIFY(ind->ok());
        ReportOutput::clear();
    }
    void cleanup()
    {
        h.reset();
        ind.reset();
    }

    // No scale and no sack tare: the intake is as it always was, and stores no weight lines.
    void withoutAScaleNothingChanges()
    {
        open(false, QString());
        QVERIFY(!k->isVisibleTo(f->intake));
        QVERIFY(!k->scale());
        customer();
        f->intake->Edit6->setText(QStringLiteral("100"));
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT FindikMiktari FROM uretim_hizmet")).toLongLong(), 100 * kKg);
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmette_islemler")).toInt(), 0);
        // a tare alone shows the tare boxes for a gross typed by hand, without scale controls
        h.reset();
        open(false, QStringLiteral("0,8"));
        QVERIFY(k->isVisibleTo(f->intake));
        QVERIFY(!k->btnTart->isVisibleTo(f->intake));
        QCOMPARE(k->editDara->text(), QStringLiteral("0,8"));
    }

    // "TART" takes only a stable, positive reading; anything else is a message and the kilogram
    // box keeps what it had.
    void tartTakesOnlyAStableWeight_data()
    {
        QTest::addColumn<QByteArray>("sent");      // lines before the press; empty: silence
        QTest::addColumn<QString>("kilograms");    // the box afterwards
        QTest::addColumn<QString>("message");      // a fragment of the warning; empty: none
        QTest::newRow("stable") << QByteArray("ST,GS,+0512.40kg") << QStringLiteral("502,8") << QString();
        QTest::newRow("moving") << QByteArray("US,GS,+0512.40kg") << QStringLiteral("77") << QStringLiteral("sabit değil");
        QTest::newRow("negative") << QByteArray("ST,GS,-0003.00kg") << QStringLiteral("77") << QStringLiteral("eksi ağırlık");
        QTest::newRow("overload") << QByteArray("OL,GS,+9999.9kg") << QStringLiteral("77") << QStringLiteral("aşırı yük");
        QTest::newRow("less than the tare") << QByteArray("ST,GS,+0005.00kg") << QStringLiteral("77") << QStringLiteral("büyük olamaz");
        QTest::newRow("garbage only") << QByteArray("\x81\x82\x83garb") << QStringLiteral("77") << QStringLiteral("anlaşılmayan");
        // one byte of "+0512.40kg" damaged, a number in another notation: no weight at all
        QTest::newRow("a damaged digit") << QByteArray("ST,GS,+05a2.40kg") << QStringLiteral("77") << QStringLiteral("anlaşılmayan");
        QTest::newRow("an exponent") << QByteArray("ST,GS,+1e9kg") << QStringLiteral("77") << QStringLiteral("anlaşılmayan");
        QTest::newRow("no answer") << QByteArray() << QStringLiteral("77") << QStringLiteral("cevap vermedi");
    }
    void tartTakesOnlyAStableWeight()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QString, kilograms);
        QFETCH(QString, message);
        open(true);
        QTRY_VERIFY(k->scale()->isOpen());
        f->intake->Edit6->setText(QStringLiteral("77"));
        k->editCuval->setText(QStringLiteral("8"));
        QCOMPARE(f->intake->Edit6->text(), QStringLiteral("77"));   // no gross yet: the box is the operator's
        if (!sent.isEmpty()) {
            ind->line(sent);
            QTRY_COMPARE(k->scale()->state() == Scale::State::Garbage || k->scale()->hasFreshReading(), true);
        }
        k->btnTart->click();
        QTRY_VERIFY_WITH_TIMEOUT(k->btnTart->isEnabled(), 3000);
        QCOMPARE(f->intake->Edit6->text(), kilograms);
        if (message.isEmpty()) {
            QCOMPARE(Messages::shownTexts(), QStringList());
            QCOMPARE(k->editBrut->text(), QStringLiteral("512,4"));
            QCOMPARE(k->lblNetHesap->text(), QStringLiteral("NET\n502,80 kg"));
            QCOMPARE(k->lblNetHesap->toolTip(), QStringLiteral("NET = 512,40 − 8 × 1,2 = 502,80 kg"));
        } else {
            QCOMPARE(Messages::shownTexts().size(), 1);
            QVERIFY2(Messages::lastText().contains(message), qPrintable(Messages::lastText()));
            QCOMPARE(k->editBrut->text(), QString());
        }
    }

    // The function key does what the button does, from the box the operator types in.
    void theFunctionKeyWeighs()
    {
        open(true);
        QTRY_VERIFY(k->scale()->isOpen());
        weigh("ST,GS,+0100.00kg");
        f->activateWindow();
        QApplication::setActiveWindow(f);
        f->intake->Edit6->setFocus();
        QTest::keyClick(f->intake->Edit6, ScaleInput::kTartKey);
        QTRY_COMPARE(f->intake->Edit6->text(), QStringLiteral("100"));
    }

    // A weighed receipt keeps gross, sacks and tare as weight lines in its own transaction, and
    // the printed receipt shows them.
    void aWeighedReceiptStoresAndPrintsItsWeights()
    {
        open(true);
        QTRY_VERIFY(k->scale()->isOpen());
        customer();
        k->editCuval->setText(QStringLiteral("8"));
        weigh("ST,GS,+0512.40kg");
        k->btnTartClick();
        QCOMPARE(f->intake->Edit6->text(), QStringLiteral("502,8"));
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());

        const qint64 no = h->db->scalar(QStringLiteral("SELECT HizmetNo FROM uretim_hizmet")).toLongLong();
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT FindikMiktari FROM uretim_hizmet")).toLongLong(), 5028 * kKg / 10);
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmette_islemler WHERE HizmetNo=?"), {no}).toInt(), 3);
        QCOMPARE(line(QStringLiteral("BRÜT"), "miktar").toLongLong(), 5124 * kKg / 10);
        QCOMPARE(line(QStringLiteral("ÇUVAL"), "miktar").toLongLong(), 8 * kKg);
        QCOMPARE(line(QStringLiteral("ÇUVAL"), "fiyat").toLongLong(), 12 * kKg / 10);
        QCOMPARE(line(QStringLiteral("DARA"), "miktar").toLongLong(), 96 * kKg / 10);
        // weights, not money
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmette_islemler WHERE tutar IS NOT NULL")).toInt(), 0);
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmette_islemler l, uretim_hizmet r "
                                              "WHERE l.HizmetNo=r.HizmetNo AND l.tarih=r.VerilisTarihi")).toInt(), 3);

        const QString weights = QStringLiteral("BRÜT 512,40 kg   ÇUVAL 8 x 1,2 kg   DARA 9,60 kg");
        QVERIFY(!ReportOutput::records().isEmpty());
        QCOMPARE(ReportOutput::last().prepared.textsOf(QStringLiteral("Agirliklar")).first().text, weights);
        // a reprint ("SON FİŞİ YAZDIR") reads them back from the stored lines
        QCOMPARE(ScaleInput::storedWeightsText(h->db, no), weights);
        ReportOutput::clear();
        f->intake->Button38Click();
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 1);
        QCOMPARE(ReportOutput::last().prepared.textsOf(QStringLiteral("Agirliklar")).first().text, weights);

        // the next purchase starts with no gross and no sacks; the tare per sack stays
        QCOMPARE(k->editBrut->text(), QString());
        QCOMPARE(k->editCuval->text(), QString());
        QCOMPARE(k->editDara->text(), QStringLiteral("1,2"));
    }

    // The net follows what the operator types; kilograms typed by hand drop the gross, and the
    // receipt then has no weight lines.
    void typingByHand()
    {
        open(true);
        k->editBrut->setText(QStringLiteral("100"));
        k->editCuval->setText(QStringLiteral("3"));
        k->editDara->setText(QStringLiteral("1,5"));
        QCOMPARE(f->intake->Edit6->text(), QStringLiteral("95,5"));
        k->editCuval->setText(QStringLiteral("80"));     // more tare than weight
        QCOMPARE(f->intake->Edit6->text(), QString());
        QVERIFY(k->lblNetHesap->text().contains(QStringLiteral("büyük olamaz")));
        k->editCuval->setText(QStringLiteral("2"));
        QCOMPARE(f->intake->Edit6->text(), QStringLiteral("97"));

        f->intake->Edit6->setFocus();
        f->intake->Edit6->selectAll();
        QTest::keyClicks(f->intake->Edit6, QStringLiteral("90"));
        QCOMPARE(f->intake->Edit6->text(), QStringLiteral("90"));
        QCOMPARE(k->editBrut->text(), QString());
        customer();
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT FindikMiktari FROM uretim_hizmet")).toLongLong(), 90 * kKg);
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmette_islemler")).toInt(), 0);
    }

    // The cable pulled: a message in the panel, "TART" says so; back when the port is.
    void aPulledCableIsAMessageInThePanel()
    {
        open(true);
        QTRY_VERIFY(k->scale()->isOpen());
        weigh("ST,GS,+0010.00kg");
        QTRY_COMPARE(k->kantarGosterge->weightText(), QStringLiteral("10,00 kg"));
        QCOMPARE(k->kantarGosterge->markText(), QStringLiteral("● SABİT"));
        ind->line("US,GS,+0011.00kg");
        QTRY_COMPARE(k->kantarGosterge->markText(), QStringLiteral("~ HAREKETLİ"));
        ind->unplug();
        QTRY_VERIFY(k->kantarGosterge->markText().contains(QStringLiteral("koptu")));
        QCOMPARE(k->kantarGosterge->weightText(), QStringLiteral("---"));
        QTRY_VERIFY(!k->scale()->isOpen());   // the error closes the port as it is handled
        f->intake->Edit6->setText(QStringLiteral("5"));
        k->btnTartClick();
        QTRY_VERIFY2(Messages::lastText().contains(QStringLiteral("bağlı değil")), qPrintable(Messages::lastText()));
        QCOMPARE(f->intake->Edit6->text(), QStringLiteral("5"));
        ind->plugIn();
        QTRY_VERIFY_WITH_TIMEOUT(k->scale()->isOpen(), 4000);
        ind->line("ST,GS,+0012.00kg");
        QTRY_COMPARE(k->kantarGosterge->weightText(), QStringLiteral("12,00 kg"));
    }

    // "Ayarlar" > "Kantar": checked before stored; saved settings reconnect the intake at once.
    void theSettingsWindow()
    {
        open(false, QString());
        TFormKantarAyarlari::portNames = [] { return QStringList{QStringLiteral("ttyUSB0")}; };
        f->findChild<QAction*>(QStringLiteral("Kantar1"))->trigger();
        QTRY_VERIFY(FormKantarAyarlari);
        TFormKantarAyarlari* w = FormKantarAyarlari;
        QCOMPARE(w->comboPort->itemText(0), QStringLiteral("ttyUSB0"));
        w->comboPort->setCurrentText(ind->path());
        w->editDesen->setText(QStringLiteral("^(\\d+)$"));   // no weight group
        w->editCuvalDarasi->setText(QStringLiteral("0,75"));
        w->btnKaydetClick();
        QVERIFY(Messages::lastText().contains(QStringLiteral("agirlik")));
        QCOMPARE(Settings::read(QStringLiteral("KantarPort")), QString());
        QVERIFY(!k->scale());

        w->editDesen->setText(QStringLiteral("^(?<durum>[SU])\\s*(?<agirlik>[-+]?\\d+\\.\\d+)$"));
        w->radioIstek->setChecked(true);
        w->editKomut->setText(QStringLiteral("W\\r"));
        w->btnKaydetClick();
        QCOMPARE(Messages::lastText(), QStringLiteral("Kantar ayarlarınız kaydedildi."));
        QCOMPARE(Settings::read(QStringLiteral("KantarPort")), ind->path());
        QCOMPARE(Settings::read(QStringLiteral("CuvalDarasi")), QStringLiteral("0,75"));
        QVERIFY(k->scale());
        QVERIFY(k->isVisibleTo(f->intake));
        QCOMPARE(k->editDara->text(), QStringLiteral("0,75"));
        QCOMPARE(k->scale()->config().command, QByteArray("W\r"));
        QTRY_VERIFY(k->scale()->isOpen());

        // on request, with the technician's pattern
        Messages::clearShown();
        f->intake->Edit6->clear();
        ind->forget();
        k->btnTartClick();
        QTRY_VERIFY(ind->received().endsWith("W\r"));
        ind->line("S 0040.50");
        QTRY_COMPARE(f->intake->Edit6->text(), QStringLiteral("40,5"));
        QCOMPARE(Messages::shownTexts(), QStringList());
        w->close();
    }

    void commandBytes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("cr lf") << QStringLiteral("P\\r\\n") << QByteArray("P\r\n");
        QTest::newRow("hex") << QStringLiteral("\\x05") << QByteArray("\x05");
        QTest::newRow("bad hex stays") << QStringLiteral("\\xZ1") << QByteArray("xZ1");
        QTest::newRow("trailing backslash") << QStringLiteral("S\\") << QByteArray("S\\");
    }
    void commandBytes()
    {
        QFETCH(QString, typed);
        QTEST(ScaleInput::commandBytes(typed), "bytes");
    }
};

QTEST_MAIN(TestScaleInput)
#include "test_scaleinput.moc"
