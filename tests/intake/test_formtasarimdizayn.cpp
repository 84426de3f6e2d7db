/*
 * Tests the main window's report objects, the customers report action and the receipt design
 * window. makeForm builds a TMdiForm on the fixture's database with a chosen screen width, and
 * part reaches its controls by object name. ReportOutput runs in test mode, so previews and
 * designer openings are recorded and their report name, layout and prepared texts are compared
 * afterwards. The design window is opened from the menu action or with openDesignWindow, and the
 * global FormTASARIMDIZAYN tracks whether it is still alive.
 */
#include "Fixture.h"
#include "app/MdiForm.h"
#include "data/Session.h"
#include "intake/IntakePanel.h"
#include "data/Dataset.h"
#include "platform/Regional.h"
#include "data/Settings.h"
#include "intake/FormTasarimDizayn.h"
#include "intake/ReceiptLayouts.h"
#include "intake/ReceiptPriceRows.h"
#include "intake/ReceiptPrinting.h"
#include "platform/report/Report.h"
#include <QtTest>

// The main window keeps its controls to itself: a test finds them by object name, as an operator
// finds them by their place.
template <class T, class W>
static T* part(const W& window, const char* name)
{
    // `&*window` accepts a smart pointer, a QPointer or a plain pointer alike. A missing child
    // stops the whole run with qFatal instead of failing one check.
    T* p = (&*window)->template findChild<T*>(QString::fromLatin1(name));
    if (!p) qFatal("no child named %s", name);
    return p;
}

// The main window's report objects, its customers report, and the receipt design window.
class TestFormTasarimDizayn : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;

    std::unique_ptr<TMdiForm> makeForm(int screenWidth = 1024) {
        // The width is a static read while the form is built, so it must be set before
        // construction and is reset in cleanup.
        TMdiForm::screenWidthOverride = screenWidth;
        // The form takes the database out of the environment, so rows must be inserted through
        // env->db() before this call.
        return std::make_unique<TMdiForm>(env->takeDb());
    }

private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        // In test mode reports are recorded instead of shown, and clearing the record makes each
        // test's counts start at zero.
        ReportOutput::setTestMode(true);
        ReportOutput::setPrintSink(QString());
        ReportOutput::clear();
    }
    void cleanup() {
        // A design window left open by a test is deleted here; one that closed itself has already
        // nulled the QPointer.
        if (FormTASARIMDIZAYN) delete FormTASARIMDIZAYN.data();
        env.reset();
        TMdiForm::screenWidthOverride = 0;
    }

    // For each report the check covers its name, its parent session, its layout and its dataset
    // count. A named dataset must be the session's own view, and a null entry marks a wrapper that
    // is checked after the loop.
    void mainReportsReadTheSharedViews() {
        auto f = makeForm();
        struct Expect { Report* report; const char* name; ReportLayout layout; QList<std::pair<QString, RowSource*>> sets; };
        using namespace ReceiptLayouts;
        const QList<Expect> all = {
            // the print buffer through the rows that add the receipt's price lines (checked below)
            {f->session->frxUretimHizmetFormu, "frxUretimHizmetFormu", intakeReceipt(), {{dsTablo3, nullptr}, {dsProfile, f->session->tableUreticiler}}},
            {f->session->frxReportMusteriler, "frxReportMusteriler", customersList(), {{dsCustomers, f->session->tableMusteriler}, {dsProfile, f->session->tableUreticiler}}},
            // the statement's customer comes from the customers view
            {f->session->frxCariHesapEkstresi, "frxCariHesapEkstresi", accountStatement(),
             {{dsLedger, f->session->tableCariHareketleri}, {dsCustomers, f->session->tableMusteriler}, {dsProfile, f->session->tableUreticiler}}},
            // the collections report reads Finans through the rows that mark cancelled ones (checked below)
            {f->session->frxCariFinans, "frxCariFinans", financeReport(),
             {{dsFinance, nullptr}, {dsCustomers, f->session->tableMusteriler}, {dsProfile, f->session->tableUreticiler}}},
        };
        for (const Expect& e : all) {
            QVERIFY(e.report);
            QCOMPARE(e.report->objectName(), QString(e.name));
            QCOMPARE(e.report->parent(), f->session);
            QVERIFY(e.report->layout() == e.layout);
            QCOMPARE(e.report->datasetNames().size(), e.sets.size());
            for (const auto& [name, rows] : e.sets)
                if (rows) QCOMPARE(e.report->dataset(name), rows);
        }
        // The receipt report reads dsTABLO3 through ReceiptPriceRows, which has the same row count
        // and adds the Alan5 field.
        auto* buffer = qobject_cast<ReceiptPriceRows*>(f->session->frxUretimHizmetFormu->dataset(dsTablo3));
        QVERIFY(buffer);
        QCOMPARE(buffer->rowCount(), f->session->dsTABLO3->rowCount());
        QVERIFY(buffer->fieldNames().contains(QStringLiteral("Alan5")));
        // The finance report reads tableFinans through FinanceReportRows with the same row count
        // and a TahsilatMiktari field.
        auto* finance = qobject_cast<FinanceReportRows*>(f->session->frxCariFinans->dataset(dsFinance));
        QVERIFY(finance);
        QCOMPARE(finance->rowCount(), f->session->tableFinans->rowCount());
        QVERIFY(finance->fieldNames().contains(QStringLiteral("TahsilatMiktari")));
    }

    void customersReportListsEveryCustomer() {
        // The debts are -1005000·i units, that is -100,5·i, so the twelve customers sum to
        // -100,5·66 = -6633.
        for (int i = 0; i < 12; ++i)
            env->db()->exec("INSERT INTO Musteriler (AdiSoyadi, ToplamBorc) VALUES (?, ?)",
                            {QString("ÇİFTÇİ %1").arg(i), -1005000LL * i});
        auto f = makeForm();
        // A filter set as if by another window narrows the customers view to one row before the
        // report runs.
        f->session->tableMusteriler->setFilter("[AdiSoyadi]='ÇİFTÇİ 3'");
        f->session->tableMusteriler->setFiltered(true);
        part<QAction>(f, "MenuItem6")->trigger();
        // the report lists everyone; the narrowing another window set is given back afterwards
        QVERIFY(f->session->tableMusteriler->filtered());
        // After the report the view is again filtered to one row, although the report itself
        // listed all twelve.
        QCOMPARE(f->session->tableMusteriler->recordCount(), 1);
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 1);
        const auto rec = ReportOutput::last();
        QCOMPARE(rec.report, QString("frxReportMusteriler"));
        QCOMPARE(rec.prepared.textsOf("AdiSoyadi").size(), 12);
        // The total text is the regional form of the sum worked out above.
        QCOMPARE(rec.prepared.textsOf("Toplam").first().text, QString("-6.633,00"));
        QCOMPARE(rec.prepared.textsOf("UreticiAdi").first().text, QString("ZEMRA FINDIK"));
    }

    void designWindowLooksAsItShould() {
        auto f = makeForm(1024);
        // MenuItem3 opens the design window over the main window.
        part<QAction>(f, "MenuItem3")->trigger();
        QVERIFY(FormTASARIMDIZAYN);
        TFormTASARIMDIZAYN* w = FormTASARIMDIZAYN;
        QCOMPARE(w->windowTitle(), QString("TASARIM DIZAYN"));
        // The window is frameless, stays on top and has no parent widget.
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!w->parentWidget());
        QVERIFY(w->isVisible());
        // The main window is disabled while the design window is open.
        QVERIFY(!f->isEnabled());
        QCOMPARE(w->findChild<QToolButton*>("sSpeedButton17"), w->sSpeedButton17);
        QCOMPARE(w->sSpeedButton17->text(), QString("FINDIK \nFİŞ TASARIMI"));
        QCOMPARE(w->sSpeedButton6->text(), QString("KAPAT"));

        // the rounded region: (7,7) to (w-2,h-2), corners cut by 27 x 27 ellipses
        const QRegion mask = w->mask();
        // A QRect built from two points includes both, so the region's last pixel is at width-3
        // and height-3.
        QCOMPARE(mask.boundingRect(), QRect(QPoint(7, 7), QPoint(w->width() - 3, w->height() - 3)));
        // Points just inside the outer corners are cut away by the rounding.
        QVERIFY(!mask.contains(QPoint(8, 8)));
        QVERIFY(!mask.contains(QPoint(w->width() - 4, w->height() - 4)));
        // Half a corner's width along the top edge is inside the region.
        QVERIFY(mask.contains(QPoint(7 + 14, 8)));
        QVERIFY(mask.contains(QPoint(w->width() / 2, w->height() / 2)));
        // The margin left of x = 7 is outside the region.
        QVERIFY(!mask.contains(QPoint(3, w->height() / 2)));

        w->sSpeedButton6->click();
        // Closing deletes the window after the click returns, so the pointer is polled before
        // checking that the main window is enabled again.
        QTRY_VERIFY(!FormTASARIMDIZAYN);
        QVERIFY(f->isEnabled());
    }

    // Doubling the screen width from 1024 to 2048 must double every button's geometry, the window
    // size and the font size.
    void designWindowScalesByScreenWidth() {
        auto f = makeForm(1024);
        TFormTASARIMDIZAYN* small = openDesignWindow(f->session, f.get());
        const QRect button = small->sSpeedButton17->geometry();
        const QSize size = small->size();
        const double font = small->sSpeedButton17->font().pointSizeF();
        delete small;
        // The first window is deleted first, and the width is changed before the second one is
        // built because it is read at construction.
        TMdiForm::screenWidthOverride = 2048;
        TFormTASARIMDIZAYN* big = openDesignWindow(f->session, f.get());
        QCOMPARE(big->sSpeedButton17->geometry(),
                 QRect(button.x() * 2, button.y() * 2, button.width() * 2, button.height() * 2));
        QCOMPARE(big->size(), size * 2);
        QCOMPARE(big->sSpeedButton17->font().pointSizeF(), font * 2);
    }

    // The designer must open on whatever layout the report currently holds, whether the default
    // one or one loaded from a template.
    void designerOpensOnTheLayoutTheReportHolds() {
        auto f = makeForm();
        TFormTASARIMDIZAYN* w = openDesignWindow(f->session, f.get());
        // sSpeedButton17 opens the designer once on the intake receipt report, with the default
        // layout.
        w->sSpeedButton17->click();
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Design), 1);
        QCOMPARE(ReportOutput::last().report, QString("frxUretimHizmetFormu"));
        QVERIFY(ReportOutput::last().layout == ReceiptLayouts::intakeReceipt());

        // after a print with a template the designer shows the template, and loads nothing itself
        ReportLayout custom = ReceiptLayouts::intakeReceipt();
        // A changed footer text makes the custom layout different from the default one.
        custom.band(BandType::PageFooter)->items[0].text = QStringLiteral("ÖDENECEK TUTAR :");
        Report writer("w");
        writer.setLayout(custom);
        writer.SaveToFile(env->dir() + "/fis.fr3");
        // The settings point the receipt print at the saved template file in the environment's
        // directory.
        Settings::write("FisTasarim2", "fis.fr3");
        Settings::write("TamamlaSatisFisi", "2");
        IntakeReceiptTexts t;
        t.hizmetNo = "7000001";
        // Printing a new intake receipt loads the template into the report.
        printNewIntakeReceipt(f->session->frxUretimHizmetFormu, f->session->dsTABLO3, t);
        // The template setting is emptied before the designer opens again, so the custom layout
        // can only come from the report itself and not from the settings.
        Settings::write("FisTasarim2", "");
        w->sSpeedButton17->click();
        QCOMPARE(ReportOutput::last().kind, ReportOutput::Kind::Design);
        QVERIFY(ReportOutput::last().layout == custom);
    }
};

QTEST_MAIN(TestFormTasarimDizayn)
#include "test_formtasarimdizayn.moc"
