/*
 * Tests the main window TMdiForm with Qt Test, covering scaling, captions, layout, tool windows,
 * themes, the workplace name label, the blinking warning, the disabled look, backup, the keyboard
 * and exit. Before each test function, init builds a fresh TestEnv and clears the backup file-name
 * hook. After it, cleanup drops the environment and sets both screen overrides back to 0, so no
 * test inherits another's state. Each _data slot fills named columns, and its test slot QFETCHes
 * them once per row. Every test builds its form through makeForm, or by hand after setting the
 * overrides, and finds controls by object name.
 */
#include "MainWindowHarness.h"
#include "app/Backup.h"
#include "app/MdiForm.h"
#include "data/Session.h"
#include "intake/IntakePanel.h"
#include "data/Settings.h"
#include "platform/Messages.h"
#include "platform/Screen.h"
#include "platform/OnScreenKeyboard.h"
#include "platform/Themes.h"
#include "security/FormGuvenlik.h"
#include "security/FormSunucuBaglantisi.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsBlurEffect>
#include <QScreen>
#include <QtTest>

// The main window keeps its controls to itself: a test finds them by object name, as an operator
// finds them by their place.
template <class T, class W>
static T* part(const W& window, const char* name)
{
    // `&*window` turns a unique_ptr or a raw pointer into a plain pointer, so part works with
    // both. findChild searches the whole tree below the window. qFatal aborts the entire run, so a
    // renamed object stops every later test, not just the current one.
    T* p = (&*window)->template findChild<T*>(QString::fromLatin1(name));
    if (!p) qFatal("no child named %s", name);
    return p;
}

// Holds the environment for the current test; every private slot except init and cleanup is a test
// or its data table.
class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;

    // The overrides are set before make_unique, so the new form is built for that screen. takeDb
    // hands the environment's database to the form, which is why themeChoiceIsStored makes a new
    // TestEnv before building a second form.
    std::unique_ptr<TMdiForm> makeForm(int screenWidth = 1280)
    {
        TMdiForm::screenWidthOverride = screenWidth;
        Screen::heightOverride = 740;   // a 768 pixel screen less the desktop's panel
        return std::make_unique<TMdiForm>(env->takeDb());
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        // Backup lambdas capture test locals by reference; clearing the hook here means a later
        // test never calls one whose captures are gone.
        Backup::chooseFileName = nullptr;
    }
    void cleanup()
    {
        env.reset();
        // Both overrides go back to 0 between tests, and makeForm sets them afresh each time.
        TMdiForm::screenWidthOverride = 0;
        Screen::heightOverride = 0;
    }

    // Widths below 1024, and 1025 to 1027, give divisor 0; 1024 alone gives 977; 1028 to 1976 give
    // 1147; 1977 and up give 2247. Each rule change has a row on either side.
    void scaleDivisorByScreenWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("divisor");
        QTest::newRow("800") << 800 << 0.0;
        QTest::newRow("1023") << 1023 << 0.0;
        // Read against the next table, a divisor of 0 goes with the unscaled 559×482 window and
        // its 16 px name font.
        QTest::newRow("1024") << 1024 << 977.0;
        QTest::newRow("1025") << 1025 << 0.0;
        QTest::newRow("1027") << 1027 << 0.0;
        // 1028 is the first width of the 1147 band. Its window is 559×1028/1147 ≈ 501 by
        // 482×1028/1147 ≈ 432.
        QTest::newRow("1028") << 1028 << 1147.0;
        QTest::newRow("1280") << 1280 << 1147.0;
        QTest::newRow("1976") << 1976 << 1147.0;
        // At 1977 the divisor jumps to 2247, so the window shrinks: 559×1977/2247 ≈ 492, and the
        // font goes 16×1977/2247 ≈ 14.
        QTest::newRow("1977") << 1977 << 2247.0;
        QTest::newRow("3840") << 3840 << 2247.0;
    }
    void scaleDivisorByScreenWidth()
    {
        QFETCH(int, width);
        QFETCH(double, divisor);
        QCOMPARE(TMdiForm::scaleDivisor(width), divisor);
    }

    void windowIsScaledToTheScreen_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("nameFontPx");   // the name box has a 16 px font at design size
        // 1024×768 with 740 pixels free for windows: the window takes the screen
        QTest::newRow("1024") << 1024 << QSize(1016, 706) << 23;
        // Widths with divisor 0 keep the design size 559×482 and the design font of 16 px.
        QTest::newRow("1025 unscaled") << 1025 << QSize(559, 482) << 16;
        QTest::newRow("1027 unscaled") << 1027 << QSize(559, 482) << 16;
        QTest::newRow("1028") << 1028 << QSize(501, 432) << 14;
        // 559×1280/1147 ≈ 624, 482×1280/1147 ≈ 538, and the font 16×1280/1147 ≈ 18.
        QTest::newRow("1280") << 1280 << QSize(624, 538) << 18;
        QTest::newRow("1976") << 1976 << QSize(963, 830) << 28;
        QTest::newRow("1977") << 1977 << QSize(492, 424) << 14;
        QTest::newRow("800 unscaled") << 800 << QSize(559, 482) << 16;
    }
    void windowIsScaledToTheScreen()
    {
        QFETCH(int, screen);
        QFETCH(QSize, size);
        QFETCH(int, nameFontPx);
        auto f = makeForm(screen);
        // the scaled design, widened (within the screen) until a name of 30 letters shows whole
        QCOMPARE(f->height(), size.height());
        // The width may grow past the scaled value but not past the screen less 8 px. qMax keeps
        // the lower bound valid where the scaled width is already wider. At 1028 the allowed range
        // is 501 to 1020.
        QVERIFY2(f->width() >= size.width() && f->width() <= qMax(size.width(), screen - 8), qPrintable(QString::number(f->width())));
        // Equal minimum, maximum and current size is what makes the window fixed.
        QCOMPARE(f->minimumSize(), f->size());   // fixed: not resizable
        QCOMPARE(f->maximumSize(), f->size());
        QCOMPARE(f->intake->comboMusteriAdi->font().pixelSize(), nameFontPx);
        // whatever the scale, the content fits the window
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // The central widget's minimum size hint must fit inside the fixed size, or the layout
        // would be squeezed. The message prints the hint when it does not.
        QVERIFY2(f->centralWidget()->minimumSizeHint().width() <= f->width()
                     && f->centralWidget()->minimumSizeHint().height() <= f->height(),
                 qPrintable(QStringLiteral("%1x%2").arg(f->centralWidget()->minimumSizeHint().width())
                                .arg(f->centralWidget()->minimumSizeHint().height())));
        // Button3's bottom edge must lie inside the intake group, so the lowest control is not cut
        // off.
        QVERIFY(f->intake->Button3->geometry().bottom() < f->intake->height());
        // Integer maths: at 1280 the group must be wider than 624×9/10 = 561 px.
        QVERIFY(f->intake->width() > f->width() * 9 / 10);   // the group spans the window
        QLineEdit* name = f->intake->comboMusteriAdi;
        // 30 characters, spaces included, with wide non-ASCII capitals, as the longest name the
        // box must show.
        name->setText(QStringLiteral("MEHMET ALİ KARAKOÇOĞLU ŞÜKRÜOĞ"));
        // The font may drop to 80% of its starting size, rounded down: 18 px allows 14, and 23 px
        // allows 18.
        QVERIFY(name->font().pixelSize() >= nameFontPx * 8 / 10);   // at (nearly) its own letter size
        // The text plus a 4 px margin must fit inside the box's contents rectangle.
        QVERIFY2(QFontMetrics(name->font()).horizontalAdvance(name->text()) <= name->contentsRect().width() - 4,
                 qPrintable(QStringLiteral("box %1 px").arg(name->width())));
    }

    // A window that takes the screen's height is placed so that its title bar and its foot both
    // stay on the screen.
    void aWindowTakingTheScreenKeepsItsFootOnIt()
    {
        // Uses the real screen's free height rather than 740, so the placement check holds on the
        // machine running the test.
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        TMdiForm::screenWidthOverride = 1024;
        Screen::heightOverride = avail.height();
        auto f = std::make_unique<TMdiForm>(env->takeDb());
        // The 34 px taken off for the frame matches the 706 = 740 − 34 height of the 1024 row
        // above.
        QCOMPARE(f->height(), avail.height() - 34);
        QVERIFY2(f->y() >= avail.top(), qPrintable(QString::number(f->y())));
        // QRect::bottom() is top + height − 1, so the +1 allows the frame to end exactly on the
        // last free line.
        QVERIFY2(f->y() + f->height() + 34 <= avail.bottom() + 1, qPrintable(QString::number(f->y())));   // 34: title bar and borders
    }

    void phoneAndQuantityPanelsAt1024_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("1024") << 1024 << true;
        QTest::newRow("1280") << 1280 << false;
        QTest::newRow("1025") << 1025 << false;
    }
    void phoneAndQuantityPanelsAt1024()
    {
        QFETCH(int, screen);
        QFETCH(bool, fixed);
        auto f = makeForm(screen);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // the design's 120 and 83 pixels, grown with the window that takes the 1024×768 screen
        QCOMPARE(f->intake->Panel21->width() == 167 && f->intake->Panel22->width() == 116, fixed);
        // whatever the screen, a telephone number shows whole in its box
        QLineEdit* tel = f->intake->Edit5;
        // An 11-digit number must fit strictly inside the box's contents rectangle.
        QVERIFY(QFontMetrics(tel->font()).horizontalAdvance(QStringLiteral("05441112233")) < tel->contentsRect().width());
    }

    void captions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // Embedded newlines make two-line button captions, and they must match exactly.
        QTest::newRow("sSpeedButton4") << "sSpeedButton4" << QStringLiteral("Cari\nMüşteri");
        QTest::newRow("sSpeedButton59") << "sSpeedButton59" << QStringLiteral("Masraf\nGider");
        QTest::newRow("sSpeedButton2") << "sSpeedButton2" << QStringLiteral("Raporlar");
        QTest::newRow("sSpeedButton9") << "sSpeedButton9" << QStringLiteral("Ayarlar");
        QTest::newRow("sSpeedButton8") << "sSpeedButton8" << QStringLiteral("Çıkış");
        QTest::newRow("sSpeedButton5") << "sSpeedButton5" << QStringLiteral("İptal Edilen Fişler");
        QTest::newRow("Button25") << "Button25" << QStringLiteral("MÜŞTERİ LİSTESİ");
        QTest::newRow("Button2") << "Button2" << QStringLiteral("GEÇMİŞ\nKAYITLAR");
        QTest::newRow("Button38") << "Button38" << QStringLiteral("SON FİŞİ\nYAZDIR");
        QTest::newRow("Button1") << "Button1" << QStringLiteral("KLAVYE");
        QTest::newRow("Button3") << "Button3" << QStringLiteral("KAYDET");
        QTest::newRow("MenuItem6") << "MenuItem6" << QStringLiteral("Müşteriler Raporu");
        QTest::newRow("N2") << "N2" << QStringLiteral("Genel Ayarlar");
        QTest::newRow("MenuItem3") << "MenuItem3" << QStringLiteral("Fiş Tasarım Dizayn");
        QTest::newRow("V2") << "V2" << QStringLiteral("Veritabanı yedekle");
        // iconText drops mnemonic markers, so an action text written with a doubled ampersand
        // reads with a single one.
        QTest::newRow("Gvenlik1 shows one ampersand") << "Gvenlik1" << QStringLiteral("Güvenlik & Şifre");
        QTest::newRow("GroupBox1") << "GroupBox1" << QStringLiteral("FINDIK ALIM TAKİBİ");
        // Edit5 starts with this text already in it.
        QTest::newRow("Edit5") << "Edit5" << QStringLiteral("05");
    }
    void captions()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        auto f = makeForm();
        QObject* o = f->findChild<QObject*>(name);
        QVERIFY2(o, qPrintable(name));
        QString shown;
        // An object of none of the four kinds leaves shown empty, so the compare fails and names
        // the row.
        if (auto* b = qobject_cast<QAbstractButton*>(o))
            shown = b->text();
        else if (auto* a = qobject_cast<QAction*>(o))
            shown = a->iconText();   // the text as a menu shows it
        else if (auto* g = qobject_cast<QGroupBox*>(o))
            shown = g->title();
        else if (auto* e = qobject_cast<QLineEdit*>(o))
            shown = e->text();
        QCOMPARE(shown, text);
    }

    void layoutAndStartState()
    {
        Database* given = env->db();
        auto f = makeForm();
        QCOMPARE(f->windowTitle(), QStringLiteral("VELDORAN OTOMASYON PROGRAMI"));
        // The program-wide MdiForm pointer must refer to the form just built.
        QCOMPARE(MdiForm.data(), f.get());
        // every member is the child of that name
        const QList<QObject*> members = {part<QFrame>(f, "sPanel2"), f->intake->cariUyariResim, f->intake->cariUyari, part<QFrame>(f, "sPanel3"),
            part<QComboBox>(f, "sSkinSelector1"), part<QFrame>(f, "sPanel4"), part<QScrollArea>(f, "sPageScroller2"), part<QWidget>(f, "sPanel5"), part<QFrame>(f, "Panel1"), f->intake,
            f->intake->comboMusteriAdi, f->intake->Panel21, f->intake->Edit5, f->intake->Panel22, f->intake->Edit6, f->intake->Edit26, f->intake->Edit1,
            f->intake->SiparisNotu, f->intake->Panel28, f->intake->Label17, f->intake->Label18, f->intake->Label3, f->intake->Panel26, f->intake->Label14,
            f->intake->sLabelFX2, part<QFrame>(f, "sPanel1"), f->intake->kullaniciAdi, f->intake->kullaniciTipi, f->intake->MusteriNoGizli, f->intake->Timer2,
            part<QMenu>(f, "MenuRAPORLAR"), part<QMenu>(f, "MenuAYARLAR")};
        for (QObject* m : members) {
            // The intake members are read as fields, not looked up, so a null one is caught here.
            QVERIFY(m);
            // findChild returns the first match. A member with a duplicate name, or with an empty
            // name (which matches any QObject), would compare unequal.
            QCOMPARE(f->findChild<QObject*>(m->objectName()), m);
        }
        QVERIFY(f->session->tableUreticiler && f->session->tableMusteriler && f->session->tableCariHareketleri && f->session->tableUretimHizmet
                && f->session->tableuretim_hizmette_islemler && f->session->tableUretimHizmet_iptal && f->session->tableFinans
                && f->session->tableKullanicilar && f->session->dsTABLO3 && f->session->dsMUSTERILERIM);
        // Only these three datasets must already be open at start; the rest only have to exist.
        QVERIFY(f->session->tableMusteriler->isOpen() && f->session->dsMUSTERILERIM->isOpen() && f->session->tableUretimHizmet->isOpen());
        // the connection is the database the window was given, and every shared view reads it
        QCOMPARE(f->session->baglanti, given);
        // Every dataset in the list must run on the exact connection passed to the form.
        for (Dataset* d : {f->session->tableUreticiler, f->session->tableMusteriler, f->session->tableCariHareketleri,
                           f->session->tableUretimHizmet, f->session->tableuretim_hizmette_islemler, f->session->tableUretimHizmet_iptal,
                           f->session->tableFinans, f->session->tableKullanicilar, f->session->dsMUSTERILERIM})
            QCOMPARE(d->database(), given);

        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // At start, Panel28, the warning pair and the three hidden user and customer fields are
        // not visible, and kullaniciAdi is empty.
        QVERIFY(!f->intake->Panel28->isVisible());
        QVERIFY(f->intake->Panel26->isVisible());
        QVERIFY(!f->intake->cariUyari->isVisible() && !f->intake->cariUyariResim->isVisible());
        QVERIFY(!f->intake->kullaniciAdi->isVisible() && !f->intake->kullaniciTipi->isVisible() && !f->intake->MusteriNoGizli->isVisible());
        QCOMPARE(f->intake->kullaniciAdi->text(), QString());
        // top to bottom: top bar, command bar, intake group, status strip
        auto y = [&](QWidget* w) { return w->mapTo(f.get(), QPoint(0, 0)).y(); };
        QVERIFY(y(part<QFrame>(f, "sPanel2")) < y(part<QFrame>(f, "sPanel4")));
        QVERIFY(y(part<QFrame>(f, "sPanel4")) < y(f->intake));
        QVERIFY(y(f->intake) < y(part<QFrame>(f, "sPanel1")));
        QVERIFY(y(f->intake->comboMusteriAdi) < y(f->intake->SiparisNotu));
        QVERIFY(y(f->intake->SiparisNotu) < y(f->intake->Panel26));
        QVERIFY(y(f->intake->Panel26) < y(f->intake->sLabelFX2));
        // the commands in their order, left to right
        QList<QWidget*> order = {part<QToolButton>(f, "sSpeedButton4"), part<QToolButton>(f, "sSpeedButton59"), part<QToolButton>(f, "sSpeedButton2"), part<QToolButton>(f, "sSpeedButton9"),
                                 part<QToolButton>(f, "sSpeedButton8"), part<QToolButton>(f, "sSpeedButton5")};
        // x() is relative to each button's parent, so this order check holds when the six buttons
        // sit in one bar.
        for (int i = 1; i < order.size(); ++i)
            QVERIFY(order[i - 1]->x() < order[i]->x());
        QCOMPARE(part<QToolButton>(f, "sSpeedButton2")->menu(), part<QMenu>(f, "MenuRAPORLAR"));
        QCOMPARE(part<QToolButton>(f, "sSpeedButton9")->menu(), part<QMenu>(f, "MenuAYARLAR"));
        // The Settings menu must hold exactly these seven actions in this order, including
        // MenuGunlukFiyat and MenuSunucu, which have no caption row.
        QCOMPARE(part<QMenu>(f, "MenuAYARLAR")->actions(), (QList<QAction*>{part<QAction>(f, "N2"), part<QAction>(f, "MenuItem3"), part<QAction>(f, "MenuGunlukFiyat"), part<QAction>(f, "V2"), part<QAction>(f, "Gvenlik1"),
                                     part<QAction>(f, "MenuSunucu"), part<QAction>(f, "Kantar1")}));
        QCOMPARE(part<QMenu>(f, "MenuRAPORLAR")->actions(), (QList<QAction*>{part<QAction>(f, "MenuItem6"), part<QAction>(f, "MenuMustahsilDokumu")}));
    }

    // Every command that opens a tool window, through its own control: the window is a top-level
    // window of its own, the main window waits disabled under it and comes back when it closes.
    void eachCommandOpensItsWindowOverTheDisabledMainWindow_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::newRow("customer list") << "Button25" << "FormCARI_LISTESI";
        QTest::newRow("past receipts") << "Button2" << "FormUrunHazir";
        QTest::newRow("cancelled receipts") << "sSpeedButton5" << "FormUretimiptal";
        QTest::newRow("finance") << "sSpeedButton4" << "formAylikOdemeler3";
        QTest::newRow("expenses") << "sSpeedButton59" << "FormMasraflarGiderler";
        QTest::newRow("workplace settings") << "N2" << "FormIsYeriAyari";
        QTest::newRow("design") << "MenuItem3" << "FormTASARIMDIZAYN";
        QTest::newRow("password") << "Gvenlik1" << "formSifreDegisimi";
        QTest::newRow("server connection") << "MenuSunucu" << "FormSunucuBaglantisi";
        QTest::newRow("scale settings") << "Kantar1" << "FormKantarAyarlari";
    }
    void eachCommandOpensItsWindowOverTheDisabledMainWindow()
    {
        QFETCH(QString, command);
        QFETCH(QString, window);
        // the program-wide reference each window keeps to itself
        const QHash<QString, std::function<QWidget*()>> reference = {
            {"FormCARI_LISTESI", [] { return FormCARI_LISTESI.data(); }},
            {"FormUrunHazir", [] { return FormUrunHazir.data(); }},
            {"FormUretimiptal", [] { return FormUretimiptal.data(); }},
            {"formAylikOdemeler3", [] { return formAylikOdemeler3.data(); }},
            {"FormMasraflarGiderler", [] { return FormMasraflarGiderler.data(); }},
            {"FormIsYeriAyari", [] { return FormIsYeriAyari.data(); }},
            {"FormTASARIMDIZAYN", [] { return FormTASARIMDIZAYN.data(); }},
            {"formSifreDegisimi", [] { return formSifreDegisimi.data(); }},
            {"FormSunucuBaglantisi", [] { return FormSunucuBaglantisi.data(); }},
            {"FormKantarAyarlari", [] { return FormKantarAyarlari.data(); }},
        };
        // Catches a data row whose window name has no entry in the table.
        QVERIFY(reference.contains(window));
        auto f = makeForm();
        // The form starts disabled under FormGUVENLIK, as unlockingPutsTheCursorInTheName shows,
        // so it must be unlocked before it can be clicked.
        showUnlocked(f.get());
        QVERIFY(f->isEnabled());
        // No window of that kind may exist before its command is used.
        QVERIFY(!reference[window]());

        QObject* control = f->findChild<QObject*>(command);
        QVERIFY2(control, qPrintable(command));
        // Buttons are clicked with the mouse, so they must be visible and enabled. Menu actions
        // are triggered directly.
        if (auto* b = qobject_cast<QAbstractButton*>(control)) {
            QVERIFY(b->isVisible() && b->isEnabled());
            QTest::mouseClick(b, Qt::LeftButton);
        } else {
            auto* a = qobject_cast<QAction*>(control);
            QVERIFY(a && a->isEnabled());
            a->trigger();
        }

        QPointer<QWidget> w;
        // Only visible top-level widgets with the expected object name count; two of them fail as
        // opened twice.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->objectName() == window && t->isVisible()) {
                QVERIFY2(!w, "opened twice");
                w = t;
            }
        QVERIFY2(w, qPrintable(window));
        QCOMPARE(reference[window](), w.data());
        QVERIFY(w->isWindow());
        // No parent: a window of its own, not a child of the main window.
        QCOMPARE(w->parent(), nullptr);
        QVERIFY(w->isEnabled());
        QVERIFY(!f->isEnabled());

        // close() returns true only if the window accepted closing; the main window must then be
        // enabled again.
        QVERIFY(w->close());
        QVERIFY(f->isEnabled());
        MainWindowHarness::flushDeletes();
        // w is a QPointer, so it is null once the window has been deleted after the flush, and the
        // global reference must be cleared too.
        QVERIFY(w.isNull());
        QVERIFY(!reference[window]());
    }

    void unlockingPutsTheCursorInTheName()
    {
        auto f = makeForm();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // Right after show, FormGUVENLIK exists and the form is disabled under it.
        QVERIFY(FormGUVENLIK);
        QVERIFY(!f->isEnabled());
        FormGUVENLIK->BitBtn1->click();
        FormGUVENLIK->BitBtn11->click();
        // Runs pending deleteLater requests so the window can go. QTRY_VERIFY then polls for the
        // pointer to clear.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!FormGUVENLIK);
        QVERIFY(f->isEnabled());
        // After unlocking, keyboard focus must land on the name box.
        QCOMPARE(f->focusWidget(), static_cast<QWidget*>(f->intake->comboMusteriAdi));
    }

    void themeAtStart_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<QString>("look");
        // With no TEMA stored, the default name is written back and applied.
        QTest::newRow("absent: default written and used")
            << QString() << QStringLiteral("TUURKUAZ (internal)") << QStringLiteral("TUURKUAZ (internal)");
        QTest::newRow("0: plain") << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0");
        QTest::newRow("named theme") << QStringLiteral("ZÜMRÜT (internal)") << QStringLiteral("ZÜMRÜT (internal)")
                                     << QStringLiteral("ZÜMRÜT (internal)");
    }
    void themeAtStart()
    {
        QFETCH(QString, stored);
        QFETCH(QString, storedAfter);
        QFETCH(QString, look);
        // Each run starts from a fresh environment with no TEMA key, so the row alone decides what
        // is stored.
        QVERIFY(!Settings::contains(QStringLiteral("TEMA")));
        if (!stored.isEmpty())
            Settings::write(QStringLiteral("TEMA"), stored);
        Themes::apply(look == QLatin1String("0") ? Themes::defaultName() : QStringLiteral("0"));  // something else first
        auto f = makeForm();
        QCOMPARE(Settings::read(QStringLiteral("TEMA")), storedAfter);
        QCOMPARE(Themes::current(), look);
        // The plain look "0" means an empty application style sheet; any named theme sets one.
        QCOMPARE(qApp->styleSheet().isEmpty(), look == QLatin1String("0"));
        if (look == QLatin1String("0"))
            QCOMPARE(part<QComboBox>(f, "sSkinSelector1")->currentIndex(), 0);
        else
            QCOMPARE(part<QComboBox>(f, "sSkinSelector1")->currentText(), look);
    }

    void themeChoiceIsStored()
    {
        auto f = makeForm();
        QComboBox* sel = part<QComboBox>(f, "sSkinSelector1");
        // One entry per theme plus the plain entry at index 0.
        QVERIFY(sel->count() == Themes::names().size() + 1);
        const int night = sel->findText(QStringLiteral("GECE MAVİSİ (internal)"));
        // A result above 0 means the theme was found (not −1) and is not the plain entry.
        QVERIFY(night > 0);
        sel->setCurrentIndex(night);
        // setCurrentIndex does not emit activated, so the slot is called by hand here.
        f->sSkinSelector1Change();
        QCOMPARE(Settings::read(QStringLiteral("TEMA")), QStringLiteral("GECE MAVİSİ (internal)"));
        QCOMPARE(Themes::current(), QStringLiteral("GECE MAVİSİ (internal)"));

        // the first entry is the plain look and stores "0"
        sel->setCurrentIndex(0);
        f->sSkinSelector1Change();
        QCOMPARE(Settings::read(QStringLiteral("TEMA")), QStringLiteral("0"));
        QVERIFY(qApp->styleSheet().isEmpty());

        // picking from the list is what triggers it
        sel->setCurrentIndex(night);
        // Emitting activated, as a user's pick does, must reach the same slot. The stored value
        // was "0" just before, so the change proves it ran.
        emit sel->activated(night);
        QCOMPARE(Settings::read(QStringLiteral("TEMA")), QStringLiteral("GECE MAVİSİ (internal)"));

        // and the next start comes back with it
        f.reset();
        env = std::make_unique<TestEnv>();
        Settings::write(QStringLiteral("TEMA"), QStringLiteral("GECE MAVİSİ (internal)"));
        auto g = makeForm();
        QCOMPARE(part<QComboBox>(g, "sSkinSelector1")->currentText(), QStringLiteral("GECE MAVİSİ (internal)"));
    }

    void workplaceName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("screen");
        QTest::newRow("20 characters, unscaled") << QStringLiteral("ZEMRA FINDIK TİCARET") << 220 << 800;
        QTest::newRow("20 characters, 1920") << QStringLiteral("ZEMRA FINDIK TİCARET") << 220 << 1920;
        QTest::newRow("20 characters, 1024") << QStringLiteral("ZEMRA FINDIK TİCARET") << 220 << 1024;
        QTest::newRow("empty") << QString() << 0 << 1920;
        QTest::newRow("empty, unscaled") << QString() << 0 << 800;
        QTest::newRow("one") << QStringLiteral("Ş") << 11 << 1024;
    }
    void workplaceName()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(int, screen);
        // The data keeps the rule of 11 px a character: 20 characters give 220 px, and one gives
        // 11.
        QCOMPARE(name.length() * 11, width);
        // the name comes from the workplace profile when the window is created
        if (env->db()->scalar(QStringLiteral("SELECT count(*) FROM Ureticiler")).toLongLong() == 0)
            env->db()->exec(QStringLiteral("INSERT INTO Ureticiler (UreticiAdi) VALUES (NULL)"));
        // An empty name is stored as NULL. The UPDATE has no WHERE, so every row gets the name.
        env->db()->exec(QStringLiteral("UPDATE Ureticiler SET UreticiAdi = ?"), {name.isEmpty() ? QVariant() : name});
        auto f = makeForm(screen);
        QLabel* label = f->intake->sLabelFX2;
        // 11 pixels a letter, wider where letters scaled for the screen need it: never cut
        auto fits = [&](const QString& text, int plain) {
            // Never narrower than 11 px a character, and never too narrow for the text in the
            // label's font.
            QVERIFY(label->width() >= plain);
            QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(text) <= label->width(), qPrintable(text));
        };
        QCOMPARE(label->text(), name);
        fits(name, width);
        // unscaled the rule is exact; no name takes no room on any screen
        if (screen == 800 || name.isEmpty()) QCOMPARE(label->width(), width);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        fits(name, width);
        if (name.isEmpty()) QCOMPARE(label->width(), 0);
        f->showWorkplaceName(QStringLiteral("ABC"));
        QCOMPARE(label->text(), QStringLiteral("ABC"));
        // 3 characters × 11 = 33 px at least.
        fits(QStringLiteral("ABC"), 33);
        f->showWorkplaceName(QString());
        // Clearing the name gives the label no width at all.
        QCOMPARE(label->width(), 0);
    }

    void warningBlinks()
    {
        auto f = makeForm();
        f->show();
        // The interval is 1247 ms, and the timer stays idle until started.
        QCOMPARE(f->intake->Timer2->interval(), 1247);
        QVERIFY(!f->intake->Timer2->isActive());
        f->intake->cariUyari->setText(QStringLiteral("BORCU VAR"));
        // Each tick flips the warning text and its picture together; with text set, the first tick
        // shows them and the second hides them.
        f->intake->Timer2Timer();
        QVERIFY(f->intake->cariUyari->isVisible() && f->intake->cariUyariResim->isVisible());
        f->intake->Timer2Timer();
        QVERIFY(!f->intake->cariUyari->isVisible() && !f->intake->cariUyariResim->isVisible());
        f->intake->Timer2->start();
        // 3000 ms is more than two 1247 ms ticks, so each flip has time to happen.
        QTRY_VERIFY_WITH_TIMEOUT(f->intake->cariUyari->isVisible(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!f->intake->cariUyari->isVisible(), 3000);
        QCOMPARE(f->intake->cariUyariResim->isVisible(), f->intake->cariUyari->isVisible());
    }

    void disabledWindowIsBlurredAndDimmed()
    {
        auto f = makeForm();
        showUnlocked(f.get());
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // The overlay is found by its object name and is hidden while the form is enabled.
        auto* dim = f->findChild<QWidget*>(QStringLiteral("karartma"));
        QVERIFY(dim);
        QVERIFY(!dim->isVisible());
        QVERIFY(!f->centralWidget()->graphicsEffect());
        const QImage before = f->grab().toImage();
        f->setEnabled(false);   // as a tool window does to its opener
        QVERIFY(dim->isVisible());
        // Disabled, the overlay covers the whole form and a blur effect sits on the central
        // widget.
        QCOMPARE(dim->geometry(), f->rect());
        QVERIFY(qobject_cast<QGraphicsBlurEffect*>(f->centralWidget()->graphicsEffect()));
        const QImage locked = f->grab().toImage();
        // Button3's centre in form coordinates is the pixel sampled in both grabs.
        const QPoint p = f->intake->Button3->mapTo(f.get(), f->intake->Button3->rect().center());
        // The same pixel must be darker in grey level once the form is disabled.
        QVERIFY(qGray(locked.pixel(p)) < qGray(before.pixel(p)));   // darker
        f->setEnabled(true);
        QVERIFY(!dim->isVisible());
        // Enabling again hides the overlay and removes the effect.
        QVERIFY(!f->centralWidget()->graphicsEffect());
    }

    void backupCopiesTheLiveDatabase()
    {
        auto f = makeForm();
        Database* db = f->session->baglanti;
        const qint64 before = db->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toLongLong();
        for (int i = 0; i < 300; ++i)
            db->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi, TelefonNumarasi) VALUES (?, ?)"),
                     {QStringLiteral("MÜŞTERİ %1").arg(i), QStringLiteral("0555%1").arg(i, 7, 10, QLatin1Char('0'))});
        const QString folder = env->dir() + QStringLiteral("/yedek");
        QVERIFY(QDir().mkpath(folder));
        // The lambda captures folder by reference; init clears the hook before the next test.
        Backup::chooseFileName = [&] { return folder + QStringLiteral("/veri"); };
        Messages::clearShown();
        // One success message and exactly one file: the chosen name with the date and .mdb
        // appended.
        f->V2Click();
        QCOMPARE(Messages::shownTexts(), QStringList{QStringLiteral(" Veritabanınız başarılı bir şekilde yedeklendi.")});
        const QString target = folder + QStringLiteral("/veri12.12.2026.mdb");   // the fixture's day
        QVERIFY(QFile::exists(target));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("veri12.12.2026.mdb")});
        {
            // The copy is opened in its own block so it is closed before the next backup
            // overwrites the file.
            auto copy = Database::open(target);
            QCOMPARE(copy->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toLongLong(), before + 300);
        }

        // the live database goes on working, and a second backup the same day replaces the file
        db->exec(QStringLiteral("DELETE FROM Musteriler WHERE AdiSoyadi LIKE 'MÜŞTERİ 1%'"));
        const qint64 now = db->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toLongLong();
        QVERIFY(now < before + 300);
        Messages::clearShown();
        f->V2Click();
        QCOMPARE(Messages::shownTexts(), QStringList{QStringLiteral(" Veritabanınız başarılı bir şekilde yedeklendi.")});
        {
            auto copy = Database::open(target);
            // The second backup must hold the reduced count, proving it replaced the first file
            // rather than leaving it.
            QCOMPARE(copy->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toLongLong(), now);
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("veri12.12.2026.mdb")});
    }

    void backupReplacesAnyFileOfThatName()
    {
        auto f = makeForm();
        const QString target = env->dir() + QStringLiteral("/veri12.12.2026.mdb");
        QFile junk(target);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // A file of that name that is not a database.
        junk.write("not a database at all");
        junk.close();
        Backup::chooseFileName = [&] { return env->dir() + QStringLiteral("/veri"); };
        f->V2Click();
        QCOMPARE(Messages::lastText(), QStringLiteral(" Veritabanınız başarılı bir şekilde yedeklendi."));
        auto copy = Database::open(target);
        // Opening and querying the target shows the junk was replaced by a real database.
        QVERIFY(copy->scalar(QStringLiteral("SELECT count(*) FROM Ureticiler")).toLongLong() >= 0);
    }

    void backupCancelledOrFailing()
    {
        auto f = makeForm();
        Messages::clearShown();
        // An empty file name counts as cancelled: no message at all.
        Backup::chooseFileName = [] { return QString(); };   // cancelled
        f->V2Click();
        QVERIFY(Messages::shownTexts().isEmpty());

        // A path under folders that do not exist must end in the error message, without creating
        // them.
        Backup::chooseFileName = [&] { return env->dir() + QStringLiteral("/yok/klasor/veri"); };
        f->V2Click();
        QCOMPARE(Messages::shownTexts(), QStringList{QStringLiteral("HATA! Şuanda işleminizi gerçekleştiremiyoruz.")});
        QVERIFY(!QDir(env->dir() + QStringLiteral("/yok")).exists());
        // the live database is untouched
        QVERIFY(f->session->baglanti->scalar(QStringLiteral("SELECT count(*) FROM Ureticiler")).toLongLong() >= 0);
    }

    void keyboardButtonShowsTheKeyboard()
    {
#ifdef Q_OS_WIN
        // Skipped on Windows, where the button starts a separate keyboard program.
        QSKIP("Windows starts the outside keyboard program");
#else
        auto f = makeForm();
        showUnlocked(f.get());
        Messages::clearShown();
        QTest::mouseClick(f->intake->Button1, Qt::LeftButton);
        // existing() gives the keyboard created by the click; it is guarded so the later checks
        // see a deletion.
        QPointer<OnScreenKeyboard> kb = OnScreenKeyboard::existing();
        QVERIFY(kb);
        QVERIFY(kb->isVisible());
        // The keyboard shows without becoming the active window, so typing still goes to the form.
        QVERIFY(!kb->isActiveWindow());
        QTest::mouseClick(f->intake->Button1, Qt::LeftButton);
        // A second click hides it, with no message shown either time.
        QVERIFY(!kb->isVisible());
        QVERIFY(Messages::shownTexts().isEmpty());
        // Deleted here so no keyboard outlives the test.
        delete kb.data();
#endif
    }

    void exitClosesTheProgramsWindows()
    {
        auto f = makeForm();
        showUnlocked(f.get());
        // A parentless QWidget is a top-level window, standing in for a tool window of the
        // program.
        QWidget tool;   // a top-level window of the program, as tool windows are
        tool.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tool));
        // The exit button must hide the main window and every other top-level window.
        QTest::mouseClick(part<QToolButton>(f, "sSpeedButton8"), Qt::LeftButton);
        QVERIFY(!f->isVisible());
        QVERIFY(!tool.isVisible());
    }
};

// QTEST_MAIN builds the QApplication and runs every private slot. The moc include is needed
// because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
