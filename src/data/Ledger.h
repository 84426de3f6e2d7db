#pragma once
#include "data/Database.h"
#include "platform/Errors.h"
#include "platform/Money.h"
#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

// Another desk changed or removed what a posting meant to change: nothing was stored, and the
// text says what the other desk did.
class LedgerConflict : public AppError {
public:
    using AppError::AppError;
};

// Every write that changes money, receipts or customers. Each call is one write transaction that
// takes the file's write lock before it reads anything, reads what it needs inside it, moves
// balances by amounts (never writes back a balance a window read earlier) and checks that every
// row it meant to change was changed. All of a call is stored, or none of it.
class Ledger {
public:
    explicit Ledger(Database* db) : m_db(db) {}
    Database* database() const { return m_db; }

    // The longest note a collection or payment takes: its column holds 255 characters, and the
    // discount text and a later cancellation's text go in front of the note.
    static int noteLimit();
    // "İndirim:1.250,00TL " + note, as a discounted collection stores it
    static QString discountNote(Money discount, const QString& note);
    // what a cancelled collection or payment keeps in front of its note
    static QString cancelNote(const QDateTime& at, const QString& note);
    // a Finans note that cancelNote() marked
    static bool isCancelNote(const QString& note);

    // --- intake -----------------------------------------------------------------------------
    // One line of a receipt's breakdown (price, deduction, gross, sacks, tare, ...), stored in
    // "uretim_hizmette_islemler" under the receipt's number and moment.
    struct ReceiptLine {
        QString name;              // IslemAdi
        Money quantity, price, amount;
        bool hasAmount = true;     // false: a weight line, its tutar stays empty
    };
    struct Purchase {
        QString name, phone;
        Money amount, quantity, yield;
        QString note, userName, userType;
        QDateTime at;
        QVector<ReceiptLine> lines;    // stored with the receipt, in its transaction
    };
    struct PurchaseDone {
        qint64 receiptNo = 0;
        qint64 customerNo = 0;
        Money balance;             // the customer's balance after the purchase
        bool newCustomer = false;
    };
    // Draws the receipt number, lowers (or opens) the customer's balance, stores the receipt, its
    // lines and its purchase movement.
    PurchaseDone savePurchase(const Purchase& p);

    // --- past receipts ----------------------------------------------------------------------
    struct CancelDone {
        qint64 receiptNo = 0;
        bool customerMissing = false;   // the receipt's customer no longer exists: no balance moved
    };
    // Copies the receipt (by its row key) to the cancelled receipts, gives its amount back to the
    // customer, deletes its purchase movement and the receipt.
    CancelDone cancelReceipt(qint64 receiptKey, const QDateTime& at);
    // "Ödeme Yapıldı": false when the receipt was already marked paid.
    bool markReceiptPaid(qint64 receiptKey);

    // --- collections and payments -----------------------------------------------------------
    enum class Cash { Collection, Payment };
    struct CashPosting {
        Cash kind = Cash::Collection;
        qint64 customerNo = -1;
        QString customerName;
        QString type;              // Nakit, Kredi Kartı, Çek
        Money amount;
        Money discount;            // collections only
        QString note;              // as typed; the discount text is added here
        QDateTime at;
    };
    struct CashDone {
        qint64 finansNo = 0;
        Money before, after;       // the customer's balance
    };
    CashDone postCash(const CashPosting& p);
    // Changes a stored collection or payment (its Finans row and its movement); the balance moves
    // by the change of the movement's stored effect. A collection keeps its stored discount.
    void editCash(Cash kind, qint64 finansNo, qint64 movementNo, const QString& type, Money amount, const QString& note,
                  const QDateTime& at);
    // Deletes a collection or payment and its movement; the balance loses the movement's effect.
    void deleteCash(Cash kind, qint64 finansNo, qint64 movementNo);
    // The statement's cancel: the movement goes, its Finans row stays marked cancelled with the
    // balance before the cancel, and the balance loses the movement's effect.
    void cancelMovement(qint64 movementNo, const QDateTime& at);

    // --- customers --------------------------------------------------------------------------
    struct Customer {
        QString name, phone, address, note;
        // the producer's TC kimlik number: empty removes it; unset leaves the stored one
        std::optional<QString> tcKimlik;
    };
    qint64 addCustomer(const Customer& c);
    // The customer's details, and the name and telephone on his live and cancelled receipts.
    void updateCustomer(qint64 customerNo, const Customer& c);
    // Only a customer whose balance is zero; raises LedgerConflict otherwise.
    void deleteCustomer(qint64 customerNo);
    void setBlacklisted(qint64 customerNo, bool on);

    // --- expenses ---------------------------------------------------------------------------
    qint64 addExpense(const QString& name, const QString& description, Money amount, const QDateTime& day);
    void deleteExpense(qint64 expenseKey);

    // --- customer import --------------------------------------------------------------------
    struct ImportRow {
        QString name, phone;
        qint64 customerNo = 0;     // a stored customer the row names (an edited export), 0 for none
    };
    struct ImportDone {
        int added = 0, updated = 0, failed = 0;
    };
    // A row naming a stored customer by number gives him its name and telephone; otherwise a
    // new telephone adds a customer with a zero balance and a known one renames him. Balances
    // are never taken from the rows. An update the engine refuses is counted and skipped; a
    // customer that can't be added stops the import, and what was stored before it stays stored.
    ImportDone importCustomers(const QVector<ImportRow>& rows);

    // The message shown when a customer number names no stored customer.
    static QString customerGone();

private:
    Money balanceOf(qint64 customerNo, bool* exists);
    void moveBalance(qint64 customerNo, Money delta);
    qint64 drawReceiptNumber(const QString& name, const QString& phone, QVariant* customerNo, Money* balance);
    void storeTcKimlik(qint64 customerNo, const std::optional<QString>& number);
    Database* m_db;
};
