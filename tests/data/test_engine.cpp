/*
 * Qt Test suite that checks the Dataset view engine against the SQL a TestEnv database gives.
 * addCustomers fills Musteriler with rows that have repeated names and empty values. sqlOrder asks
 * the database for the expected key order through the same orderTerm the engine uses. Each test
 * then pages, walks, edits or rolls back Dataset views and compares keys, counts, states or the
 * Statement::executions() counter. Later tests cover the DataGrid, the prepared statement cache,
 * the file's layout version check and backups.
 */
#include "Fixture.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "platform/DataGrid.h"
#include "platform/Guard.h"
#include <QCryptographicHash>
#include <QFile>
#include <QScrollBar>
#include <QtTest>
#include <sqlite3.h>

// Costs and guarantees of the view engine: paging by sort values and key, the row cache,
// editing and the cursor, rollbacks, the statement cache, the file's layout version, backups.
namespace {

// `n` customers; names repeat (ties), some balances and payment dates are empty.
void addCustomers(Database* db, int n)
{
    // All n inserts share one transaction, and only the commit at the end keeps them.
    Transaction t(db);
    for (int i = 0; i < n; ++i) {
        // The name uses i % 97 padded to three digits, so names repeat: i=5 and i=102 both get
        // number 005, and 9000 rows give 97 names with about 93 rows each, which makes the
        // tie-break by key matter.
        const QString name = QStringLiteral("MÜŞTERİ %1").arg(i % 97, 3, 10, QLatin1Char('0'));
        // Every 11th row, i=0 included, has an empty balance. Otherwise it is (i*7919)%1000 times
        // 10000, e.g. i=1 gives 919*10000 = 9190000.
        const QVariant balance = i % 11 == 0 ? QVariant() : QVariant(qint64((i * 7919) % 1000) * 10000);
        // Every 13th row has an empty payment date. Others are a fixed start day plus i % 300
        // days, stored as text, so i=1 and i=301 share a day.
        const QVariant paid = i % 13 == 0 ? QVariant() : QVariant(QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addDays(i % 300).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // The phone is a fixed prefix plus i padded to seven digits, so every phone is unique.
        db->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi, TelefonNumarasi, ToplamBorc, OdemeTarihi) VALUES (?, ?, ?, ?)"),
                 {name, QStringLiteral("0532%1").arg(i, 7, 10, QLatin1Char('0')), balance, paid});
    }
    t.commit();
}

// The keys in the order SQL gives for the same sort (ties by key in the last key's direction).
QVector<qint64> sqlOrder(Database* db, const QString& table, const QString& orderBy, const QString& where = QStringLiteral("1=1"))
{
    // Keys are collected in the order the statement returns them.
    QVector<qint64> out;
    // each term the way the back end orders it: Turkish letters, empty values first ascending
    QStringList terms;
    // Each comma-separated term is "Column" or "Column DIR".
    for (const QString& term : orderBy.split(QLatin1Char(','))) {
        // w.value returns an empty string for a missing word, so a term with no direction compares
        // unequal to DESC and is ordered ascending.
        const QStringList w = term.trimmed().split(QLatin1Char(' '));
        // If the table has no such column, c is null and the term is ordered as non-text.
        const ColumnInfo* c = Schema::table(table)->column(w.value(0));
        terms << db->orderTerm(w.value(0), c && c->isText(), w.value(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0);
    }
    // The where text is spliced in as written, and the default 1=1 keeps every row.
    Statement st(db, QStringLiteral("SELECT rowid FROM \"%1\" WHERE %2 ORDER BY %3").arg(table, where, terms.join(QStringLiteral(", "))));
    while (st.step()) out << st.integer(0);
    return out;
}

// Returns the SHA-256 of the whole file, or an empty array when the file cannot be opened, so an
// empty result means "not readable" and never matches a real hash.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Column name passed to valueAt to read a row's key.
QString key() { return QStringLiteral("MusteriNo"); }
}

// Slots run in declaration order, and each _data slot feeds one row set to the test of the same
// name.
class TestEngine : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and installs a display that drops Guard's error texts.
    // gridClickWhileEditingIsRefusedAndShown replaces it to count them.
    void init() { Guard::setErrorDisplay([](const QString&) {}); }

    // --- paging --------------------------------------------------------------------------------

    void sortedPagingMatchesSql_data()
    {
        // The sort text is given to Dataset::setSort, and the second column is the SQL order
        // expected from it.
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("sqlOrderBy");
        // A tie in the name is broken by rowid in the last term's direction, here ascending.
        QTest::newRow("name, ties") << "[AdiSoyadi]" << "AdiSoyadi ASC, rowid ASC";
        // A column given without brackets must be accepted as well.
        QTest::newRow("name desc") << "AdiSoyadi DESC" << "AdiSoyadi DESC, rowid DESC";
        QTest::newRow("money with empties") << "[ToplamBorc] ASC" << "ToplamBorc ASC, rowid ASC";
        QTest::newRow("money desc, empties last") << "[ToplamBorc] DESC" << "ToplamBorc DESC, rowid DESC";
        QTest::newRow("mixed directions") << "[OdemeTarihi] DESC, [AdiSoyadi] ASC" << "OdemeTarihi DESC, AdiSoyadi ASC, rowid ASC";
        // A bracketed column with no direction sorts ascending, while the rowid tie-break follows
        // ToplamBorc DESC.
        QTest::newRow("date then money desc") << "[OdemeTarihi], [ToplamBorc] DESC" << "OdemeTarihi ASC, ToplamBorc DESC, rowid DESC";
    }
    void sortedPagingMatchesSql()
    {
        QFETCH(QString, sort);
        QFETCH(QString, sqlOrderBy);
        TestEnv env;
        // 9000 rows make the far jumps far from both ends.
        addCustomers(env.db(), 9000);
        const QVector<qint64> expect = sqlOrder(env.db(), QStringLiteral("Musteriler"), sqlOrderBy);
        QCOMPARE(expect.size(), 9000);

        // far rows first (fetched around themselves, from the nearest known row or either end)
        Dataset jumps(env.db(), QStringLiteral("Musteriler"));
        jumps.open();
        jumps.setSort(sort);
        // The list mixes both ends, neighbours of earlier jumps (4500 and 4501, 4499, 8998) and
        // isolated rows, so fetches start from a known row as well as from either end.
        for (int row : {8999, 6000, 4500, 4501, 7200, 6999, 5000, 8000, 4499, 0, 8998, 100, 300}) {
            // setRecNo and recNo are 1-based, so row index 8999 is record 9000.
            jumps.setRecNo(row + 1);
            QCOMPARE(jumps.currentKey(), expect[row]);
            QCOMPARE(jumps.recNo(), row + 1);
        }
        // walking on from a far row and back
        jumps.setRecNo(6001);
        for (int row = 6001; row < 6400; ++row) {
            jumps.next();
            QCOMPARE(jumps.currentKey(), expect[row]);
        }
        // The forward loop ends on index 6399, so the first prior() lands on 6398 and the walk
        // back stops at 5800.
        for (int row = 6398; row >= 5800; --row) {
            jumps.prior();
            QCOMPARE(jumps.currentKey(), expect[row]);
        }
        // a locate far away knows its row number, and the rows around it
        QVERIFY(jumps.gotoKey(expect[7777]));
        QCOMPARE(jumps.recNo(), 7778);
        jumps.next();
        QCOMPARE(jumps.currentKey(), expect[7778]);
        jumps.prior();
        jumps.prior();
        QCOMPARE(jumps.currentKey(), expect[7776]);

        // a whole walk from the first row
        Dataset walk(env.db(), QStringLiteral("Musteriler"));
        walk.open();
        walk.setSort(sort);
        QVector<qint64> got;
        // eof() turns true only after next() passes the last row, so got ends with exactly 9000
        // keys.
        for (walk.first(); !walk.eof(); walk.next()) got << walk.currentKey();
        QCOMPARE(got, expect);
    }

    void rowDeletedElsewhereSkipsNothing_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("sqlOrderBy");
        QTest::newRow("sorted") << "[AdiSoyadi]" << "AdiSoyadi ASC, rowid ASC";
        QTest::newRow("sorted desc") << "[ToplamBorc] DESC" << "ToplamBorc DESC, rowid DESC";
        // An empty sort means stored order, expected as rowid ascending.
        QTest::newRow("stored order") << "" << "rowid ASC";
    }
    void rowDeletedElsewhereSkipsNothing()
    {
        QFETCH(QString, sort);
        QFETCH(QString, sqlOrderBy);
        TestEnv env;
        addCustomers(env.db(), 1200);
        const QVector<qint64> before = sqlOrder(env.db(), QStringLiteral("Musteriler"), sqlOrderBy);
        Dataset a(env.db(), QStringLiteral("Musteriler"));
        a.open();
        a.setSort(sort);
        // An opened view starts on the first row of its order.
        QCOMPARE(a.currentKey(), before[0]);
        // another view deletes rows that this one has already fetched, the last of them included
        Dataset b(env.db(), QStringLiteral("Musteriler"));
        b.open();
        QVector<qint64> gone;
        // The keys at positions 3, 40 and 255 of a's order are the ones to delete.
        for (int i : {3, 40, 255}) gone << before[i];
        for (qint64 k : gone) {
            // b is unsorted, so gotoKey finds each key by value, not by position.
            QVERIFY(b.gotoKey(k));
            b.remove();
        }
        QVector<qint64> walked;
        // a is walked without a refresh after the deletes.
        for (a.first(); !a.eof(); a.next()) walked << a.currentKey();
        // the deleted rows stay in the snapshot (reading empty); no other row is lost or doubled
        QCOMPARE(walked, before);
        // After refresh the deleted rows are gone: 1200 - 3 = 1197 rows.
        a.refresh();
        int n = 0;
        for (a.first(); !a.eof(); a.next()) ++n;
        QCOMPARE(n, 1200 - gone.size());
    }

    void screenOfRowsIsOneStatement()
    {
        TestEnv env;
        addCustomers(env.db(), 12000);
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        d.setSort(QStringLiteral("[AdiSoyadi] DESC"));
        const QVector<qint64> expect = sqlOrder(env.db(), QStringLiteral("Musteriler"), QStringLiteral("AdiSoyadi DESC, rowid DESC"));
        // The count must be exact even though rows are fetched by screens.
        QCOMPARE(d.recordCount(), 12000);

        // Statement::executions() is a running counter, so the difference of two readings is the
        // number of statements run between them.
        auto statements = [] { return Statement::executions(); };
        // far screen: keys and values in one statement, then reading it costs nothing
        quint64 s = statements();
        // Prefetch and valueAt take 0-based row indexes, so this covers rows 7000 to 7029.
        d.prefetch(7000, 30);
        QCOMPARE(statements() - s, quint64(1));
        s = statements();
        for (int r = 7000; r < 7030; ++r) {
            // Key read through valueAt must match the SQL order at the same index.
            QCOMPARE(d.valueAt(r, key()).toLongLong(), expect[r]);
            QVERIFY(!d.valueAt(r, QStringLiteral("AdiSoyadi")).toString().isEmpty());
        }
        QCOMPARE(statements() - s, quint64(0));
        // the next screen continues from the last known row: one statement
        s = statements();
        // Rows 7030 to 7059 follow straight on from the last prefetched row.
        d.prefetch(7030, 30);
        QCOMPARE(statements() - s, quint64(1));
        // a screen whose keys are known but whose values are not: one statement
        s = statements();
        d.prefetch(10, 30);
        QCOMPARE(statements() - s, quint64(1));
        s = statements();
        // Reading the prefetched rows 10 to 39 must run no statement.
        for (int r = 10; r < 40; ++r) QCOMPARE(d.valueAt(r, key()).toLongLong(), expect[r]);
        QCOMPARE(statements() - s, quint64(0));

        // any write makes the cached values stale: a row changed through another view reads new
        Dataset other(env.db(), QStringLiteral("Musteriler"));
        other.open();
        QVERIFY(other.gotoKey(expect[7005]));
        other.edit();
        // The edit and post go through a second view, not through d.
        other[QStringLiteral("TelefonNumarasi")].setAsString(QStringLiteral("YENİ"));
        other.post();
        // d was not refreshed, so the new value must come from d's cache being dropped after the
        // write.
        QCOMPARE(d.valueAt(7005, QStringLiteral("TelefonNumarasi")).toString(), QStringLiteral("YENİ"));
    }

    void gridPaintsAScreenWithOneStatement()
    {
        TestEnv env;
        addCustomers(env.db(), 12000);
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        d.setSort(QStringLiteral("[AdiSoyadi]"));
        DataGrid grid;
        grid.resize(800, 600);
        // Three named columns are shown, so column 1 is TelefonNumarasi.
        grid.setSource(&d, {{QStringLiteral("AdiSoyadi")}, {QStringLiteral("TelefonNumarasi")}, {QStringLiteral("ToplamBorc")}});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // repaint() paints at once, so the rows it needs are fetched before the next line.
        grid.viewport()->repaint();
        // Record 6001 is row 6000 in the grid's 0-based model.
        d.setRecNo(6001);
        grid.viewport()->repaint();
        QCOMPARE(grid.currentIndex().row(), 6000);
        QScrollBar* bar = grid.verticalScrollBar();
        // Five page-down steps from row 6000, each allowed at most one statement for its fetch and
        // paint.
        for (int page = 0; page < 5; ++page) {
            const quint64 s = Statement::executions();
            bar->setValue(bar->value() + bar->pageStep());
            grid.viewport()->repaint();
            QVERIFY2(Statement::executions() - s <= 1, qPrintable(QStringLiteral("page %1 cost %2").arg(page).arg(Statement::executions() - s)));
        }
        const QVector<qint64> expect = sqlOrder(env.db(), QStringLiteral("Musteriler"), QStringLiteral("AdiSoyadi ASC, rowid ASC"));
        // rowAt(0) is the row at the top of the viewport after scrolling.
        const int top = grid.rowAt(0);
        // The shown phone must equal the stored phone of the key at that position in the SQL
        // order.
        QCOMPARE(grid.displayText(top, 1), env.db()->scalar(QStringLiteral("SELECT TelefonNumarasi FROM Musteriler WHERE rowid=?"), {expect[top]}).toString());
    }

    // --- editing and the cursor ----------------------------------------------------------------

    void cursorMoveWhileEditingRaises_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("inserting");
        // Ten operations in each of two modes give 20 rows, tagged like "first while edit".
        for (bool ins : {false, true}) {
            const char* tag = ins ? "insert" : "edit";
            for (const char* op : {"first", "last", "next", "prior", "recno", "locate", "append", "remove", "sort", "filter"})
                QTest::newRow(qPrintable(QStringLiteral("%1 while %2").arg(QLatin1String(op), QLatin1String(tag)))) << QString::fromLatin1(op) << ins;
        }
    }
    void cursorMoveWhileEditingRaises()
    {
        QFETCH(QString, op);
        QFETCH(bool, inserting);
        TestEnv env;
        addCustomers(env.db(), 5);
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        // Moving off the first row lets the check below show that the cursor did not move back.
        d.next();
        const qint64 current = d.currentKey();
        if (inserting) d.append();
        else d.edit();
        d[QStringLiteral("Aciklama")].setAsString(QStringLiteral("YAZILDI"));
        // Each tag from the data maps to a lambda that captures d by reference, so ops[op] always
        // finds an entry.
        const QHash<QString, std::function<void()>> ops{
            {QStringLiteral("first"), [&] { d.first(); }},
            {QStringLiteral("last"), [&] { d.last(); }},
            {QStringLiteral("next"), [&] { d.next(); }},
            {QStringLiteral("prior"), [&] { d.prior(); }},
            {QStringLiteral("recno"), [&] { d.setRecNo(4); }},
            {QStringLiteral("locate"), [&] { d.locate(QStringLiteral("AdiSoyadi"), {QStringLiteral("MÜŞTERİ 003")}); }},
            {QStringLiteral("append"), [&] { d.append(); }},
            {QStringLiteral("remove"), [&] { d.remove(); }},
            {QStringLiteral("sort"), [&] { d.setSort(QStringLiteral("[AdiSoyadi] DESC")); }},
            {QStringLiteral("filter"), [&] { d.setFiltered(true); }},
        };
        // Each move, append, remove, sort or filter change must throw DbError while a row is being
        // edited or inserted.
        QVERIFY_THROWS_EXCEPTION(DbError, ops[op]());
        // nothing was dropped: the edit is still there and stores
        QCOMPARE(d.state(), inserting ? Dataset::State::Insert : Dataset::State::Edit);
        QCOMPARE(d[QStringLiteral("Aciklama")].asString(), QStringLiteral("YAZILDI"));
        d.post();
        // Exactly one row holds the text, so the refused operation stored nothing of its own.
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT count(*) FROM Musteriler WHERE Aciklama='YAZILDI'")).toInt(), 1);
        // An insert adds one row to the five, and an edit adds none.
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toInt(), inserting ? 6 : 5);
        // After an edit the cursor is still on the row it edited.
        if (!inserting) QCOMPARE(d.currentKey(), current);
    }

    void failedPostReturnsToBrowsing()
    {
        TestEnv env;
        addCustomers(env.db(), 3);
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        d.append();
        // A 51-character name, which post refuses here with DbError.
        d[QStringLiteral("AdiSoyadi")].setAsString(QString(51, u'A'));
        QVERIFY_THROWS_EXCEPTION(DbError, d.post());
        // the row is not kept, and the next operation is not refused because of it
        QCOMPARE(d.state(), Dataset::State::Browse);
        d.last();
        // Refused insert is not counted: still 3 rows.
        QCOMPARE(d.recordCount(), 3);
        d.edit();
        // Process-wide switch that makes the next UPDATE write fail, as the throw below shows.
        Database::setFailingWrite(QStringLiteral("UPDATE"));
        d[QStringLiteral("Aciklama")].setAsString(QStringLiteral("X"));
        QVERIFY_THROWS_EXCEPTION(DbError, d.post());
        // An empty text switches it off so later writes succeed.
        Database::setFailingWrite(QString());
        QCOMPARE(d.state(), Dataset::State::Browse);
        // A cursor move right after the failed post must be allowed.
        d.first();
    }

    void gridClickWhileEditingIsRefusedAndShown()
    {
        TestEnv env;
        addCustomers(env.db(), 20);
        QStringList shown;
        // Collects every error text Guard shows, so the count below is exact.
        Guard::setErrorDisplay([&](const QString& t) { shown << t; });
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        DataGrid grid;
        grid.resize(600, 400);
        grid.setSource(&d);
        grid.show();
        // Editing starts on row 0, where the opened view stands.
        d.edit();
        // Selecting row 5 in the grid asks the view to move while it is editing.
        grid.setCurrentIndex(grid.model()->index(5, 0));
        // Pending events are delivered so the refusal and its message happen before the checks.
        QCoreApplication::processEvents();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(d.state(), Dataset::State::Edit);
        QCOMPARE(d.currentRow(), 0);
        // The grid's selection goes back to the view's row.
        QCOMPARE(grid.currentIndex().row(), 0);
        // cancel() ends the edit.
        d.cancel();
    }

    // --- rollbacks -----------------------------------------------------------------------------

    void viewsForgetRowsWhenRolledBack()
    {
        TestEnv env;
        addCustomers(env.db(), 30);
        Dataset writer(env.db(), QStringLiteral("Musteriler"));
        Dataset reader(env.db(), QStringLiteral("Musteriler"));
        writer.open();
        reader.open();
        reader.setSort(QStringLiteral("[AdiSoyadi] DESC"));
        // Record 10 in descending name order is the reader's row to hold through the rollback.
        reader.setRecNo(10);
        const qint64 readerKey = reader.currentKey();
        // rowsReset emissions from reader are recorded, to show it reloads by itself.
        QSignalSpy resets(&reader, &RowSource::rowsReset);
        {
            // This transaction is never committed, so leaving the block rolls back the append and
            // the remove.
            Transaction t(env.db());
            writer.append();
            // In descending order this name sorts before the MÜŞTERİ names.
            writer[QStringLiteral("AdiSoyadi")].setAsString(QStringLiteral("ZZZ GEÇİCİ"));
            writer.post();
            QCOMPARE(writer.recordCount(), 31);
            reader.refresh();                    // sees the row the transaction will lose
            QCOMPARE(reader.recordCount(), 31);
            // Right after refresh the reader's current row is the new one.
            QCOMPARE(reader[QStringLiteral("AdiSoyadi")].asString(), QStringLiteral("ZZZ GEÇİCİ"));
            QVERIFY(reader.gotoKey(readerKey));
            writer.first();
            // The writer's first row is removed inside the same transaction.
            writer.remove();                     // and a row it deletes comes back
            QCOMPARE(writer.recordCount(), 30);
        }
        // nobody refreshes by hand
        QCOMPARE(writer.recordCount(), 30);
        QCOMPARE(reader.recordCount(), 30);
        QVERIFY(resets.count() > 0);
        QCOMPARE(reader.currentKey(), readerKey);    // still on its row
        QVector<qint64> walked;
        for (reader.first(); !reader.eof(); reader.next()) walked << reader.currentKey();
        // Reader's full walk must match SQL, so neither the rolled-back row nor a doubled one
        // appears.
        QCOMPARE(walked, sqlOrder(env.db(), QStringLiteral("Musteriler"), QStringLiteral("AdiSoyadi DESC, rowid DESC")));
        // Rolled-back row cannot be found.
        QVERIFY(!writer.locate(QStringLiteral("AdiSoyadi"), {QStringLiteral("ZZZ GEÇİCİ")}));
        // the number the rolled back row had is handed out again, and the view holds it once
        writer.append();
        writer[QStringLiteral("AdiSoyadi")].setAsString(QStringLiteral("KALICI"));
        writer.post();
        // 31 rows means the reused number was not counted twice.
        QCOMPARE(writer.recordCount(), 31);
    }

    void nestedRollbackDropsEverything()
    {
        TestEnv env;
        addCustomers(env.db(), 5);
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        // Set only if the outer commit throws.
        bool outerCommitRefused = false;
        {
            Transaction outer(env.db());
            d.append();
            d[QStringLiteral("AdiSoyadi")].setAsString(QStringLiteral("DIŞ"));
            // The outer transaction's own row, counted below as the sixth.
            d.post();
            {
                Transaction inner(env.db());
                // Updates every row, then leaves the block without commit.
                env.db()->exec(QStringLiteral("UPDATE Musteriler SET Aciklama='İÇ'"));
                // left without commit: the inner work fails
            }
            // the inner failure is not undone yet, and not stored either
            QCOMPARE(d.recordCount(), 6);
            try {
                // The outer commit must throw after an inner transaction ended without commit.
                outer.commit();
            } catch (const DbError&) {
                outerCommitRefused = true;
            }
        }
        QVERIFY(outerCommitRefused);
        // After the refused commit no transaction is left open.
        QVERIFY(!env.db()->inTransaction());
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toInt(), 5);
        // The inner update was rolled back as well.
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT count(*) FROM Musteriler WHERE Aciklama IS NOT NULL")).toInt(), 0);
        // The view reloads to 5 rows without a refresh.
        QCOMPARE(d.recordCount(), 5);
        // the next transaction is a fresh one
        {
            Transaction t(env.db());
            // Updates d's current row by its key through plain SQL, outside the view.
            env.db()->exec(QStringLiteral("UPDATE Musteriler SET Aciklama='SONRA' WHERE rowid=?"), {d.currentKey()});
            t.commit();
        }
        // d reads the value committed outside it without a refresh.
        QCOMPARE(d[QStringLiteral("Aciklama")].asString(), QStringLiteral("SONRA"));
    }

    // --- statements ----------------------------------------------------------------------------

    void preparedStatementInUseIsNeverTakenAway()
    {
        TestEnv env;
        addCustomers(env.db(), 10);
        Database* db = env.db();
        const QString sql = QStringLiteral("SELECT rowid FROM Musteriler ORDER BY rowid");
        // The outer run is stepped once and then held open.
        PreparedStatement outer = db->prepared(sql);
        QVERIFY(outer.step());
        const qint64 first = outer.integer(0);
        {
            // the same text again while the first run is being read
            PreparedStatement inner = db->prepared(sql);
            QVERIFY(inner.step());
            QCOMPARE(inner.integer(0), first);
        }
        // the cache fills up and makes room while the outer run is still held
        for (int i = 0; i < 450; ++i) db->scalar(QStringLiteral("SELECT %1").arg(i));
        // The cache stays at 260 entries or fewer.
        QVERIFY(db->cachedStatements() <= 260);
        QVector<qint64> rest;
        while (outer.step()) rest << outer.integer(0);
        // The held run still returns the 9 remaining rows of 10, in rowid order after the first.
        QCOMPARE(rest.size(), 9);
        QCOMPARE(rest.first(), first + 1);
    }

    void refusedQueryLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("command");
        // Each text makes Dataset::query throw DbError.
        QTest::newRow("unknown column") << "select Yok from Musteriler";
        QTest::newRow("bad where") << "select * from Musteriler WHERE AdiSoyadi LIKE 'A";
        QTest::newRow("bad order") << "select * from Musteriler ORDER BY Yok";
    }
    void refusedQueryLeavesNothingBehind()
    {
        QFETCH(QString, command);
        TestEnv env;
        QObject parent;
        bool destroyed = false;
        // A refused query with a parent must throw and leave no child under it.
        QVERIFY_THROWS_EXCEPTION(DbError, Dataset::query(env.db(), command, &parent));
        QVERIFY(parent.children().isEmpty());
        // and a view made without a parent is freed as well: none is left listening to the connection
        QVERIFY_THROWS_EXCEPTION(DbError, Dataset::query(env.db(), command));
        // A valid query becomes a child of parent, giving the one child counted below.
        Dataset* ok = Dataset::query(env.db(), QStringLiteral("select * from Musteriler"), &parent);
        connect(ok, &QObject::destroyed, [&] { destroyed = true; });
        QCOMPARE(parent.children().size(), 1);
        delete ok;
        // Deleting it runs QObject::destroyed.
        QVERIFY(destroyed);
    }

    // --- the file ------------------------------------------------------------------------------

    void layoutVersionIsCheckedOnOpen_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("words");
        // A version one above the program's, and a version of zero, must both be refused with the
        // expected words.
        QTest::newRow("newer program's file") << Schema::version() + 1 << "daha yeni bir sürümüyle";
        QTest::newRow("no version") << 0 << "bu programın veritabanı değil";
    }
    void layoutVersionIsCheckedOnOpen()
    {
        QFETCH(int, version);
        QFETCH(QString, words);
        TestEnv env;
        // The file lives in the test's own folder.
        const QString p = env.dir() + QStringLiteral("/surum.mdb");
        {
            // A new file carries the program's layout version in user_version.
            auto d = Database::createAndOpen(p);
            QCOMPARE(d->scalar(QStringLiteral("PRAGMA user_version")).toInt(), Schema::version());
            // DELETE journal mode leaves no -wal file after close, so the hash below covers the
            // whole database.
            d->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            // Overwrites the stored version. The database closes as d leaves the block.
            d->exec(QStringLiteral("PRAGMA user_version=%1").arg(version));
        }
        const QByteArray before = fileHash(p);
        try {
            // Opening must throw; reaching QFAIL means the check let the file through.
            Database::open(p);
            QFAIL("the file opened");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(words), qPrintable(e.text()));
        }
        // Refused open must not change a byte of the file.
        QCOMPARE(fileHash(p), before);
        // Refused open must not create a -wal file.
        QVERIFY(!QFile::exists(p + QStringLiteral("-wal")));
    }

    void failedBackupKeepsThePreviousOne()
    {
        TestEnv env;
        // Server-backed databases refuse backups, throw, and create no target file.
        if (env.db()->isServer()) {
            // the server's backups are the server's own: a desk refuses, says so and writes nothing
            const QString target = env.dir() + QStringLiteral("/yedek.mdb");
            QVERIFY_THROWS_EXCEPTION(DbError, env.db()->backupTo(target));
            QVERIFY(!QFile::exists(target));
            return;
        }
        addCustomers(env.db(), 3);
        const QString target = env.dir() + QStringLiteral("/yedek.mdb");
        // The first backup must succeed; its hash is kept for comparison.
        env.db()->backupTo(target);
        const QByteArray first = fileHash(target);
        // A non-empty hash means the backup file exists and can be read.
        QVERIFY(!first.isEmpty());
        // Three more rows, so the database now holds 6.
        addCustomers(env.db(), 3);
        // Process-wide switch that makes the backup's final rename fail.
        Database::setFailingBackupRename(true);
        QVERIFY_THROWS_EXCEPTION(DbError, env.db()->backupTo(target));
        Database::setFailingBackupRename(false);
        // The previous backup is untouched.
        QCOMPARE(fileHash(target), first);
        // The temporary file named by the target plus ".yedek-tmp" is not left behind.
        QVERIFY(!QFile::exists(target + QStringLiteral(".yedek-tmp")));
        // and a backup that works replaces it with the new state
        env.db()->backupTo(target);
        auto copy = Database::open(target);
        // Working backup holds all 6 rows.
        QCOMPARE(copy->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toInt(), 6);
    }
};

// Creates the application and runs every private slot. The moc include builds the meta-object that
// Q_OBJECT needs for a class declared in a .cpp file.
QTEST_MAIN(TestEngine)
#include "test_engine.moc"
