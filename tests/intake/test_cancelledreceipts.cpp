/*
 * Tests the cancelled-receipts window that TFormUretimiptal implements. It covers the
 * Turkish-aware LIKE condition built by TurkceLikeKosulu, the window's opening state and grid, and
 * the number, telephone, name and date filters. Each test seeds rows into uretim_hizmet_iptal
 * through add, opens the window with openCancelledReceipts over a shown opener widget, and then
 * drives the edit boxes and buttons. Results are read back by walking dsetUretimHizmet_iptal with
 * names or numbers, and by inspecting baseQuery, listFilter, the shown messages and the override
 * cursor.
 */
#include "Fixture.h"
#include "data/Session.h"
#include "intake/FormUretimiptal.h"
#include "platform/DataGrid.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include <QApplication>
#include <QtTest>

class TestCancelledReceipts : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<QWidget> opener;
    Database* db = nullptr;
    Session* s = nullptr;
    QPointer<TFormUretimiptal> w;

    void add(qint64 no, const QString& ad, const QString& tel, const QString& cancelled, const QString& note = QString())
    {
        // Every seeded row has the same quantity, amount and yield in stored ten-thousandths
        // (1255000 is 125,5), so only the name, telephone, number and cancellation day differ; the
        // cancellation day gets a midnight time appended.
        db->exec(QStringLiteral("INSERT INTO uretim_hizmet_iptal (MusteriAdi, MusteriTelefon, FindikMiktari, Tutar, HizmetNo, İptal_Tarihi, "
                                "VerilisTarihi, SiparisNotu, RANDIMAN) VALUES (?,?,?,?,?,?,?,?,?)"),
                 {ad, tel, qint64(1255000), qint64(10000000), no, cancelled + QStringLiteral(" 00:00:00"),
                  QStringLiteral("2026-11-01 10:00:00"), note, qint64(510000)});
    }
    QStringList names()
    {
        QStringList n;
        // Walking from first to eof leaves the dataset cursor past the last row, so callers must
        // not rely on the current row afterwards.
        Dataset& d = *w->dsetUretimHizmet_iptal;
        for (d.first(); !d.eof(); d.next()) n << d[QStringLiteral("MusteriAdi")].asString();
        return n;
    }
    QStringList numbers()
    {
        QStringList n;
        Dataset& d = *w->dsetUretimHizmet_iptal;
        for (d.first(); !d.eof(); d.next()) n << d[QStringLiteral("HizmetNo")].asString();
        return n;
    }
    void nameSearch(const QString& text)
    {
        // The name box searches on Return, not on each keystroke, so the text is set first and
        // then Return is sent to the focused box.
        w->Edit2->setFocus();
        w->Edit2->setText(text);
        QTest::keyClick(w->Edit2, Qt::Key_Return);
    }

private slots:
    void init()
    {
        // Each test gets a fresh environment and database, so rows added by one test never reach
        // another.
        env = std::make_unique<TestEnv>();
        db = env->db();
        s = env->session();
        opener = std::make_unique<QWidget>();
        // The opener is shown so that the window's disabling and re-enabling of it can be
        // observed.
        opener->show();
    }
    void cleanup()
    {
        // w is a QPointer and becomes null once the window has deleted itself, so only a
        // still-open window is deleted here.
        if (w) delete w.data();
        opener.reset();
        env.reset();
    }

    // Each word of the search becomes one LIKE clause, and the clauses are ANDed. Capital letters
    // that have Turkish look-alikes become a bracket class holding all their forms, while other
    // letters stay as typed.
    void condition_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two words") << "ALİ ÇAKIR" << "((MusteriAdi LIKE '%AL[iIİı]%') AND (MusteriAdi LIKE '%[cCçÇ]AK[iIİı]R%'))";
        QTest::newRow("repeated class") << "İSMAİL" << "((MusteriAdi LIKE '%[iIİı][sSşŞ]MA[iIİı]L%'))";
        QTest::newRow("güngör") << "GÜNGÖR" << "((MusteriAdi LIKE '%[ğĞgG][uUüÜ]N[ğĞgG][oOöÖ]R%'))";
        QTest::newRow("çiçek") << "ÇİÇEK" << "((MusteriAdi LIKE '%[cCçÇ][iIİı][cCçÇ]EK%'))";
        // Small dotless and dotted i are both widened to the full i class.
        QTest::newRow("dotless and dotted small") << "ıi" << "((MusteriAdi LIKE '%[iIİı][iIİı]%'))";
        // Small letters other than i and ı are kept as typed, with no class.
        QTest::newRow("small letters without class") << "oöuücçgğsş" << "((MusteriAdi LIKE '%oöuücçgğsş%'))";
        QTest::newRow("blanks around and between") << "  ALİ   VELİ " << "((MusteriAdi LIKE '%AL[iIİı]%') AND (MusteriAdi LIKE '%VEL[iIİı]%'))";
        // The apostrophe is doubled so it stays inside the SQL string literal.
        QTest::newRow("quote doubled") << "O'NEIL" << "((MusteriAdi LIKE '%[oOöÖ]''NE[iIİı]L%'))";
        // Text made only of blanks gives the same empty condition as empty text.
        QTest::newRow("blanks only") << "   " << "";
        QTest::newRow("empty") << "" << "";
    }
    void condition()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TurkceLikeKosulu(text, QStringLiteral("MusteriAdi")), expected);
    }

    // The cancellations are inserted out of date order so that the check on names shows the window
    // sorting them newest first.
    void opensNewestCancellationFirst()
    {
        add(1, QStringLiteral("BİR"), QStringLiteral("1"), QStringLiteral("2026-12-01"));
        add(2, QStringLiteral("İKİ"), QStringLiteral("2"), QStringLiteral("2026-12-10"));
        add(3, QStringLiteral("ÜÇ"), QStringLiteral("3"), QStringLiteral("2026-12-05"));
        w = openCancelledReceipts(s, opener.get());
        // While the window is open, the global FormUretimiptal points at it.
        QCOMPARE(FormUretimiptal.data(), w.data());
        QCOMPARE(w->windowTitle(), QStringLiteral("İPTAL EDİLEN FİŞLER"));
        // The window disables the widget that opened it until it closes.
        QVERIFY(!opener->isEnabled());
        // Both date boxes start on the fixture's current day, yet all three rows are listed, so
        // the first list is not narrowed by date.
        QCOMPARE(w->tarih1->date(), QDate(2026, 12, 12));
        QCOMPARE(w->tarih2->date(), QDate(2026, 12, 12));
        // Cancellation days in the order 10, 5, 1 give İKİ, ÜÇ, BİR.
        QCOMPARE(names(), (QStringList{"İKİ", "ÜÇ", "BİR"}));
        QStringList titles;
        for (int i = 0; i < w->DBGrid1->model()->columnCount(); ++i) titles << w->DBGrid1->model()->headerData(i, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"Tarih", "Fiş No", "Müşteri Adı", "Telefon", "Findik Miktari", "Tutar", "Randıman", "Siparis Notu"}));
        for (const GridColumn& c : w->DBGrid1->columns()) QCOMPARE(c.titleAlignment, Qt::Alignment(Qt::AlignCenter));
        // the cancelled receipt's number and amount, as the operator looks it up
        QCOMPARE(w->DBGrid1->displayText(0, 1), QStringLiteral("2"));
        // The stored ten-thousandths are shown in regional form: 1255000 shows as 125,50, 10000000
        // as 1.000,00 and 510000 as 51.
        QCOMPARE(w->DBGrid1->displayText(0, 4), QStringLiteral("125,50"));
        QCOMPARE(w->DBGrid1->displayText(0, 5), QStringLiteral("1.000,00"));
        QCOMPARE(w->DBGrid1->displayText(0, 6), QStringLiteral("51"));
        // Button2 closes the window and gives the opener back its enabled state.
        w->Button2->click();
        QVERIFY(opener->isEnabled());
        // The window is deleted after the click returns, so the pointer is polled until it goes
        // null.
        QTRY_VERIFY(!w);
    }

    void nameSearchIgnoresLookAlikes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // A single word matches both the plain and the Turkish spellings, but only where those
        // exact letters occur together, so VELİ and ÇAKIR alone stay out. The expected order is
        // the database's ascending sort on MusteriAdi.
        QTest::newRow("ali") << "ALİ" << QStringList{"ALI", "alı", "ali", "ALİ", "ALİ CAKIR", "ÇAKIR ALI"};
        // Both words must occur, in any order, so the reversed search gives the same two rows.
        QTest::newRow("two words") << "ALİ ÇAKIR" << QStringList{"ALİ CAKIR", "ÇAKIR ALI"};
        QTest::newRow("two words reversed") << "ÇAKIR ALİ" << QStringList{"ALİ CAKIR", "ÇAKIR ALI"};
        QTest::newRow("ismail") << "İSMAİL" << QStringList{"ISMAIL", "İSMAİL"};
        QTest::newRow("güngör") << "GÜNGÖR" << QStringList{"GUNGOR", "GÜNGÖR"};
        QTest::newRow("çiçek") << "ÇİÇEK" << QStringList{"CICEK", "ÇİÇEK"};
        QTest::newRow("quote") << "O'NEIL" << QStringList{"O'NEIL"};
        QTest::newRow("nothing") << "ZZZ" << QStringList{};
    }
    // Fifteen names, look-alikes included, are seeded under one telephone and one day, so only the
    // name search can tell them apart.
    void nameSearchIgnoresLookAlikes()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        int no = 1;
        for (const char* n : {"ALI", "ali", "ALİ", "alı", "ALİ CAKIR", "ÇAKIR ALI", "VELİ", "ISMAIL", "İSMAİL", "GUNGOR", "GÜNGÖR",
                              "CICEK", "ÇİÇEK", "O'NEIL", "ÇAKIR"})
            add(no++, QString::fromUtf8(n), QStringLiteral("05"), QStringLiteral("2026-12-01"));
        w = openCancelledReceipts(s, opener.get());
        // The name box upper-cases what is typed.
        QTest::keyClicks(w->Edit2, QStringLiteral("x"));
        QCOMPARE(w->Edit2->text(), QStringLiteral("X"));
        nameSearch(text);
        QCOMPARE(names(), expected);
        // A name search orders the list by name.
        QVERIFY(w->baseQuery().endsWith(QStringLiteral(" ORDER BY MusteriAdi ASC")));
        QVERIFY(Messages::shownTexts().isEmpty());
        // No wait cursor is left behind after the search.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // After a real search, a search of blanks must neither change the query nor the list nor show
    // a message.
    void blanksOnlyRunsNoQuery()
    {
        add(1, QStringLiteral("ALİ"), QStringLiteral("1"), QStringLiteral("2026-12-01"));
        add(2, QStringLiteral("VELİ"), QStringLiteral("1"), QStringLiteral("2026-12-02"));
        w = openCancelledReceipts(s, opener.get());
        nameSearch(QStringLiteral("VEL"));
        QCOMPARE(names(), QStringList{"VELİ"});
        const QString before = w->baseQuery();
        nameSearch(QStringLiteral("    "));
        QCOMPARE(w->baseQuery(), before);
        QCOMPARE(names(), QStringList{"VELİ"});
        QVERIFY(Messages::shownTexts().isEmpty());
    }

    // The number box re-queries on every key with a contains-match on HizmetNo ordered by number.
    // So 1 keeps 7000012 and 7000120, 12 keeps both, and 120 keeps only 7000120.
    void numberBoxNarrowsAtEveryKeystroke()
    {
        add(7000120, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("2026-12-01"));
        add(7000012, QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("2026-12-02"));
        add(7000300, QStringLiteral("C"), QStringLiteral("3"), QStringLiteral("2026-12-03"));
        w = openCancelledReceipts(s, opener.get());
        w->Edit1->setFocus();
        QTest::keyClick(w->Edit1, Qt::Key_1);
        QCOMPARE(numbers(), (QStringList{"7000012", "7000120"}));
        QTest::keyClick(w->Edit1, Qt::Key_2);
        QCOMPARE(numbers(), (QStringList{"7000012", "7000120"}));
        QTest::keyClick(w->Edit1, Qt::Key_0);
        QCOMPARE(numbers(), QStringList{"7000120"});
        QCOMPARE(w->baseQuery(), QStringLiteral("select * from uretim_hizmet_iptal WHERE HizmetNo LIKE '%120%'ORDER BY HizmetNo"));
        // Three backspaces empty the box, and the empty box brings back the full list in its
        // opening order, newest cancellation first.
        for (int i = 0; i < 3; ++i) QTest::keyClick(w->Edit1, Qt::Key_Backspace);
        QCOMPARE(w->Edit1->text(), QString());
        QCOMPARE(numbers(), (QStringList{"7000300", "7000012", "7000120"}));
        // Emptying the number box also moves the start date back one month from the opening day.
        QCOMPARE(w->tarih1->date(), QDate(2026, 11, 12));
    }

    // The telephone box re-queries on each text change, so setText alone narrows the list without
    // Return.
    void telephoneBoxNarrowsAtEveryKeystroke()
    {
        add(1, QStringLiteral("A"), QStringLiteral("05321"), QStringLiteral("2026-12-01"));
        add(2, QStringLiteral("B"), QStringLiteral("05441"), QStringLiteral("2026-12-02"));
        w = openCancelledReceipts(s, opener.get());
        w->Edit3->setText(QStringLiteral("0532"));
        QCOMPARE(names(), QStringList{"A"});
        QCOMPARE(w->baseQuery(), QStringLiteral("select * from uretim_hizmet_iptal where MusteriTelefon LIKE '%0532%'ORDER BY MusteriTelefon"));
        // A cleared telephone box gives back every row, newest cancellation first.
        w->Edit3->clear();
        QCOMPARE(names(), (QStringList{"B", "A"}));
    }

    // Rows on the day before and the day after are inserted around the chosen day to check both
    // edges of the range.
    void oneDayOfCancellations()
    {
        add(1, QStringLiteral("ÖNCE"), QStringLiteral("1"), QStringLiteral("2026-12-09"));
        add(2, QStringLiteral("O GÜN"), QStringLiteral("1"), QStringLiteral("2026-12-10"));
        add(3, QStringLiteral("O GÜN DE"), QStringLiteral("1"), QStringLiteral("2026-12-10"));
        add(4, QStringLiteral("SONRA"), QStringLiteral("1"), QStringLiteral("2026-12-11"));
        w = openCancelledReceipts(s, opener.get());
        w->tarih1->setDate(QDate(2026, 12, 10));
        w->tarih2->setDate(QDate(2026, 12, 10));
        // Button1 applies the range in the two date boxes.
        w->Button1->click();
        QCOMPARE(names(), (QStringList{"O GÜN DE", "O GÜN"}));
        // the date filter narrows the current search
        nameSearch(QStringLiteral("GÜN"));
        // Applied after a name search, the range keeps the name condition and its name ordering.
        w->Button1->click();
        QCOMPARE(names(), (QStringList{"O GÜN", "O GÜN DE"}));
        // Button4 drops every filter and empties the name box, bringing back all four rows.
        w->Button4->click();
        QCOMPARE(names().size(), 4);
        QCOMPARE(w->listFilter(), QString());
        QCOMPARE(w->Edit2->text(), QString());
    }

    // Quotes, LIKE wildcards, bracket classes, an SQL statement, a 5000-character text and stray
    // punctuation are fed to each of the three boxes.
    void badInputGivesAListNeverAnError_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        const QStringList texts{"'", "''", "%", "_", "[", "]", "[İ]", "[A-", "'; DELETE FROM uretim_hizmet_iptal; --",
                                QString(5000, QLatin1Char('A')), "abc", ")(", "#"};
        // Row names are cut to 20 characters so the long text still gives a readable row name.
        for (const char* box : {"Edit1", "Edit2", "Edit3"})
            for (const QString& t : texts) QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(box, t.left(20)))) << box << t;
    }
    // The seeded name and telephone hold a quote and brackets, so escaping errors would show up as
    // missed rows or failed queries.
    void badInputGivesAListNeverAnError()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        add(1, QStringLiteral("O'NEIL"), QStringLiteral("0'5"), QStringLiteral("2026-12-01"));
        add(2, QStringLiteral("[A]"), QStringLiteral("05"), QStringLiteral("2026-12-01"));
        w = openCancelledReceipts(s, opener.get());
        auto* e = w->findChild<QLineEdit*>(box);
        e->setFocus();
        e->setText(text);
        // Return is sent to every box, and Button1 then applies the date range on top of whatever
        // the box produced.
        QTest::keyClick(e, Qt::Key_Return);
        w->Button1->click();
        QVERIFY2(Messages::shownTexts().isEmpty(), qPrintable(Messages::shownTexts().join(QLatin1Char('\n'))));
        // The row count proves no typed statement ran against the table.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet_iptal")).toInt(), 2);
        QVERIFY(w->dsetUretimHizmet_iptal->isOpen());
    }
};

QTEST_MAIN(TestCancelledReceipts)
#include "test_cancelledreceipts.moc"
