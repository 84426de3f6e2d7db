// The intake's price strip while the database server is stopped: the boxes filled from code or
// by keys never end the program nor bring a message at every change; the strip says once that
// the price cannot be read, the amount is typed by hand, and the price comes back with the server.
// Stops and starts the test cluster: run alone (RUN_SERIAL).
#include "MainWindowHarness.h"
#include "data/Pricing.h"
#include "intake/IntakePanel.h"
#include "intake/PriceBreakdown.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include <QProcess>
#include <QtTest>

namespace {
Money m(const char* t) { return Money::parse(QString::fromUtf8(t)); }

bool cluster(const char* command, const QByteArray& dir)
{
    QProcess p;
    QStringList args{QStringLiteral(VELDORAN_SOURCE_DIR "/scripts/test-server"), QString::fromLatin1(command), QString::fromLocal8Bit(dir)};
    if (qstrcmp(command, "stop") == 0) args << QStringLiteral("immediate");
    p.start(QStringLiteral("bash"), args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
} // namespace

class TestPriceServerAway : public QObject {
    Q_OBJECT
private slots:
    void priceStripOutlivesTheServer_data()
    {
        QTest::addColumn<QString>("box");    // the box changed from code while the server is away
        QTest::newRow("quantity") << "Edit6";
        QTest::newRow("yield") << "Edit26";
    }
    void priceStripOutlivesTheServer()
    {
        QFETCH(QString, box);
        const QByteArray dir = qgetenv("VELDORAN_SERVER_DIR");
        if (!TestEnv::onServer() || dir.isEmpty()) QSKIP("needs the test cluster and its folder (VELDORAN_SERVER_DIR)");
        TMdiForm::screenWidthOverride = 1280;
        MainWindowHarness h;
        TMdiForm* f = h.unlocked();
        IntakePanel* in = f->intake;
        PriceBreakdown* strip = in->FiyatDokumu;
        // one price now, another from an hour on: the clock passing into it makes the panel ask
        for (const auto& [price, from] : {std::pair{"124", TestEnv::fixedNow().addDays(-1)}, std::pair{"130", TestEnv::fixedNow().addSecs(3600)}}) {
            Pricing::DayPrice p;
            p.price = m(price);
            p.step = Pricing::defaultStep(p.price);
            p.from = from;
            Pricing::PriceBook(h.db).save(p, QString(), from);
        }
        in->Edit6->setText(QStringLiteral("100"));
        in->Edit26->setText(QStringLiteral("50"));
        QCOMPARE(in->Edit1->text(), QStringLiteral("12400,00"));
        Messages::clearShown();

        QVERIFY(cluster("stop", dir));
        struct Restart {
            QByteArray dir;
            bool done = false;
            ~Restart() { if (!done) cluster("restart", dir); }
        } restart{dir};
        Clock::setFixed(TestEnv::fixedNow().addSecs(3601));
        auto* changed = in->findChild<QLineEdit*>(box);
        QVERIFY(changed);
        for (int i = 0; i < 6; ++i) {
            changed->setText(i % 2 ? QStringLiteral("60") : QStringLiteral("55"));
            QCoreApplication::processEvents();   // an error put off to the event loop shows here
        }
        QTest::qWait(50);
        QVERIFY2(Messages::shown().size() <= 1, qPrintable(Messages::shownTexts().join(QStringLiteral(" | "))));
        QVERIFY(strip->priceUnavailable());
        QVERIFY(strip->isVisible());
        QCOMPARE(strip->LabelGunlukFiyat->text(), QStringLiteral("Günün fiyatı alınamıyor"));
        // the amount computed from the old price is gone, not kept as if typed; one typed by
        // hand stays
        QCOMPARE(in->Edit1->text(), QString());
        in->Edit1->setText(QStringLiteral("5000"));
        in->Edit6->setText(QStringLiteral("100"));
        QCOMPARE(in->Edit1->text(), QStringLiteral("5000"));
        QVERIFY(Messages::shown().size() <= 1);

        QVERIFY(cluster("restart", dir));
        restart.done = true;
        // the desk carries on by itself: the price comes back, the typed amount is kept and the
        // breakdown follows it
        QTRY_VERIFY_WITH_TIMEOUT(!strip->priceUnavailable(), 30000);
        QCOMPARE(in->Edit1->text(), QStringLiteral("5000"));
        QCOMPARE(strip->LabelNet->text(), QStringLiteral("5.000,00 TL (elle)"));
        // and a new quantity is priced again, at the price now in force
        in->Edit1->clear();
        in->Edit6->setText(QStringLiteral("10"));
        QCOMPARE(in->Edit26->text(), box == QLatin1String("Edit26") ? QStringLiteral("60") : QStringLiteral("50"));
        in->Edit26->setText(QStringLiteral("50"));
        QCOMPARE(in->Edit1->text(), QStringLiteral("1300,00"));
        QCOMPARE(strip->LabelGunlukFiyat->text(), QStringLiteral("Fiyat 130,00 / puan 2,60"));
        TMdiForm::screenWidthOverride = 0;
    }
};

QTEST_MAIN(TestPriceServerAway)
#include "test_priceserveraway.moc"
