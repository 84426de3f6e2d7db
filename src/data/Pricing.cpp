/*
 * Prices hazelnut purchases in fixed-point Money, keeps the daily prices, and checks identity
 * numbers. compute builds a Breakdown from a price in force, quantity and yield, rounding each
 * amount to whole kuruş; fromNet works back from a typed net, and forAmount chooses between the
 * two. receiptLines and fromLines turn a Breakdown into receipt lines and back, and storedLines
 * reads those lines from the database. PriceBook finds the price in force at a moment, with its
 * deductions in their saved order, and save writes a price and its deductions in one transaction.
 */
#include "data/Pricing.h"
#include "data/Database.h"
#include "platform/Errors.h"

namespace Pricing {

namespace {

using Wide = __int128;

// n / d, half away from zero; d > 0
Wide divRound(Wide n, Wide d)
{
    // Rounds half away from zero on both signs: 250/100 gives 3 and -250/100 gives -3.
    return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
}

Money fromWide(Wide units)
{
    // An out-of-range value becomes one past the limit on its own side before checkedRange, so the
    // range check sees it instead of a truncated qint64.
    if (units > Wide(Money::kMaxUnits) || units < -Wide(Money::kMaxUnits))
        return Money::fromUnits(units > 0 ? Money::kMaxUnits + 1 : -Money::kMaxUnits - 1).checkedRange();
    return Money::fromUnits(qint64(units));
}

// price + (yield - 50) x step in hundred-millionths
Wide unitPrice8(const DayPrice& p, Money yield)
{
    // Price units (1e-4 lira) times kScale give 1e-8; the yield difference in 1e-4 points times
    // the step in 1e-4 lira also gives 1e-8, so both terms add directly.
    return Wide(p.price.units()) * Money::kScale + (Wide(yield.units()) - kBaseYield * Money::kScale) * p.step.units();
}

// Money is stored as its raw unit count after the range check.
QVariant stored(Money m) { return QVariant(qint64(m.checkedRange().units())); }
QVariant stored(const QDateTime& dt) { return StoredMoment::text(dt); }
QDateTime storedMoment(const QString& text) { return StoredMoment::parse(text); }

} // namespace

Money Breakdown::totalDeducted() const
{
    Money t;
    for (Money d : deducted) t += d;
    return t;
}

QString hazelnutLineName() { return QStringLiteral("FINDIK"); }

// A kuruş is 100 units: 123456 (12.3456 lira) becomes 1235 kuruş, which is 123500.
Money toKurus(Money m) { return Money::fromUnits(qint64(divRound(m.units(), 100) * 100)); }

// The price divided by the base yield, rounded to whole kuruş.
Money defaultStep(Money price) { return fromWide(divRound(Wide(price.units()), kBaseYield * 100) * 100); }

// Rounded to the unit (1e-4 lira), not to kuruş.
Money unitPrice(const DayPrice& p, Money yield) { return fromWide(divRound(unitPrice8(p, yield), Money::kScale)); }

Money percentOf(Money amount, Money rate)
{
    // ten-thousandths of a lira times ten-thousandths of a per cent: 1e-10 lira; a kuruş is 1e8 of them
    return fromWide(divRound(Wide(amount.units()) * rate.units(), Wide(100000000)) * 100);
}

// Gross uses the unrounded 1e-8 unit price, so it can differ slightly from quantity times the
// shown unit price.
Breakdown compute(const DayPrice& p, Money quantity, Money yield)
{
    Breakdown b;
    b.quantity = quantity;
    b.yield = yield;
    b.unitPrice = unitPrice(p, yield);
    // kg (1e-4) x unit price (1e-8) = 1e-12 lira; a kuruş is 1e10 of them
    b.gross = fromWide(divRound(Wide(quantity.units()) * unitPrice8(p, yield), Wide(10000000000LL)) * 100);
    b.deductions = p.deductions;
    b.net = b.gross;
    // Each cut is a share of the gross, not of what remains after earlier cuts.
    for (const Deduction& d : p.deductions) {
        const Money cut = percentOf(b.gross, d.rate);
        b.deducted << cut;
        b.net = (b.net - cut).checkedRange();
    }
    return b;
}

Breakdown fromNet(const DayPrice& p, Money quantity, Money yield, Money net)
{
    Breakdown b;
    b.quantity = quantity;
    b.yield = yield;
    b.deductions = p.deductions;
    b.net = net;
    b.typed = true;
    // Sum of all rates, in Money units of a per cent; whole is 100% in the same units.
    Wide rates = 0;
    for (const Deduction& d : p.deductions) rates += d.rate.units();
    const Wide whole = Wide(100) * Money::kScale;
    auto cuts = [&](Money gross) {
        QVector<Money> v;
        for (const Deduction& d : p.deductions) v << percentOf(gross, d.rate);
        return v;
    };
    auto sum = [](const QVector<Money>& v) {
        Money t;
        for (Money m : v) t += m;
        return t;
    };
    // With 10% in total, a net of 900 gives a guess of 900 x 100 / 90 = 1000, whose cut of 100
    // leaves 900 exactly.
    Money guess = net;
    // Without rates, or with rates of 100% or more, the net itself is the first guess.
    if (rates > 0 && rates < whole) guess = toKurus(fromWide(divRound(Wide(net.units()) * whole, whole - rates)));
    // the gross whose own deductions leave exactly the typed net; the rounding of the deductions
    // can skip a net, and then the guess's deductions are kept and the gross made to fit
    b.deducted = cuts(guess);
    b.gross = net + sum(b.deducted);
    // Tries the guess, then one, two and three kuruş above and below it, alternating.
    for (int k = 0; k <= 6; ++k) {
        const Money g = guess + Money::fromUnits((k % 2 ? 1 : -1) * ((k + 1) / 2) * 100);
        const QVector<Money> c = cuts(g);
        if (g - sum(c) == net) {
            b.gross = g;
            b.deducted = c;
            break;
        }
    }
    // Only a range check; its result is not kept.
    b.gross.checkedRange();
    // Unit price is gross divided by quantity to 1e-4 lira; a zero quantity gives a zero price
    // instead of dividing by zero.
    b.unitPrice = quantity.isZero() ? Money() : fromWide(divRound(Wide(b.gross.units()) * Money::kScale, quantity.units()));
    return b;
}

// A typed amount equal to the computed net keeps the computed breakdown, which is not marked
// typed.
Breakdown forAmount(const DayPrice& p, Money quantity, Money yield, Money amount)
{
    Breakdown b = compute(p, quantity, yield);
    if (b.net == amount) return b;
    return fromNet(p, quantity, yield, amount);
}

QVector<Ledger::ReceiptLine> receiptLines(const Breakdown& b)
{
    QVector<Ledger::ReceiptLine> lines;
    // The first line carries the hazelnut total; each deduction line puts its rate in the quantity
    // column, the gross in the price column and its cut, negated, as the amount.
    lines.push_back({hazelnutLineName(), b.quantity, b.unitPrice, b.gross});
    for (int i = 0; i < b.deductions.size(); ++i)
        lines.push_back({b.deductions[i].name, b.deductions[i].rate, b.gross, -b.deducted.value(i)});
    return lines;
}

std::optional<Breakdown> fromLines(const QVector<Ledger::ReceiptLine>& lines)
{
    Breakdown b;
    bool found = false;
    for (const Ledger::ReceiptLine& l : lines) {
        // Lines without an amount, such as stored lines whose amount is null, take no part.
        if (!l.hasAmount) continue;
        // Only the first line with the hazelnut name is the head; a later one is read as a
        // deduction.
        if (!found && l.name == hazelnutLineName()) {
            found = true;
            b.quantity = l.quantity;
            b.unitPrice = l.price;
            b.gross = l.amount;
            continue;
        }
        b.deductions << Deduction{l.name, l.quantity};
        b.deducted << -l.amount;
    }
    // Without a hazelnut line the lines are no breakdown.
    if (!found) return std::nullopt;
    // Net is derived from the lines, not read from them.
    b.net = b.gross - b.totalDeducted();
    return b;
}

QVector<Ledger::ReceiptLine> storedLines(Database* db, qint64 receiptNo)
{
    QVector<Ledger::ReceiptLine> lines;
    PreparedStatement st = db->prepared(QStringLiteral(
        "SELECT \"IslemAdi\",ifnull(\"miktar\",0),ifnull(\"fiyat\",0),\"tutar\" FROM \"uretim_hizmette_islemler\" "
        "WHERE \"HizmetNo\"=? ORDER BY \"ID\""));
    st.bind(1, receiptNo);
    while (st.step()) {
        Ledger::ReceiptLine l;
        l.name = st.text(0);
        l.quantity = Money::fromUnits(st.integer(1));
        l.price = Money::fromUnits(st.integer(2));
        // A null quantity or price reads as zero, while a null amount is kept apart through
        // hasAmount.
        l.hasAmount = !st.isNull(3);
        l.amount = Money::fromUnits(l.hasAmount ? st.integer(3) : 0);
        lines << l;
    }
    st.reset();
    return lines;
}

// The usual deduction names, each with a zero rate to be filled in.
QVector<Deduction> usualDeductions()
{
    return {{QStringLiteral("Gelir Vergisi Stopajı"), Money()},
            {QStringLiteral("Bağ-Kur Kesintisi"), Money()},
            {QStringLiteral("Borsa Tescil Ücreti"), Money()}};
}

// Deductions come in their saved order, and a missing rate reads as zero.
DayPrice PriceBook::read(qint64 id, const QDateTime& from, Money price, Money step) const
{
    DayPrice p;
    p.id = id;
    p.from = from;
    p.price = price;
    p.step = step;
    PreparedStatement st = m_db->prepared(QStringLiteral(
        "SELECT \"KesintiAdi\",ifnull(\"Oran\",0) FROM \"GunlukFiyatKesinti\" WHERE \"FiyatNo\"=? ORDER BY \"Sira\""));
    st.bind(1, id);
    while (st.step()) p.deductions << Deduction{st.text(0), Money::fromUnits(st.integer(1))};
    st.reset();
    return p;
}

std::optional<DayPrice> PriceBook::inForceAt(const QDateTime& at) const
{
    qint64 id = 0;
    QDateTime from;
    Money price, step;
    {
        // The latest price starting at or before the moment; of two starting together, the higher
        // number wins.
        PreparedStatement st = m_db->prepared(QStringLiteral(
            "SELECT \"FiyatNo\",\"GecerliTarih\",ifnull(\"Fiyat\",0),ifnull(\"PuanFarki\",0) FROM \"GunlukFiyat\" "
            "WHERE \"GecerliTarih\"<=? ORDER BY \"GecerliTarih\" DESC, \"FiyatNo\" DESC LIMIT 1"));
        st.bind(1, stored(at));
        if (!st.step()) {
            st.reset();
            return std::nullopt;
        }
        id = st.integer(0);
        from = storedMoment(st.text(1));
        price = Money::fromUnits(st.integer(2));
        step = Money::fromUnits(st.integer(3));
        st.reset();
    }
    return read(id, from, price, step);
}

// An invalid moment when no later price exists.
QDateTime PriceBook::nextChangeAfter(const QDateTime& at) const
{
    PreparedStatement st = m_db->prepared(QStringLiteral("SELECT min(\"GecerliTarih\") FROM \"GunlukFiyat\" WHERE \"GecerliTarih\">?"));
    st.bind(1, stored(at));
    QDateTime next;
    if (st.step() && !st.isNull(0)) next = storedMoment(st.text(0));
    st.reset();
    return next;
}

// Newest first; the price rows are all read before each one's deductions are loaded.
QVector<DayPrice> PriceBook::history() const
{
    struct Head { qint64 id; QDateTime from; Money price, step; };
    QVector<Head> heads;
    {
        PreparedStatement st = m_db->prepared(QStringLiteral(
            "SELECT \"FiyatNo\",\"GecerliTarih\",ifnull(\"Fiyat\",0),ifnull(\"PuanFarki\",0) FROM \"GunlukFiyat\" "
            "ORDER BY \"GecerliTarih\" DESC, \"FiyatNo\" DESC"));
        while (st.step())
            heads << Head{st.integer(0), storedMoment(st.text(1)),
                          Money::fromUnits(st.integer(2)), Money::fromUnits(st.integer(3))};
        st.reset();
    }
    QVector<DayPrice> all;
    for (const Head& h : heads) all << read(h.id, h.from, h.price, h.step);
    return all;
}

// Checks everything before opening the transaction, so a rejected price writes nothing.
qint64 PriceBook::save(const DayPrice& p, const QString& userName, const QDateTime& storedAt)
{
    if (p.price.units() <= 0) throw AppError(QStringLiteral("50 randıman fiyatı sıfırdan büyük olmalı."));
    if (p.step.units() < 0) throw AppError(QStringLiteral("Puan farkı eksi olamaz."));
    if (!p.from.isValid()) throw AppError(QStringLiteral("Geçerlilik tarihi girilmeli."));
    Money total;
    for (const Deduction& d : p.deductions) {
        if (d.name.trimmed().isEmpty()) throw AppError(QStringLiteral("Her kesintinin bir adı olmalı."));
        if (d.rate.units() < 0 || d.rate > Money::fromWhole(100))
            // put together, not through arg(): the text's own %0 and %100 are no placeholders
            throw AppError(QLatin1Char('"') + d.name.trimmed() + QStringLiteral("\" kesintisinin oranı %0 ile %100 arasında olmalı."));
        total += d.rate;
    }
    // Keeping the total below 100% keeps the divisor in fromNet's first guess above zero.
    if (total >= Money::fromWhole(100)) throw AppError(QStringLiteral("Kesintilerin toplamı %100'den küçük olmalı."));
    Transaction t(m_db);
    m_db->exec(QStringLiteral("INSERT INTO \"GunlukFiyat\" (\"GecerliTarih\",\"Fiyat\",\"PuanFarki\",\"KullaniciAdi\",\"KayitTarihi\") "
                              "VALUES (?,?,?,?,?)"),
               {stored(p.from), stored(p.price), stored(p.step), userName, stored(storedAt)});
    // The key of the price row just inserted, which links its deductions.
    const qint64 id = m_db->lastInsertId();
    // Deductions are numbered from 1 in the order given, names trimmed and cut to 255 characters.
    int order = 0;
    for (const Deduction& d : p.deductions)
        m_db->exec(QStringLiteral("INSERT INTO \"GunlukFiyatKesinti\" (\"FiyatNo\",\"Sira\",\"KesintiAdi\",\"Oran\") VALUES (?,?,?,?)"),
                   {id, ++order, d.name.trimmed().left(255), stored(d.rate)});
    t.commit();
    return id;
}

} // namespace Pricing

namespace TcKimlik {

// Returns an empty text for a valid number, otherwise the message to show.
QString problem(const QString& number)
{
    if (number.size() != 11) return QStringLiteral("T.C. Kimlik No 11 haneli olmalı (girilen %1 hane).").arg(number.size());
    for (QChar c : number)
        if (c < u'0' || c > u'9') return QStringLiteral("T.C. Kimlik No yalnızca rakamlardan oluşmalı.");
    if (number[0] == u'0') return QStringLiteral("T.C. Kimlik No 0 ile başlayamaz.");
    int d[11];
    for (int i = 0; i < 11; ++i) d[i] = number[i].unicode() - u'0';
    const int odd = d[0] + d[2] + d[4] + d[6] + d[8];
    const int even = d[1] + d[3] + d[5] + d[7];
    // Adding 10 before the second modulo keeps the digit non-negative: a difference of -3 gives -3
    // % 10 = -3, then 7.
    const int tenth = ((odd * 7 - even) % 10 + 10) % 10;
    int first10 = 0;
    for (int i = 0; i < 10; ++i) first10 += d[i];
    // The tenth digit must match the weighted sums and the eleventh the sum of the first ten,
    // modulo 10.
    if (d[9] != tenth || d[10] != first10 % 10)
        return QStringLiteral("T.C. Kimlik No geçersiz: son iki hane (kontrol haneleri) tutmuyor. Numarayı kimlik kartından yeniden okuyunuz.");
    return QString();
}

// The stored number of a customer, as text.
QString of(Database* db, qint64 customerNo)
{
    return db->scalar(QStringLiteral("SELECT \"TCKimlikNo\" FROM \"MusteriKimlik\" WHERE \"MusteriNo\"=?"), {customerNo}).toString();
}

} // namespace TcKimlik
