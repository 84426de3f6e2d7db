#include "platform/Messages.h"
#include "platform/Errors.h"
#include "platform/Guard.h"
#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QtTest>

// The boxes the operator reads: a short text must not make the box narrower than its title,
// or the window frame cuts the title ("VELDORAN … PROGRAMI").
class TestMessages : public QObject {
    Q_OBJECT
private slots:
    void boxesAreWideEnoughForTheirTitle_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::newRow("default title") << int(Messages::Kind::Information) << "Tamam." << "" << "VELDORAN OTOMASYON PROGRAMI";
        QTest::newRow("warning") << int(Messages::Kind::Warning) << "Boş." << "" << "VELDORAN OTOMASYON PROGRAMI";
        QTest::newRow("question") << int(Messages::Kind::Question) << "Emin misiniz?" << "TAHSİLAT - PARA ALDIM" << "TAHSİLAT - PARA ALDIM";
        QTest::newRow("error") << int(Messages::Kind::Error) << "Hata." << "Cari Hesap Ekstresi" << "Cari Hesap Ekstresi";
    }
    void boxesAreWideEnoughForTheirTitle()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        auto box = Messages::createBox(Messages::Kind(kind), text, caption);
        QCOMPARE(box->windowTitle(), title);
        QCOMPARE(box->text(), text);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        // a frame title in a bold 16 px font, with about 150 px of frame buttons and icon beside it
        QFont f = QApplication::font();
        f.setBold(true);
        f.setPixelSize(16);
        const int needed = QFontMetrics(f).horizontalAdvance(title) + 150;
        QVERIFY2(box->width() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(box->width()).arg(needed)));
        // the buttons speak Turkish
        QStringList buttons;
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        buttons.sort();
        const QStringList expected = Messages::Kind(kind) == Messages::Kind::Question ? QStringList{"Evet", "Hayır"} : QStringList{"Tamam"};
        QCOMPARE(buttons, expected);
        box->hide();
    }

    // A question of more than two answers: its buttons in the order given, the index of the one
    // pressed; -1 when closed without one.
    void choiceGivesThePressedButton_data()
    {
        QTest::addColumn<int>("press");
        QTest::newRow("first") << 0;
        QTest::newRow("second") << 1;
        QTest::newRow("third") << 2;
    }
    void choiceGivesThePressedButton()
    {
        QFETCH(int, press);
        Messages::setTestMode(false);
        const QStringList names{QStringLiteral("Tekrar Dene"), QStringLiteral("Sunucu Bağlantısı"), QStringLiteral("Dosyayla Devam Et")};
        QStringList seen;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton* b : box->buttons()) seen << b->text();
            // pressed as the operator would, by its text
            for (QAbstractButton* b : box->buttons())
                if (b->text() == names[press]) b->click();
        });
        const int answer = Messages::choice(QStringLiteral("Ne yapılsın?"), names, QStringLiteral("BAŞLIK"));
        QCOMPARE(answer, press);
        seen.sort();
        QStringList sorted = names;
        sorted.sort();
        QCOMPARE(seen, sorted);
    }

    // Tests answer through the seam: the queued index, each taken once; none queued is the box
    // closed, and the unanswered-question handler hears of it.
    void choiceTakesQueuedAnswers()
    {
        Messages::setTestMode(true);
        QStringList unanswered;
        Messages::onUnansweredQuestion([&](const QString& t) { unanswered << t; });
        Messages::queueChoice(2);
        Messages::queueChoice(0);
        const QStringList b{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        QCOMPARE(Messages::choice(QStringLiteral("bir"), b), 2);
        QCOMPARE(Messages::choice(QStringLiteral("iki"), b), 0);
        QCOMPARE(unanswered, QStringList());
        QCOMPARE(Messages::choice(QStringLiteral("üç"), b), -1);
        QCOMPARE(unanswered, QStringList{QStringLiteral("üç")});
        QCOMPARE(Messages::shownTexts(), (QStringList{QStringLiteral("bir"), QStringLiteral("iki"), QStringLiteral("üç")}));
        QCOMPARE(Messages::shown().last().kind, Messages::Kind::Question);
        // a yes/no answer is not taken for a choice, nor the other way round
        Messages::queueAnswer(true);
        QCOMPARE(Messages::choice(QStringLiteral("dört"), b), -1);
        QCOMPARE(Messages::question(QStringLiteral("beş")), true);
        Messages::onUnansweredQuestion({});
        Messages::setTestMode(false);
    }
    // A server's own words are no sentence for the operator: they go to the box's details,
    // behind a button of their own, and the seam keeps both for tests to read.
    void detailsApartFromTheText()
    {
        auto box = Messages::createBox(Messages::Kind::Error, QStringLiteral("Veritabanı sunucusuyla bağlantı koptu."), QString(),
                                       QStringLiteral("server closed the connection unexpectedly"));
        QCOMPARE(box->text(), QStringLiteral("Veritabanı sunucusuyla bağlantı koptu."));
        QCOMPARE(box->detailedText(), QStringLiteral("server closed the connection unexpectedly"));
        QAbstractButton* more = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::ActionRole) more = b;
        QVERIFY(more);
        QCOMPARE(more->text(), Messages::detailsButtonText());
        box->show();
        more->click();   // opened: the button keeps its name
        QCOMPARE(more->text(), QStringLiteral("Ayrıntılar"));
        more->click();
        QCOMPARE(more->text(), QStringLiteral("Ayrıntılar"));
        box->close();
        // no details: no details button
        auto plain = Messages::createBox(Messages::Kind::Error, QStringLiteral("Hata"), QString());
        QVERIFY(plain->detailedText().isEmpty());
        for (QAbstractButton* b : plain->buttons()) QVERIFY(plain->buttonRole(b) != QMessageBox::ActionRole);

        // an error raised in a handler: the text and the details arrive apart
        Messages::setTestMode(true);
        Guard::setErrorDisplay(nullptr);
        Guard::run([] { throw DbError(QStringLiteral("Sunucuya ulaşılamadı."), QStringLiteral("connection refused")); });
        QCOMPARE(Messages::lastText(), QStringLiteral("Sunucuya ulaşılamadı."));
        QCOMPARE(Messages::lastDetails(), QStringLiteral("connection refused"));
        QVERIFY(!Messages::lastText().contains(QStringLiteral("refused")));
        Messages::warning(QStringLiteral("Uyarı"));
        QCOMPARE(Messages::lastDetails(), QString());
        Messages::setTestMode(false);
    }
};

QTEST_MAIN(TestMessages)
#include "test_messages.moc"
