#pragma once
#include "data/Ledger.h"
#include "data/Pricing.h"
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <optional>

class Database;

// The intake's price box: with a day's price in force, the kilograms and the randıman typed give
// the net amount in "TUTAR", and the box shows unit price, gross, each deduction and the net as
// the operator types. An amount typed over the computed one is kept; the breakdown then follows
// it. Without a price the box stays hidden and the intake is as it always was.
class PriceBreakdown : public QFrame {
    Q_OBJECT
public:
    PriceBreakdown(Database* db, QLineEdit* quantity, QLineEdit* yield, QLineEdit* amount, QWidget* parent);

    QLabel* LabelGunlukFiyat = nullptr;   // the price in force
    QLabel* LabelBirimFiyat = nullptr;
    QLabel* LabelBrut = nullptr;
    QLabel* LabelKesintiler = nullptr;    // one line per deduction
    QLabel* LabelNet = nullptr;

    // What the box shows now (nothing without a price, or while kg or randıman is missing).
    const std::optional<Pricing::Breakdown>& shown() const { return m_shown; }
    // The lines a purchase saved at `at` stores: the price in force then, the amount as typed.
    // Empty when no price is in force at that moment.
    QVector<Ledger::ReceiptLine> linesFor(Money quantity, Money yield, Money amount, const QDateTime& at) const;

    // The database did not answer the last look-up of the price: the strip says so and the
    // amount is typed by hand until it answers again.
    bool priceUnavailable() const { return m_unavailable; }
    // How long a look-up that failed is not tried again at first (keys typed meanwhile do not
    // wait on it); the pause doubles while the database stays away.
    static constexpr int kRetryMs = 3000;

public slots:
    // Kilograms or randıman changed: a new net in "TUTAR". Run from signals of boxes that code
    // fills as well: whatever it raises is shown later, never thrown back into the caller.
    void recompute();
    // "TUTAR" changed: the breakdown follows the amount it holds.
    void follow();

    // The intake stored a purchase, and no other desk changed the prices meanwhile: the prices'
    // generation (Database::generationFor) went from `before` to `after` by that save alone.
    void postingStored(quint64 before, quint64 after);

private:
    void recomputeNow();
    void followNow();
    void retry();
    // The price in force now into m_price; false while the database cannot answer.
    bool lookUpPrice();
    void priceLost(const QString& why);
    void show(const std::optional<Pricing::Breakdown>& b);
    Database* m_db;
    QLineEdit* m_quantity;
    QLineEdit* m_yield;
    QLineEdit* m_amount;
    std::optional<Pricing::DayPrice> m_price;
    // The price in force at `at`, looked up again only when something was written here (the
    // intake's own postings excepted, see postingStored) or another desk changed the prices, the
    // moment passes into another price's time, or half a minute went by.
    std::optional<Pricing::DayPrice> priceAt(const QDateTime& at) const;
    mutable std::optional<Pricing::DayPrice> m_cachedPrice;
    mutable QDateTime m_cachedFrom, m_cachedUntil;   // [looked up at, next price's moment)
    mutable quint64 m_cachedGeneration = 0;
    mutable QElapsedTimer m_cachedAge;
    std::optional<Pricing::Breakdown> m_shown;
    QString m_computedText;        // the net this box last wrote into "TUTAR"
    bool m_writing = false;
    bool m_unavailable = false;
    QElapsedTimer m_unavailableSince;
    QTimer* m_retry = nullptr;
};

// How the breakdown's figures are written on screen and on the receipt.
namespace PriceTexts {
QString rate(Money rate);                   // "%2,01"
QString unitPrice(Money price);             // two decimals, four when finer
QString deductionLines(const Pricing::Breakdown& b);   // "Gelir Vergisi Stopajı (%2): 2,48" per line
}
