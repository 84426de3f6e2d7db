#pragma once
#include <QDate>
#include <QString>
#include "platform/Money.h"

class Database;
class Dataset;

// Receipt totals over the rows a view holds: count, quantity and quantity-weighted yield.
struct FisToplamlariSonuc {
    int adet = 0;                 // number of rows
    Money toplamMiktar;           // kg, exact
    double agirlikliToplam = 0;   // sum of kg × yield
    double genelRandiman = 0;     // percent, 0 when there is no quantity
};

struct TutarToplamlari {
    Money odenmeyen;              // ParaAlindi = 0
    Money odenen;                 // ParaAlindi = 1
};

FisToplamlariSonuc FisToplamlari(Dataset& rows);
// The same totals over every stored receipt given between the two days (both whole), asked of
// the database in one statement: no shared view is narrowed or fixed again for it.
FisToplamlariSonuc GunFisToplamlari(Database* db, const QDate& ilk, const QDate& son);
// The same totals with one more receipt of `miktar` kg at `randiman`, reckoned as the
// statement does for each row.
FisToplamlariSonuc FisEkle(const FisToplamlariSonuc& t, Money miktar, Money randiman);
TutarToplamlari FisTutarToplamlari(Dataset& rows);

// Both in one pass over the rows.
struct FisToplamlariTumu {
    FisToplamlariSonuc fis;
    TutarToplamlari tutar;
};
FisToplamlariTumu FisTumToplamlar(Dataset& rows);

// "523,00" + " kg", or total ÷ 1000 + " ton" from 1000 kg on.
QString MiktarSayisi(Money toplamMiktar);
QString MiktarBirimi(Money toplamMiktar);
QString MiktarMetni(Money toplamMiktar);      // number and unit together
QString RandimanMetni(double genelRandiman);  // "51,20 %"
QString TutarMetni(Money tutar);              // "1.234,50"

// "([VerilisTarihi]>= #d1 00:00:00#) and ([VerilisTarihi]<= #d2 23:59:59#)"
QString GunAraligiKosulu(const QDate& ilk, const QDate& son);
