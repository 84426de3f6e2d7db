// Several aggregates in one statement, counts shared between views, name patterns matched per
// distinct indexed value, and the layout upgrade that adds missing indexes.
#include "Fixture.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/FilterExpression.h"
#include "data/Schema.h"
#include <QtTest>
#include <set>

namespace {

using Agg = Dataset::Agg;

// Gives MusteriAdi and SiparisNotu the same value so the pattern test can compare the indexed
// column with the unindexed one. Teslimat is always 0, and the amounts are passed as raw units.
void addReceipt(Database* db, const QVariant& name, qint64 kgUnits, qint64 tutarUnits, int paid, int hazir, const QVariant& randimanUnits)
{
    db->exec(QStringLiteral("INSERT INTO uretim_hizmet (MusteriAdi, SiparisNotu, FindikMiktari, Tutar, ParaAlindi, Hazir, Teslimat, RANDIMAN) "
                            "VALUES (?,?,?,?,?,?,0,?)"),
             {name, name, kgUnits, tutarUnits, paid, hazir, randimanUnits});
}

// Collects the row keys into a set, so views that list the same rows in a different order compare
// equal.
std::set<qint64> keysOf(Dataset& d)
{
    std::set<qint64> k;
    for (d.first(); !d.eof(); d.next()) k.insert(d.currentKey());
    return k;
}

// Lists only the indexes the schema made, leaving out SQLite's own automatic ones. They are sorted
// by name so two lists can be compared directly.
QStringList indexNames(Database* db)
{
    QStringList out;
    Statement st(db->handle(), QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    while (st.step()) out << st.text(0);
    return out;
}

} // namespace

// Each slot builds its own TestEnv, so rows added in one test never reach another.
class TestAggregates : public QObject {
    Q_OBJECT
private slots:
    void severalAnswersEqualOneByOne()
    {
        TestEnv env;
        Database* db = env.db();
        // HAZIR has Hazir=1, so the view below leaves it out. AYŞE has no RANDIMAN, which makes
        // the RANDIMAN count 2 rather than 3.
        addReceipt(db, QStringLiteral("ALİ"), 1000000, 25000, 0, 0, qint64(500000));
        addReceipt(db, QStringLiteral("VELİ"), 2500000, 40000, 1, 0, qint64(520000));
        addReceipt(db, QStringLiteral("AYŞE"), 700000, 10000, 1, 0, QVariant());
        addReceipt(db, QStringLiteral("HAZIR"), 9990000, 99990000, 0, 1, qint64(600000));
        std::unique_ptr<Dataset> d(Dataset::query(db, QStringLiteral("select * from uretim_hizmet WHERE Hazir=0")));
        d->open();
        // a row added through the view belongs to it for every answer
        d->append();
        d->fieldByName(QStringLiteral("MusteriAdi")).setAsString(QStringLiteral("YENİ"));
        d->fieldByName(QStringLiteral("Tutar")).setAsMoney(Money::fromUnits(30000));
        d->fieldByName(QStringLiteral("ParaAlindi")).setAsInteger(0);
        d->fieldByName(QStringLiteral("Hazir")).setAsInteger(0);
        d->post();

        // The third entry of a spec is a filter condition; the fourth is the second field of a
        // product. The last spec's condition matches no row.
        const QVector<Dataset::AggSpec> specs = {
            {Agg::Count, QString(), QString(), QString()},
            {Agg::Sum, QStringLiteral("FindikMiktari"), QString(), QString()},
            {Agg::SumOfProducts, QStringLiteral("FindikMiktari"), QString(), QStringLiteral("RANDIMAN")},
            {Agg::Sum, QStringLiteral("Tutar"), QStringLiteral("[ParaAlindi]=0"), QString()},
            {Agg::Sum, QStringLiteral("Tutar"), QStringLiteral("[ParaAlindi]=1"), QString()},
            {Agg::Count, QStringLiteral("RANDIMAN"), QString(), QString()},
            {Agg::Count, QString(), QStringLiteral("[ParaAlindi]=1"), QString()},
            {Agg::Max, QStringLiteral("Tutar"), QStringLiteral("[ParaAlindi]=0"), QString()},
            {Agg::Min, QStringLiteral("Tutar"), QStringLiteral("[ParaAlindi]=5"), QString()},
        };
        const QVariantList all = d->aggregates(specs);
        QCOMPARE(all.size(), specs.size());
        // Counts ALİ, VELİ, AYŞE and the appended YENİ: 4.
        QCOMPARE(all[0].toLongLong(), qint64(4));
        // 1000000 + 2500000 + 700000 = 4200000. YENİ has no amount, so it adds nothing.
        QCOMPARE(all[1].value<Money>().units(), qint64(4200000));
        // Unpaid rows: ALİ 25000 + YENİ 30000 = 55000. Paid rows: VELİ 40000 + AYŞE 10000 = 50000.
        QCOMPARE(all[3].value<Money>().units(), qint64(55000));
        QCOMPARE(all[4].value<Money>().units(), qint64(50000));
        QCOMPARE(all[5].toLongLong(), qint64(2));
        QCOMPARE(all[6].toLongLong(), qint64(2));
        // The largest unpaid Tutar is the appended row's 30000. No row has ParaAlindi=5, so the
        // minimum over it is null, not zero.
        QCOMPARE(all[7].value<Money>().units(), qint64(30000));
        QVERIFY(all[8].isNull());
        for (int i = 0; i < specs.size(); ++i) {
            const auto& s = specs[i];
            // Each answer is recomputed with the single-aggregate call. The product sum has a call
            // of its own.
            const QVariant one = s.fn == Agg::SumOfProducts ? QVariant(d->sumOfProducts(s.field, s.field2, s.condition))
                                                            : d->aggregate(s.fn, s.field, s.condition);
            // Money answers are compared by their units; all other answers are compared as
            // QVariants.
            if (all[i].canConvert<Money>() && one.canConvert<Money>() && all[i].userType() == qMetaTypeId<Money>())
                QCOMPARE(all[i].value<Money>().units(), one.value<Money>().units());
            else
                QCOMPARE(all[i], one);
        }
        QCOMPARE(d->recordCount(), 4);
    }

    // A count remembered for one view serves another over the same rows only until the file changes.
    void rememberedCountGoesStaleOnWrite()
    {
        TestEnv env;
        Database* db = env.db();
        // All 1500 inserts go in one transaction. View a is opened before the commit, and its own
        // connection already sees the rows.
        Transaction tx(db);
        for (int i = 0; i < 1500; ++i) addReceipt(db, QStringLiteral("AD %1").arg(i), 1000, 1000, i % 2, 0, qint64(0));
        const QString sql = QStringLiteral("select * from uretim_hizmet WHERE Hazir=0 order by MusteriAdi");
        std::unique_ptr<Dataset> a(Dataset::query(db, sql));
        a->open();
        tx.commit();
        QCOMPARE(a->aggregate(Agg::Count).toLongLong(), qint64(1500));
        // Ten rows leave the view. b runs the same SQL, so it would show 1500 if a's remembered
        // count were reused after the write.
        db->exec(QStringLiteral("UPDATE uretim_hizmet SET Hazir=1 WHERE rowid <= 10"));
        std::unique_ptr<Dataset> b(Dataset::query(db, sql));
        b->open();
        QCOMPARE(b->recordCount(), 1490);
        QCOMPARE(b->aggregate(Agg::Count).toLongLong(), qint64(1490));

        // and a change made by another connection to the same file
        std::unique_ptr<Database> other = Database::open(db->path());
        // c is opened before the other connection writes, so it still sees 1490. e is opened
        // after, and sees the 10 further rows gone.
        std::unique_ptr<Dataset> c(Dataset::query(db, sql));
        c->open();
        QCOMPARE(c->recordCount(), 1490);
        other->exec(QStringLiteral("UPDATE uretim_hizmet SET Hazir=1 WHERE rowid <= 20"));
        std::unique_ptr<Dataset> e(Dataset::query(db, sql));
        e->open();
        QCOMPARE(e->recordCount(), 1480);
    }

    // A pattern on an indexed text column selects exactly the rows tr_like on every row selects:
    // SiparisNotu holds the same values and has no index.
    void patternOnIndexedColumnSelectsTheSameRows_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("contains") << "%ali%";
        QTest::newRow("dotted i") << "%İ%";
        QTest::newRow("dotless ı") << "%ı%";
        QTest::newRow("upper I") << "%I%";
        QTest::newRow("start") << "ş%";
        QTest::newRow("one char") << "_Lİ";
        QTest::newRow("class") << "[a-ç]%";
        QTest::newRow("negated class") << "[!A]%";
        QTest::newRow("whole") << "ALİ ÇAKIR";
        QTest::newRow("everything") << "%";
        QTest::newRow("nothing") << "%XYZ%";
        QTest::newRow("empty") << "";
    }
    void patternOnIndexedColumnSelectsTheSameRows()
    {
        QFETCH(QString, pattern);
        TestEnv env;
        Database* db = env.db();
        // Covers dotted and dotless i in both cases, other Turkish letters, an empty string and a
        // NULL.
        const QVariantList names = {QStringLiteral("ALİ ÇAKIR"), QStringLiteral("ali çakır"), QStringLiteral("Ali Çakir"),
                                    QStringLiteral("ALI CAKIR"), QStringLiteral("ALİ"), QStringLiteral("ali"), QStringLiteral("ALI"),
                                    QStringLiteral("şükrü"), QStringLiteral("ŞÜKRÜ"), QStringLiteral("ayşe"), QStringLiteral("BALİ"),
                                    QString(""), QVariant(), QStringLiteral("ılık"), QStringLiteral("İLİK"), QStringLiteral("ÇİLE")};
        {
            Transaction tx(db);
            // Each name is added three times. The third copy has Hazir=1, so both queries must
            // drop it.
            for (int r = 0; r < 3; ++r)
                for (const QVariant& n : names) addReceipt(db, n, 1000, 1000, 0, r == 2 ? 1 : 0, qint64(0));
            tx.commit();
        }

        // The pattern is pasted between quotes as it stands. None of the rows holds an apostrophe.
        const QString where = QStringLiteral(" LIKE ") + QLatin1Char('\'') + pattern + QLatin1Char('\'');
        std::unique_ptr<Dataset> indexed(Dataset::query(db, QStringLiteral("select * from uretim_hizmet WHERE Hazir=0 and MusteriAdi") + where +
                                                                QStringLiteral(" ORDER BY MusteriAdi ASC")));
        std::unique_ptr<Dataset> plain(Dataset::query(db, QStringLiteral("select * from uretim_hizmet WHERE Hazir=0 and SiparisNotu") + where));
        indexed->open();
        plain->open();
        QCOMPARE(keysOf(*indexed), keysOf(*plain));
        QCOMPARE(indexed->recordCount(), plain->recordCount());
        // the same as a filter on a table view
        Dataset t(db, QStringLiteral("uretim_hizmet"));
        t.open();
        t.setFilter(QStringLiteral("[MusteriAdi]") + where);
        t.setFiltered(true);
        Dataset u(db, QStringLiteral("uretim_hizmet"));
        u.open();
        u.setFilter(QStringLiteral("[SiparisNotu]") + where);
        u.setFiltered(true);
        QCOMPARE(keysOf(t), keysOf(u));
        // NOT LIKE keeps its own form (a NULL name is in neither answer)
        t.setFilter(QStringLiteral("[MusteriAdi] NOT") + where);
        u.setFilter(QStringLiteral("[SiparisNotu] NOT") + where);
        QCOMPARE(keysOf(t), keysOf(u));
    }

    void patternOnIndexedColumnGoesThroughTheIndex()
    {
        const TableInfo& t = *Schema::table(QStringLiteral("uretim_hizmet"));
        // The compiled SQL shows the indexed form by its GROUP BY. The unindexed column and NOT
        // LIKE keep the plain form.
        QVERIFY(FilterExpression::compile(t, QStringLiteral("[MusteriAdi] LIKE '%A%'")).sql.contains(QStringLiteral("GROUP BY")));
        QVERIFY(!FilterExpression::compile(t, QStringLiteral("[SiparisNotu] LIKE '%A%'")).sql.contains(QStringLiteral("GROUP BY")));
        QVERIFY(!FilterExpression::compile(t, QStringLiteral("[MusteriAdi] NOT LIKE '%A%'")).sql.contains(QStringLiteral("GROUP BY")));
    }

    // A file made with the first layout is upgraded on open: the missing indexes are added, the
    // version raised, nothing else changes.
    void olderFileGetsTheMissingIndexes()
    {
        TestEnv env;
        const QString p = env.dir() + QStringLiteral("/eski.mdb");
        QStringList expected;
        {
            auto d = Database::createAndOpen(p);
            // Taken from a freshly made file, this is the full current set of indexes the upgrade
            // must restore.
            expected = indexNames(d.get());
            QVERIFY(expected.contains(QStringLiteral("ix_uretim_hizmet_Teslimat_Hazir_VerilisTarihi_ParaAlindi_FindikMiktari_RANDIMAN_Tutar")));
            // Tutar is 10*i for i from 0 to 29, so the sum is 10 × 435 = 4350.
            for (int i = 0; i < 30; ++i) addReceipt(d.get(), QStringLiteral("AD %1").arg(i), 1000 * i, 10 * i, i % 2, 0, qint64(500000));
            d->exec(QStringLiteral("DROP INDEX \"ix_uretim_hizmet_Teslimat_Hazir_VerilisTarihi_ParaAlindi_FindikMiktari_RANDIMAN_Tutar\""));
            // Dropping the index and setting the version to 1 make the file look like one in the
            // first layout, so the next open upgrades it.
            d->exec(QStringLiteral("PRAGMA user_version=1"));
        }
        QByteArray before;
        {
            auto d = Database::open(p);
            // After the upgrade the version equals the schema's, the index list matches the fresh
            // file, and the rows and their sum are intact.
            QCOMPARE(d->scalar(QStringLiteral("PRAGMA user_version")).toInt(), Schema::version());
            QCOMPARE(indexNames(d.get()), expected);
            QCOMPARE(d->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet")).toInt(), 30);
            QCOMPARE(d->scalar(QStringLiteral("SELECT sum(Tutar) FROM uretim_hizmet")).toLongLong(), qint64(4350));
            // The table definitions are kept, so the third open can show that no table was
            // changed.
            before = d->scalar(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master WHERE type='table'")).toByteArray();
        }
        // opened again: nothing more to do
        auto d = Database::open(p);
        QCOMPARE(indexNames(d.get()), expected);
        // A second upgrade would show up here as a changed table definition.
        QCOMPARE(d->scalar(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master WHERE type='table'")).toByteArray(), before);
    }
};

// Runs every private slot in turn; a slot ending in _data feeds its test one row at a time.
QTEST_MAIN(TestAggregates)
#include "test_aggregates.moc"
