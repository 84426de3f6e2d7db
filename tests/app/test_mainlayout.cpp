#include "MainWindowHarness.h"
#include "data/Pricing.h"
#include "data/Settings.h"
#include "intake/PriceBreakdown.h"
#include "intake/ScaleInput.h"
#include "platform/Clock.h"
#include "platform/Screen.h"
#include <QtTest>

// The main window with everything a desk can show at once: the day's price strip with its
// deductions and the weighing row with a scale whose line cannot be opened. Every named box lies
// whole inside its parent and inside the window, no two overlap, and each figure has the room
// its letters need, on the two desk screens.
class TestMainLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindowHarness> h;

    // The boxes the operator reads or types in, by object name.
    static QStringList boxes()
    {
        return {"PanelMusteriAdi", "Panel21", "Panel22", "PanelRandiman", "PanelTutar", "kantarPaneli", "PanelNot", "Button3",
                "FiyatDokumu",     "Panel28", "Panel26", "Button25", "Button2", "Button38", "Button1"};
    }
    static QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

    void open(int screenWidth, int availableHeight, bool price, bool scale)
    {
        TMdiForm::screenWidthOverride = screenWidth;
        Screen::heightOverride = availableHeight;
        h = std::make_unique<MainWindowHarness>([price, scale](Database* db) {
            // the harness's own settings store is in place here, before the window reads it
            if (scale) {
                Settings::write(QStringLiteral("KantarPort"), QStringLiteral("/dev/veldoran-boyle-bir-kantar-yok"));
                Settings::write(QStringLiteral("CuvalDarasi"), QStringLiteral("1,2"));
            }
            if (!price) return;
            Pricing::DayPrice p;
            p.price = Money::parse(QStringLiteral("124"));
            p.step = Pricing::defaultStep(p.price);
            p.deductions = {{QStringLiteral("Stopaj"), Money::parse(QStringLiteral("2"))},
                            {QStringLiteral("Bağ-Kur"), Money::parse(QStringLiteral("1"))},
                            {QStringLiteral("Borsa Tescil"), Money::parse(QStringLiteral("0,2"))}};
            p.from = Clock::now().addDays(-1);
            Pricing::PriceBook(db).save(p, QString(), p.from);
        });
        TMdiForm* f = h->unlocked();
        // a six-figure receipt, the customer box shown: the tallest and widest the intake gets
        f->intake->MusteriSec(QStringLiteral("MEHMET ALİ KARAKOÇOĞLU ŞÜKRÜOĞ"), QStringLiteral("05441112233"), QStringLiteral("1"),
                              QString(), QString());
        f->intake->Edit6->setText(QStringLiteral("1000"));
        f->intake->Edit26->setText(QStringLiteral("50"));
        QTRY_VERIFY(!f->intake->Edit1->text().isEmpty() || !price);
        f->intake->Edit1->setText(QStringLiteral("121420,80"));
        // the window fits itself at the next turns of the event loop, after the layouts settled
        QTest::qWait(200);
    }

private slots:
    void cleanup()
    {
        h.reset();
        TMdiForm::screenWidthOverride = 0;
        Screen::heightOverride = 0;
    }

    void everyBoxWhole_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("available");   // the screen's height less the desktop's panel
        QTest::addColumn<bool>("price");
        QTest::addColumn<bool>("scale");
        QTest::newRow("1280x1024, strip and weighing") << 1280 << 990 << true << true;
        QTest::newRow("1024x768, strip and weighing") << 1024 << 740 << true << true;
        QTest::newRow("1024x768, strip only") << 1024 << 740 << true << false;
        QTest::newRow("1024x768, plain") << 1024 << 740 << false << false;
        QTest::newRow("1280x1024, plain") << 1280 << 990 << false << false;
    }
    void everyBoxWhole()
    {
        QFETCH(int, screen);
        QFETCH(int, available);
        QFETCH(bool, price);
        QFETCH(bool, scale);
        open(screen, available, price, scale);
        TMdiForm* f = h->main.get();
        IntakePanel* in = f->intake;
        QCOMPARE(in->FiyatDokumu->isVisible(), price);
        QCOMPARE(in->kantarPaneli->isVisible(), scale);
        if (scale) QTRY_VERIFY(in->kantarPaneli->kantarDurumu->isVisible());

        // the window stays on the screen, title bar included
        QVERIFY2(f->height() + 34 <= available, qPrintable(QString::number(f->height())));
        QVERIFY2(f->width() + 8 <= screen, qPrintable(QStringLiteral("%1 wide, needs %2").arg(f->width()).arg(f->centralWidget()->minimumSizeHint().width())));
        QVERIFY2(f->centralWidget()->minimumSizeHint().height() <= f->height(),
                 qPrintable(QStringLiteral("needs %1, has %2").arg(f->centralWidget()->minimumSizeHint().height()).arg(f->height())));

        QList<QWidget*> shown;
        for (const QString& name : boxes()) {
            auto* w = f->findChild<QWidget*>(name);
            QVERIFY2(w, qPrintable(name));
            if (!w->isVisible()) continue;
            shown << w;
            // whole inside its parent and inside the window
            QVERIFY2(w->parentWidget()->rect().contains(w->geometry()),
                     qPrintable(QStringLiteral("%1 %2,%3 %4x%5 outside its parent %6x%7").arg(name).arg(w->x()).arg(w->y())
                                    .arg(w->width()).arg(w->height()).arg(w->parentWidget()->width()).arg(w->parentWidget()->height())));
            QVERIFY2(f->centralWidget()->rect().contains(inWindow(w).translated(-f->centralWidget()->pos())), qPrintable(name));
            // as tall as its contents need: nothing drawn over its lower edge
            QVERIFY2(w->height() >= w->minimumSizeHint().height(),
                     qPrintable(QStringLiteral("%1: %2 < %3").arg(name).arg(w->height()).arg(w->minimumSizeHint().height())));
        }
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j)
                QVERIFY2(!inWindow(shown[i]).intersects(inWindow(shown[j])),
                         qPrintable(shown[i]->objectName() + QStringLiteral(" overlaps ") + shown[j]->objectName()));

        // the figures: every line of the customer and day boxes, the amount, the strip
        QList<QLabel*> figures{in->Label17, in->Label18, in->Label3, in->Label14};
        if (price) figures << in->FiyatDokumu->LabelGunlukFiyat << in->FiyatDokumu->LabelKesintiler << in->FiyatDokumu->LabelNet;
        if (scale) figures << in->kantarPaneli->kantarDurumu;
        for (QLabel* l : figures) {
            QVERIFY2(l->isVisible(), qPrintable(l->objectName()));
            const QFontMetrics fm(l->font());
            const QRect need = fm.boundingRect(l->contentsRect(), int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0), l->text());
            QVERIFY2(need.width() <= l->contentsRect().width() && need.height() <= l->contentsRect().height(),
                     qPrintable(QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6").arg(l->objectName(), l->text()).arg(need.width())
                                    .arg(need.height()).arg(l->contentsRect().width()).arg(l->contentsRect().height())));
            // inside the box that frames it
            QWidget* box = l->parentWidget();
            QVERIFY2(box->rect().contains(l->geometry()), qPrintable(l->objectName()));
        }
        QLineEdit* amount = in->Edit1;
        QVERIFY2(QFontMetrics(amount->font()).horizontalAdvance(amount->text()) <= amount->contentsRect().width() - 8,
                 qPrintable(QStringLiteral("TUTAR %1 px").arg(amount->contentsRect().width())));
    }

    // The strip appearing later (a price saved while the program runs) makes room for itself.
    void roomForAPriceSavedLater()
    {
        open(1024, 740, false, true);
        TMdiForm* f = h->main.get();
        QVERIFY(!f->intake->FiyatDokumu->isVisible());
        Pricing::DayPrice p;
        p.price = Money::parse(QStringLiteral("124"));
        p.step = Pricing::defaultStep(p.price);
        p.from = Clock::now().addSecs(-60);
        Pricing::PriceBook(h->db).save(p, QString(), p.from);
        f->intake->FiyatDokumu->recompute();
        QTRY_VERIFY(f->intake->FiyatDokumu->isVisible());
        QTRY_VERIFY(f->centralWidget()->minimumSizeHint().height() <= f->height());
        QVERIFY(f->height() + 34 <= 740);
        const QRect save = inWindow(f->intake->Button3);
        QVERIFY(!save.intersects(inWindow(f->intake->FiyatDokumu)));
        QVERIFY(inWindow(f->intake->Panel26).top() >= inWindow(f->intake->FiyatDokumu).bottom());
    }
};

QTEST_MAIN(TestMainLayout)
#include "test_mainlayout.moc"
