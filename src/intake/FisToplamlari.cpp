#include "intake/FisToplamlari.h"
#include "data/Dataset.h"
#include "platform/Regional.h"

FisToplamlariSonuc FisToplamlari(Dataset& rows)
{
    FisToplamlariSonuc r;
    r.adet = rows.recordCount();
    if (r.adet == 0) return r;
    // summed in SQL over exactly the rows of the view; empty values count as 0
    r.toplamMiktar = rows.sum(QStringLiteral("FindikMiktari")).toDouble();
    r.agirlikliToplam = rows.sumOfProducts(QStringLiteral("FindikMiktari"), QStringLiteral("RANDIMAN"));
    r.genelRandiman = r.toplamMiktar > 0 ? r.agirlikliToplam / r.toplamMiktar : 0.0;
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

QString MiktarSayisi(double toplamMiktar)
{
    return Regional::fixed(toplamMiktar < 1000 ? toplamMiktar : toplamMiktar / 1000.0, 2);
}

QString MiktarBirimi(double toplamMiktar)
{
    return toplamMiktar < 1000 ? QStringLiteral(" kg") : QStringLiteral(" ton");
}

QString MiktarMetni(double toplamMiktar) { return MiktarSayisi(toplamMiktar) + MiktarBirimi(toplamMiktar); }

QString RandimanMetni(double genelRandiman) { return Regional::fixed(genelRandiman, 2) + QStringLiteral(" %"); }

QString TutarMetni(Money tutar) { return tutar.text(); }

QString GunAraligiKosulu(const QDate& ilk, const QDate& son)
{
    return QStringLiteral("([VerilisTarihi]>= #") + Regional::dateText(ilk) + QStringLiteral(" 00:00:00#) and ") +
           QStringLiteral("([VerilisTarihi]<= #") + Regional::dateText(son) + QStringLiteral(" 23:59:59#)");
}
