#include "intake/FisToplamlari.h"
#include "data/Dataset.h"
#include "platform/Regional.h"

FisToplamlariSonuc FisToplamlari(Dataset& rows)
{
    FisToplamlariSonuc r;
    r.adet = rows.recordCount();
    if (r.adet == 0) return r;
    // summed in SQL over exactly the rows of the view; empty values count as 0
    r.toplamMiktar = rows.sum(QStringLiteral("FindikMiktari"));
    r.agirlikliToplam = rows.sumOfProducts(QStringLiteral("FindikMiktari"), QStringLiteral("RANDIMAN"));
    // the yield is a ratio: the one place the quantity is taken as a double
    r.genelRandiman = r.toplamMiktar > Money() ? r.agirlikliToplam / r.toplamMiktar.toDouble() : 0.0;
    return r;
}

TutarToplamlari FisTutarToplamlari(Dataset& rows)
{
    TutarToplamlari t;
    if (rows.recordCount() == 0) return t;
    t.odenmeyen = rows.sum(QStringLiteral("Tutar"), QStringLiteral("[ParaAlindi]=0"));
    t.odenen = rows.sum(QStringLiteral("Tutar"), QStringLiteral("[ParaAlindi]=1"));
    return t;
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
