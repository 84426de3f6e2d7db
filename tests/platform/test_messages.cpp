#include "platform/Messages.h"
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
};

QTEST_MAIN(TestMessages)
#include "test_messages.moc"
