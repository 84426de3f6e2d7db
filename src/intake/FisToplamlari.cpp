#include "intake/FisToplamlari.h"
#include "data/Dataset.h"
#include "data/FilterExpression.h"
#include "data/Schema.h"
#include "platform/Regional.h"

namespace {

using Agg = Dataset::Agg;

FisToplamlariSonuc fromAnswers(qint64 adet, Money miktar, double agirlikli)
{
    FisToplamlariSonuc r;
    r.adet = int(adet);
    if (r.adet == 0) return r;
    r.toplamMiktar = miktar;
    r.agirlikliToplam = agirlikli;
    // the yield is a ratio: the one place the quantity is taken as a double
    r.genelRandiman = r.toplamMiktar > Money() ? r.agirlikliToplam / r.toplamMiktar.toDouble() : 0.0;
    return r;
}

const QVector<Dataset::AggSpec>& fisSpecs()
{
    // summed in SQL over exactly the rows of the view; empty values count as 0
    static const QVector<Dataset::AggSpec> s = {
        {Agg::Count, QString(), QString(), QString()},
        {Agg::Sum, QStringLiteral("FindikMiktari"), QString(), QString()},
        {Agg::SumOfProducts, QStringLiteral("FindikMiktari"), QString(), QStringLiteral("RANDIMAN")},
    };
    return s;
}

} // namespace

FisToplamlariSonuc FisToplamlari(Dataset& rows)
{
    if (!rows.isOpen()) return {};
    const QVariantList v = rows.aggregates(fisSpecs());
    return fromAnswers(v[0].toLongLong(), v[1].value<Money>(), v[2].toDouble());
}

FisToplamlariSonuc GunFisToplamlari(Database* db, const QDate& ilk, const QDate& son)
{
    // the statement a view of the receipts narrowed to the days would run for FisToplamlari: the
    // same condition, sums and product, so both give the same figures
    const TableInfo& t = *Schema::table(QStringLiteral("uretim_hizmet"));
    const bool server = db->isServer();
    // the day box asks after every save: the condition is compiled once a day, the statement
    // text stays the same (the database keeps it prepared)
    struct Asked { QDate ilk, son; bool server = false; QString sql; QVariantList params; };
    static Asked last;
    if (last.sql.isEmpty() || last.ilk != ilk || last.son != son || last.server != server) {
        const CompiledFilter f = FilterExpression::compile(t, GunAraligiKosulu(ilk, son), server);
        const ColumnInfo& miktar = *t.column(QStringLiteral("FindikMiktari"));
        const ColumnInfo& randiman = *t.column(QStringLiteral("RANDIMAN"));
        // kg × yield as the views sum it: in double precision on either engine
        const QString product = FilterExpression::columnDoubleSql(miktar, server) + QLatin1Char('*') + FilterExpression::columnDoubleSql(randiman, server);
        last = {ilk, son, server,
                QStringLiteral("SELECT count(*),coalesce(sum(\"%1\"),0),%2 FROM \"%3\" WHERE %4")
                    .arg(miktar.name, (server ? QStringLiteral("coalesce(sum(%1),0)") : QStringLiteral("total(%1)")).arg(product), t.name, f.sql),
                f.params};
    }
    PreparedStatement st = db->prepared(last.sql);
    st.bindAll(last.params);
    qint64 adet = 0, units = 0;
    double agirlikli = 0;
    if (st.step()) {
        adet = st.value(0).toLongLong();
        units = st.value(1).toLongLong();
        agirlikli = st.value(2).toDouble();
    }
    st.reset();
    return fromAnswers(adet, Money::fromUnits(units), agirlikli);
}

FisToplamlariSonuc FisEkle(const FisToplamlariSonuc& t, Money miktar, Money randiman)
{
    const double kg = double(miktar.units()) / Money::kScale, yield = double(randiman.units()) / Money::kScale;
    return fromAnswers(qint64(t.adet) + 1, t.toplamMiktar + miktar, t.agirlikliToplam + kg * yield);
}

TutarToplamlari FisTutarToplamlari(Dataset& rows)
{
    TutarToplamlari t;
    if (rows.recordCount() == 0) return t;
    const QVariantList v = rows.aggregates({{Agg::Sum, QStringLiteral("Tutar"), QStringLiteral("[ParaAlindi]=0"), QString()},
                                            {Agg::Sum, QStringLiteral("Tutar"), QStringLiteral("[ParaAlindi]=1"), QString()}});
    t.odenmeyen = v[0].value<Money>();
    t.odenen = v[1].value<Money>();
    return t;
}

FisToplamlariTumu FisTumToplamlar(Dataset& rows)
{
    FisToplamlariTumu all;
    if (!rows.isOpen()) return all;
    QVector<Dataset::AggSpec> specs = fisSpecs();
    specs << Dataset::AggSpec{Agg::Sum, QStringLiteral("Tutar"), QStringLiteral("[ParaAlindi]=0"), QString()}
          << Dataset::AggSpec{Agg::Sum, QStringLiteral("Tutar"), QStringLiteral("[ParaAlindi]=1"), QString()};
    const QVariantList v = rows.aggregates(specs);
    all.fis = fromAnswers(v[0].toLongLong(), v[1].value<Money>(), v[2].toDouble());
    if (all.fis.adet > 0) {
        all.tutar.odenmeyen = v[3].value<Money>();
        all.tutar.odenen = v[4].value<Money>();
    }
    return all;
}

static bool inKilograms(Money toplamMiktar) { return toplamMiktar < Money::fromWhole(1000); }

QString MiktarSayisi(Money toplamMiktar)
{
    if (inKilograms(toplamMiktar)) return toplamMiktar.fixedText(2);
    // hundredths of a ton straight from the ten-thousandths of a kilogram, rounded once
    const qint64 u = toplamMiktar.units();
    constexpr qint64 per = 100000;
    const qint64 hundredths = u / per + (u % per >= per / 2 ? 1 : 0);   // u is positive here
    return Money::fromUnits(hundredths * 100).fixedText(2);
}

QString MiktarBirimi(Money toplamMiktar)
{
    return inKilograms(toplamMiktar) ? QStringLiteral(" kg") : QStringLiteral(" ton");
}

QString MiktarMetni(Money toplamMiktar) { return MiktarSayisi(toplamMiktar) + MiktarBirimi(toplamMiktar); }

QString RandimanMetni(double genelRandiman) { return Regional::fixed(genelRandiman, 2) + QStringLiteral(" %"); }

QString TutarMetni(Money tutar) { return tutar.text(); }

QString GunAraligiKosulu(const QDate& ilk, const QDate& son)
{
    return QStringLiteral("([VerilisTarihi]>= #") + Regional::dateText(ilk) + QStringLiteral(" 00:00:00#) and ") +
           QStringLiteral("([VerilisTarihi]<= #") + Regional::dateText(son) + QStringLiteral(" 23:59:59#)");
}
