/*
 * Checks which of five inserted rows each filter text selects on a Dataset, and that filter texts
 * that cannot be used raise DbError. selects_data pairs each filter text with the expected BelgeNo
 * list, or "error". selects stores the rows, sets the filter, switches filtering on, walks the
 * dataset and compares the BelgeNo list. It then runs the same text as a query's WHERE and
 * compares the row counts.
 */
#include "Fixture.h"
#include "data/Dataset.h"
#include <QtTest>

// Filter expressions as windows write them, each checked by the rows it selects.
class TestFilterExpression : public QObject {
    Q_OBJECT
private slots:
    void selects_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("rows");     // the BelgeNo of the selected rows, or "error"
        QTest::newRow("not") << "NOT ([MusteriAdi]='ALİ')" << "2,3,4,5";
        // Read as (not HareketTipi='TAHSİLAT') and Borc>1: rows 2 and 5, while row 4 drops out
        // because its Borc is null.
        QTest::newRow("not binds tighter than and") << "not [HareketTipi] = 'TAHSİLAT' and [Borc] > 1" << "2,5";
        QTest::newRow("not over or") << "not (([MusteriNo]='1') or ([MusteriNo]='2'))" << "3,4,5";
        QTest::newRow("is null") << "[Aciklama] IS NULL" << "1";
        QTest::newRow("is not null, lower case") << "[Aciklama] is not null" << "2,3,4,5";
        QTest::newRow("= null") << "[Aciklama] = NULL" << "1";
        QTest::newRow("<> null") << "[Aciklama] <> NULL" << "2,3,4,5";
        // Row 1's null Aciklama counts as empty here, so = '' picks 1 and 3 while = NULL picks
        // only 1.
        QTest::newRow("empty text is empty") << "[Aciklama] = ''" << "1,3";
        QTest::newRow("not empty") << "[Aciklama] <> ''" << "2,4,5";
        QTest::newRow("!=") << "[MusteriAdi] != 'ALİ'" << "2,3,4,5";
        QTest::newRow("!= against money") << "[Borc]!='20'" << "1,3,5";
        QTest::newRow("field > field") << "[Borc] > [Alacak]" << "1";
        QTest::newRow("field = field") << "[Borc] = [Alacak]" << "2";
        // Rows with a null on either side drop out: row 4 has no Borc and row 5 no Alacak, leaving
        // 1 (50 <= 100) and 2 (20 <= 20).
        QTest::newRow("field <= field, empty values out") << "[Alacak] <= [Borc]" << "1,2";
        QTest::newRow("nested parentheses") << "(([HareketTipi]='TAHSİLAT') and (([Borc]>=100) or ([Alacak]>=75)))" << "1,3";
        QTest::newRow("deep parentheses") << "((([MusteriNo]='10')))" << "4";
        // Read as MusteriNo='1' or (MusteriNo='2' and Borc>100); row 2's Borc is 20, so only row 1
        // is selected.
        QTest::newRow("and before or") << "[MusteriNo]='1' or [MusteriNo]='2' and [Borc]>100" << "1";
        QTest::newRow("unquoted names and numbers") << "HareketTipi='FINDIK' and Borc=5" << "5";
        QTest::newRow("keywords in any case") << "MusteriAdi like '%ş%' AnD Borc>0" << "2";
        QTest::newRow("not like") << "[MusteriAdi] NOT LIKE 'A%'" << "3,5";
        QTest::newRow("pasted name condition") << "((MusteriAdi LIKE '%AL[iIİı]%'))" << "1";
        QTest::newRow("pasted two words") << "((MusteriAdi LIKE '%AN%') AND (MusteriAdi LIKE '%OR%'))" << "4";
        QTest::newRow("keyword inside quotes") << "[MusteriAdi] LIKE '%AND%'" << "4";
        QTest::newRow("the word NULL quoted") << "[Aciklama] = 'NULL'" << "5";
        QTest::newRow("the word AND quoted") << "[Aciklama]='and'" << "4";
        QTest::newRow("doubled quote") << "[MusteriAdi]='O''NEIL'" << "3";
        QTest::newRow("pasted word with a lone quote") << "((MusteriAdi LIKE '%O'NEIL%'))" << "error";
        // The keywords are only text inside the quotes, and no name holds both OR and NOT, so no
        // row is selected.
        QTest::newRow("pasted word that is a keyword") << "((MusteriAdi LIKE '%OR%') AND (MusteriAdi LIKE '%NOT%'))" << "";
        QTest::newRow("unknown unquoted word") << "MusteriAdi = ALİ" << "error";
        QTest::newRow("bare !") << "![Borc]=1" << "error";
        QTest::newRow("is null on a value") << "'x' IS NULL" << "error";

        // long lists of alternatives and deep nesting: within the engine's limits or refused
        QStringList alternatives, conditions;
        for (int i = 0; i < 200; ++i) {
            alternatives << QStringLiteral("[MusteriNo]='x%1'").arg(i);
            conditions << QStringLiteral("[Borc] <> %1").arg(1000 + i);
        }
        // The one alternative that can match comes after 200 that match nothing, so row 4 shows up
        // only if the whole chain is evaluated.
        QTest::newRow("two hundred alternatives") << (alternatives.join(QStringLiteral(" or ")) + QStringLiteral(" or [MusteriNo]='10'")) << "4";
        // Each <> condition holds for row 1, so the last term alone decides the result.
        QTest::newRow("two hundred conditions") << (conditions.join(QStringLiteral(" and ")) + QStringLiteral(" and [MusteriNo]='1'")) << "1";
        auto parens = [](int n, const QString& inner) { return QString(n, QLatin1Char('(')) + inner + QString(n, QLatin1Char(')')); };
        QTest::newRow("twenty parentheses") << parens(20, QStringLiteral("[MusteriNo]='10'")) << "4";
        // Twenty levels pass while thirty are refused, so the nesting limit lies between these two
        // depths.
        QTest::newRow("thirty parentheses") << parens(30, QStringLiteral("[MusteriNo]='10'")) << "error";
        // Very deep nesting, of brackets or of NOTs, must end in DbError rather than being
        // evaluated.
        QTest::newRow("a hundred thousand parentheses") << parens(100000, QStringLiteral("1=1")) << "error";
        QTest::newRow("a thousand NOTs") << (QStringLiteral("not ").repeated(1000) + QStringLiteral("1=1")) << "error";
    }
    void selects()
    {
        QFETCH(QString, filter);
        QFETCH(QString, rows);
        TestEnv env;
        // The QVariant fields take null, an empty string or a value, which is what the NULL and ''
        // cases need.
        struct R { const char* no; const char* name; QVariant borc, alacak, aciklama; const char* tip; const char* musteri; };
        const QVariant null;
        const R data[] = {
            {"1", "ALİ", 100, 50, null, "TAHSİLAT", "1"},
            {"2", "AYŞE", 20, 20, QStringLiteral("NOT"), "ÖDEME", "2"},
            {"3", "O'NEIL", 0, 75, QString(""), "TAHSİLAT", "3"},
            {"4", "ANDAÇ OR", null, 10, QStringLiteral("AND"), "FINDIK", "10"},
            {"5", "İSMAİL", 5, null, QStringLiteral("NULL"), "FINDIK", "11"},
        };
        // Money is stored in units of 10000 (100 becomes 1000000) and null stays null. The '20'
        // case still skips row 2, so the filter compares amounts as entered.
        auto units = [](const QVariant& v) { return v.isNull() ? QVariant() : QVariant(v.toLongLong() * 10000); };
        for (const R& r : data)
            env.db()->exec(QStringLiteral("INSERT INTO cariHareketleri (BelgeNo, MusteriAdi, Borc, Alacak, Aciklama, HareketTipi, MusteriNo) VALUES (?,?,?,?,?,?,?)"),
                           {QString::fromUtf8(r.no), QString::fromUtf8(r.name), units(r.borc), units(r.alacak), r.aciklama,
                            QString::fromUtf8(r.tip), QString::fromUtf8(r.musteri)});
        Dataset d(env.db(), QStringLiteral("cariHareketleri"));
        d.open();
        if (rows == QLatin1String("error")) {
            QVERIFY_THROWS_EXCEPTION(DbError, d.setFilter(filter));
            // A refused filter leaves the dataset unnarrowed, so all five rows are still counted.
            QCOMPARE(d.recordCount(), 5);
            return;
        }
        d.setFilter(filter);
        d.setFiltered(true);
        QStringList got;
        for (d.first(); !d.eof(); d.next()) got << d[QStringLiteral("BelgeNo")].asString();
        QCOMPARE(got.join(QLatin1Char(',')), rows);
        // recordCount must follow the filter as well, not just the rows that are walked.
        QCOMPARE(d.recordCount(), int(got.size()));
        // the same condition as a query's WHERE selects the same rows
        std::unique_ptr<Dataset> q(Dataset::query(env.db(), QStringLiteral("select * from cariHareketleri WHERE ") + filter + QStringLiteral(" ORDER BY no")));
        q->open();
        // Only the counts are compared, not which rows or in what order.
        QCOMPARE(q->recordCount(), int(got.size()));
    }
};

QTEST_APPLESS_MAIN(TestFilterExpression)
#include "test_filterexpression.moc"
