#pragma once
#include "data/Ledger.h"
#include "platform/Money.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class Database;

// Hazelnuts bought by yield: the day's gross price is for 50 randıman, and every point above or
// below moves it by the step. From the gross the buyer withholds the producer's deductions
// (income tax withholding, social security cut, exchange registration fee) and pays the net.
// Every amount is exact: products are taken in 128 bits and rounded once, to the kuruş, half
// away from zero.
namespace Pricing {

struct Deduction {
    QString name;
    Money rate;            // per cent: 2,01 is 2,01 %
};

struct DayPrice {
    qint64 id = 0;             // GunlukFiyat.FiyatNo; 0 when not stored
    QDateTime from;            // in force from this moment on
    Money price;               // gross per kilogram at 50 randıman
    Money step;                // per point of randıman
    QVector<Deduction> deductions;
};

// One receipt's figures.
struct Breakdown {
    Money quantity, yield;
    Money unitPrice;           // per kilogram at this randıman (ten-thousandths)
    Money gross;
    QVector<Deduction> deductions;
    QVector<Money> deducted;   // one per deduction, each rounded to the kuruş
    Money net;
    bool typed = false;        // the net was typed over the computed one; the rest follows it
    Money totalDeducted() const;
};

// The base of the randıman scale.
constexpr qint64 kBaseYield = 50;
// IslemAdi of the hazelnut line; every other money line of a receipt is a deduction.
QString hazelnutLineName();

// The step the market reports quote: the price over 50, to the kuruş.
Money defaultStep(Money price);
// A money amount rounded to the kuruş, half away from zero.
Money toKurus(Money m);
// price + (yield - 50) x step, kept to the ten-thousandth (half away from zero).
Money unitPrice(const DayPrice& p, Money yield);
// rate % of an amount, to the kuruş.
Money percentOf(Money amount, Money rate);

// kg x (price + (yield - 50) x step) to the kuruş, less each deduction. Raises ConvertError when
// a figure leaves the money range.
Breakdown compute(const DayPrice& p, Money quantity, Money yield);
// The operator typed the net: the gross is the one whose deductions leave exactly that net, and
// the unit price is the gross over the kilograms.
Breakdown fromNet(const DayPrice& p, Money quantity, Money yield, Money net);
// compute(), or fromNet() when `amount` is not the computed net.
Breakdown forAmount(const DayPrice& p, Money quantity, Money yield, Money amount);

// The receipt's lines: the hazelnuts (kg, unit price, gross) and one per deduction (rate in
// miktar, the gross it was taken from in fiyat, the amount withheld as a negative tutar), so the
// money lines of a receipt add up to its net.
QVector<Ledger::ReceiptLine> receiptLines(const Breakdown& b);
// The breakdown again from stored lines (weights without an amount are left out); nothing when
// the receipt has no hazelnut line.
std::optional<Breakdown> fromLines(const QVector<Ledger::ReceiptLine>& lines);
// The stored lines of a receipt number, in the order they were written.
QVector<Ledger::ReceiptLine> storedLines(Database* db, qint64 receiptNo);

// The three usual deductions, at 0 %: the business's accountant sets the rates in force.
QVector<Deduction> usualDeductions();

// The day's prices, kept as a history in GunlukFiyat and GunlukFiyatKesinti.
inline const QStringList kTables = {QStringLiteral("GunlukFiyat"), QStringLiteral("GunlukFiyatKesinti")};
class PriceBook {
public:
    explicit PriceBook(Database* db) : m_db(db) {}
    // The price in force at this moment: the latest one from that moment or before.
    std::optional<DayPrice> inForceAt(const QDateTime& at) const;
    // The moment the next stored price after `at` comes into force; invalid when there is none.
    QDateTime nextChangeAfter(const QDateTime& at) const;
    // Every stored price, newest first.
    QVector<DayPrice> history() const;
    // Stores a new price with its deductions in one transaction; its number. Raises AppError for a
    // price that is not positive, a step below zero, a deduction without a name, or rates outside
    // 0-100 % or adding up to 100 % or more.
    qint64 save(const DayPrice& p, const QString& userName, const QDateTime& storedAt);
private:
    DayPrice read(qint64 id, const QDateTime& from, Money price, Money step) const;
    Database* m_db;
};

} // namespace Pricing

// The Turkish identity number: 11 digits, not starting with 0, the tenth and eleventh digits
// the public check digits of the first nine and ten.
namespace TcKimlik {
// Empty when valid; otherwise what is wrong, for the operator.
QString problem(const QString& number);
// The stored number of a customer, empty when none.
QString of(Database* db, qint64 customerNo);
}
