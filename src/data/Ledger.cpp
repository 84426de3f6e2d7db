#include "data/Ledger.h"
#include "data/Pricing.h"
#include "data/TextLimits.h"
#include "data/Settings.h"
#include "platform/Regional.h"
#include <algorithm>

namespace {

// stored forms: money in ten-thousandths, date-times as sortable text
QVariant stored(Money m) { return QVariant(qint64(m.checkedRange().units())); }
QVariant stored(const QDateTime& dt) { return dt.isValid() ? QVariant(StoredMoment::text(dt)) : QVariant(); }

// a day as its midnight, as text: reckoned without the local time zone, which costs a look at
// the system's zone file each time
QVariant storedDay(const QDate& d) { return d.isValid() ? QVariant(StoredMoment::text(QDateTime(d, QTime(0, 0), Qt::UTC))) : QVariant(); }

constexpr int kNoteColumn = 255;
// "12.12.2026 10:00:00 Tarihinde iptal edilmiştir. "
int cancelPrefixLength() { return Ledger::cancelNote(QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QString()).size(); }
// "İndirim:99.999.999.999,99TL "
int discountPrefixLength() { return Ledger::discountNote(Money::fromUnits(Money::kMaxUnits), QString()).size(); }

// Texts a posting is about to write, checked against their columns before anything is written:
// the operator reads which column and how long, on either engine, never the engine's own words.
struct TextFor {
    const char* table;
    const char* column;
    QString value;
};
void checkLengths(std::initializer_list<TextFor> texts)
{
    for (const TextFor& t : texts) {
        const QString refusal = Schema::lengthRefusal(QLatin1String(t.table), QLatin1String(t.column), t.value);
        if (!refusal.isEmpty()) throw DbError(refusal);
    }
}

QString kindName(Ledger::Cash k) { return k == Ledger::Cash::Collection ? QStringLiteral("Tahsilat") : QStringLiteral("Ödeme"); }

} // namespace

int Ledger::noteLimit() { return kNoteColumn - cancelPrefixLength() - discountPrefixLength(); }

QString Ledger::discountNote(Money discount, const QString& note)
{
    return QStringLiteral("İndirim:") + discount.text() + QStringLiteral("TL ") + note;
}

namespace {
const QString kCancelMark = QStringLiteral(" Tarihinde iptal edilmiştir.");
}

QString Ledger::cancelNote(const QDateTime& at, const QString& note)
{
    return Regional::dateTimeText(at) + kCancelMark + QLatin1Char(' ') + note;
}

bool Ledger::isCancelNote(const QString& note) { return note.contains(kCancelMark); }

QString Ledger::customerGone()
{
    return QStringLiteral("Müşteri kaydı bulunamadı; başka bir masada silinmiş olabilir. Hiçbir şey kaydedilmedi.");
}

Money Ledger::balanceOf(qint64 customerNo, bool* exists)
{
    PreparedStatement st = m_db->prepared(QStringLiteral("SELECT ifnull(\"ToplamBorc\",0) FROM \"Musteriler\" WHERE \"MusteriNo\"=?"));
    st.bind(1, customerNo);
    *exists = st.step();
    const Money m = *exists ? Money::fromUnits(st.integer(0)) : Money();
    st.reset();
    return m;
}

// The balance moves by an amount, never to a value read earlier; a balance that would leave the
// money range is refused before anything is written.
void Ledger::moveBalance(qint64 customerNo, Money delta)
{
    bool exists = false;
    const Money before = balanceOf(customerNo, &exists);
    if (!exists) throw LedgerConflict(customerGone());
    (before + delta).checkedRange();
    const qint64 n = m_db->exec(QStringLiteral("UPDATE \"Musteriler\" SET \"ToplamBorc\"=ifnull(\"ToplamBorc\",0)+?1 WHERE \"MusteriNo\"=?2"),
                                {qint64(delta.units()), customerNo});
    if (n != 1) throw LedgerConflict(customerGone());
}

// --- intake --------------------------------------------------------------------------------------

// Inside the write transaction: the number drawn here is still free when the receipt is stored,
// whatever number of desks save at once; the unique index is the last guard. The purchase's
// customer (the same name and telephone under the Turkish rules) and his balance come in the
// same statement as the first questions about the number: one trip to the database fewer.
qint64 Ledger::drawReceiptNumber(const QString& name, const QString& phone, QVariant* customerNo, Money* balance)
{
    // a number once given stays given: live, cancelled or with operations recorded against it
    const QString used = QStringLiteral(
        "EXISTS(SELECT 1 FROM \"uretim_hizmet\" WHERE \"HizmetNo\"=?1) "
        "OR EXISTS(SELECT 1 FROM \"uretim_hizmet_iptal\" WHERE \"HizmetNo\"=?1) "
        "OR EXISTS(SELECT 1 FROM \"uretim_hizmette_islemler\" WHERE \"HizmetNo\"=?1)");
    const QString counter = Settings::read(QStringLiteral("HizmetNo"));
    const qint64 next = counter.isEmpty() ? 0 : Regional::toInteger(counter) + 1;
    // whether any receipt is stored, whether the counter's next number is taken, and the customer
    bool any = false, nextUsed = false;
    {
        const QString customer = QStringLiteral("FROM \"Musteriler\" WHERE %1=%2 AND %3=%4 ORDER BY \"MusteriNo\" LIMIT 1")
                                     .arg(m_db->textKey(QStringLiteral("\"AdiSoyadi\"")), m_db->textKey(QStringLiteral("?2")),
                                          m_db->textKey(QStringLiteral("\"TelefonNumarasi\"")), m_db->textKey(QStringLiteral("?3")));
        PreparedStatement st = m_db->prepared(QStringLiteral("SELECT EXISTS(SELECT 1 FROM \"uretim_hizmet\"), ") + used +
                                              QStringLiteral(", (SELECT \"MusteriNo\" %1), (SELECT ifnull(\"ToplamBorc\",0) %1)").arg(customer));
        st.bindAll({next, name, phone});
        if (st.step()) {
            any = st.integer(0) != 0;
            nextUsed = st.integer(1) != 0;
            if (!st.isNull(2)) {
                *customerNo = st.integer(2);
                *balance = Money::fromUnits(st.integer(3));
            }
        }
        st.reset();
    }
    qint64 no;
    bool known = false;   // whether nextUsed answers for `no`
    if (!any) {
        no = 7000001;
    } else if (!counter.isEmpty()) {
        no = next;
        known = true;
    } else {
        const qint64 a = m_db->scalar(QStringLiteral("SELECT max(\"HizmetNo\") FROM \"uretim_hizmet\"")).toLongLong();
        const qint64 b = m_db->scalar(QStringLiteral("SELECT max(\"HizmetNo\") FROM \"uretim_hizmette_islemler\"")).toLongLong();
        no = 1 + std::max(a, b);
    }
    auto isUsed = [&](qint64 n) {
        if (known) {
            known = false;
            return nextUsed;
        }
        return m_db->scalar(QStringLiteral("SELECT ") + used, {n}).toLongLong() != 0;
    };
    for (int step = 0; isUsed(no); ++step) {
        // a counter far behind the tables (another desk's, or a lost write) would walk a long run
        // of taken numbers one by one: past a few, continue after the highest number in any table
        if (step == 32) {
            no = 1 + m_db->scalar(QStringLiteral(
                         "SELECT max(m) FROM (SELECT max(\"HizmetNo\") AS m FROM \"uretim_hizmet\" "
                         "UNION ALL SELECT max(\"HizmetNo\") FROM \"uretim_hizmet_iptal\" "
                         "UNION ALL SELECT max(\"HizmetNo\") FROM \"uretim_hizmette_islemler\") AS enbuyukler")).toLongLong();
            break;
        }
        ++no;
    }
    // the counter moves on even when the save fails later: the tables decide, the setting
    // mirrors them, and its file write needn't hold up the save
    Settings::writeSoon(QStringLiteral("HizmetNo"), QString::number(no));
    return no;
}

Ledger::PurchaseDone Ledger::savePurchase(const Purchase& p)
{
    checkLengths({{"Musteriler", "AdiSoyadi", p.name}, {"Musteriler", "TelefonNumarasi", p.phone},
                  {"uretim_hizmet", "MusteriAdi", p.name}, {"uretim_hizmet", "MusteriTelefon", p.phone},
                  {"uretim_hizmet", "SiparisNotu", p.note}, {"uretim_hizmet", "KullaniciAdi", p.userName},
                  {"cariHareketleri", "KullaniciTuru", p.userType}});
    PurchaseDone done;
    const QDate day = p.at.date();
    {
        Transaction t(m_db);
        // the receipt number
        // the customer of this name and telephone (Turkish case-insensitive) loses the amount
        // from his balance; a new name and telephone opens a customer with it
        QVariant found;
        Money before;
        done.receiptNo = drawReceiptNumber(p.name, p.phone, &found, &before);
        const QString balanceSql = QStringLiteral("UPDATE \"Musteriler\" SET \"ToplamBorc\"=ifnull(\"ToplamBorc\",0)+?1 WHERE \"MusteriNo\"=?2");
        if (!found.isNull()) {
            // read under the write lock: nobody else moves the balance before this transaction ends
            done.customerNo = found.toLongLong();
            done.balance = (before - p.amount).checkedRange();
        } else {
            m_db->exec(QStringLiteral("INSERT INTO \"Musteriler\" (\"AdiSoyadi\",\"TelefonNumarasi\",\"ToplamBorc\") VALUES (?,?,?)"),
                       {p.name, p.phone, stored(-p.amount)});
            done.customerNo = m_db->lastInsertId();
            done.balance = -p.amount;
            done.newCustomer = true;
        }

        // the receipt
        const QString receiptSql = QStringLiteral(
            "INSERT INTO \"uretim_hizmet\" (\"SiparisNotu\",\"HizmetNo\",\"MusteriNo\",\"MusteriAdi\",\"MusteriTelefon\","
            "\"FindikMiktari\",\"Tutar\",\"RANDIMAN\",\"indirim\",\"ParaAlindi\",\"islemTipi\",\"Hazir\",\"Teslimat\","
            "\"VerilisTarihi\",\"Tarih\",\"TeslimatTarihi\",\"TamamlamaTarihi\",\"KullaniciAdi\",\"SMS\") "
            "VALUES (?,?,?,?,?,?,?,?,0,0,'FINDIK ALIMI',0,0,?,?,?,?,?,0)");
        const QVariantList receipt = {p.note, done.receiptNo, done.customerNo, p.name, p.phone, stored(p.quantity), stored(p.amount),
                                      stored(p.yield), stored(p.at), stored(p.at), stored(p.at), storedDay(day.addDays(365)), p.userName};

        // the purchase movement, with the balance after it
        const QString movementSql = QStringLiteral(
            "INSERT INTO \"cariHareketleri\" (\"Tarih\",\"DetayliTarih\",\"SatisNo\",\"Borc\",\"HizmetTutar\",\"Alacak\","
            "\"islemTipi\",\"HareketTipi\",\"Aciklama\",\"Bakiye\",\"MusteriAdi\",\"MusteriNo\",\"KullaniciTuru\","
            "\"KullaniciAdi\",\"FindikMiktari\",\"RANDIMAN\") "
            "VALUES (?,?,?,0,?,?,'FINDIK','FINDIK ALIMI',?,?,?,?,?,?,?,?)");
        const QVariantList movement = {storedDay(day), stored(p.at), QString::number(done.receiptNo), stored(-p.amount), stored(-p.amount),
                                       QString::number(done.receiptNo) + QStringLiteral(" nolu Hizmet."), stored(done.balance), p.name,
                                       QString::number(done.customerNo), p.userType, p.userName, stored(p.quantity), stored(p.yield)};

        if (!done.newCustomer && m_db->isServer()) {
            // on the server the balance, the receipt and its movement go as one statement: one
            // message instead of three. It answers how many customers' balances it moved.
            const QVariant moved = m_db->scalar(QStringLiteral("WITH bakiye AS (%1 RETURNING 1), fis AS (%2) %3 RETURNING (SELECT count(*) FROM bakiye)")
                                                    .arg(balanceSql, receiptSql, movementSql),
                                                QVariantList{stored(-p.amount), done.customerNo} + receipt + movement);
            if (moved.toLongLong() != 1) throw LedgerConflict(customerGone());
        } else {
            if (!done.newCustomer && m_db->exec(balanceSql, {stored(-p.amount), done.customerNo}) != 1)
                throw LedgerConflict(customerGone());
            m_db->exec(receiptSql, receipt);
            m_db->exec(movementSql, movement);
        }

        // the receipt's lines, kept under its number (a cancelled copy keeps the same number)
        for (const ReceiptLine& line : p.lines)
            m_db->exec(QStringLiteral("INSERT INTO \"uretim_hizmette_islemler\" (\"IslemAdi\",\"miktar\",\"fiyat\",\"tutar\","
                                      "\"HizmetNo\",\"tarih\") VALUES (?,?,?,?,?,?)"),
                       {line.name.left(255), stored(line.quantity), stored(line.price), line.hasAmount ? stored(line.amount) : QVariant(),
                        done.receiptNo, stored(p.at)});
        t.commit();
    }
    return done;
}

// --- past receipts -------------------------------------------------------------------------------

namespace {
const char* const kCancelledColumns[] = {"MusteriAdi", "MusteriTelefon", "FindikMiktari", "TeslimatTarihi", "HizmetNo",
                                         "ParaAlindi", "Tutar", "indirim", "Hazir", "Teslimat", "VerilisTarihi",
                                         "TamamlamaTarihi", "KullaniciAdi", "SMS", "MusteriNo", "islemTipi", "Tarih",
                                         "nakit", "kart", "borc", "RANDIMAN", "SiparisNotu"};
QString receiptGone()
{
    return QStringLiteral("Bu fiş başka bir masada iptal edilmiş ya da silinmiş; hiçbir şey değiştirilmedi.");
}
} // namespace

Ledger::CancelDone Ledger::cancelReceipt(qint64 receiptKey, const QDateTime& at)
{
    CancelDone done;
    Transaction t(m_db);
    QVariant customer;
    Money amount;
    {
        PreparedStatement st = m_db->prepared(QStringLiteral(
            "SELECT \"HizmetNo\",\"MusteriNo\",ifnull(\"Tutar\",0) FROM \"uretim_hizmet\" WHERE \"islemID\"=?"));
        st.bind(1, receiptKey);
        if (!st.step()) throw LedgerConflict(receiptGone());
        done.receiptNo = st.integer(0);
        if (!st.isNull(1)) customer = st.integer(1);
        amount = Money::fromUnits(st.integer(2));
        st.reset();
    }
    if (m_db->scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM \"uretim_hizmet_iptal\" WHERE \"HizmetNo\"=?)"), {done.receiptNo}).toLongLong())
        throw LedgerConflict(QStringLiteral("%1 numaralı fiş başka bir masada zaten iptal edilmiş; hiçbir şey değiştirilmedi.").arg(done.receiptNo));

    // the copy among the cancelled receipts
    QStringList cols;
    for (const char* c : kCancelledColumns) cols << QLatin1Char('"') + QString::fromLatin1(c) + QLatin1Char('"');
    const QString list = cols.join(QLatin1Char(','));
    m_db->exec(QStringLiteral("INSERT INTO \"uretim_hizmet_iptal\" (%1,\"İptal_Tarihi\") SELECT %1,? FROM \"uretim_hizmet\" WHERE \"islemID\"=?")
                   .arg(list),
               {storedDay(at.date()), receiptKey});

    // the amount goes back to the customer's balance; a customer that no longer exists is not
    // created again
    if (customer.isNull()) {
        done.customerMissing = true;
    } else {
        bool exists = false;
        balanceOf(customer.toLongLong(), &exists);
        if (exists) moveBalance(customer.toLongLong(), amount);
        else done.customerMissing = true;
    }

    // the receipt's own purchase movement, and nothing else that shares its number
    m_db->exec(QStringLiteral("DELETE FROM \"cariHareketleri\" WHERE \"no\"=(SELECT \"no\" FROM \"cariHareketleri\" "
                              "WHERE \"SatisNo\"=?1 AND \"HareketTipi\"='FINDIK ALIMI' ORDER BY \"no\" LIMIT 1)"),
               {QString::number(done.receiptNo)});

    // the receipt itself
    if (m_db->exec(QStringLiteral("DELETE FROM \"uretim_hizmet\" WHERE \"islemID\"=?"), {receiptKey}) != 1)
        throw LedgerConflict(receiptGone());
    t.commit();
    return done;
}

bool Ledger::markReceiptPaid(qint64 receiptKey)
{
    Transaction t(m_db);
    const QVariant paid = m_db->scalar(QStringLiteral("SELECT ifnull(\"ParaAlindi\",0) FROM \"uretim_hizmet\" WHERE \"islemID\"=?"), {receiptKey});
    if (paid.isNull()) throw LedgerConflict(receiptGone());
    if (paid.toLongLong() == 1) {
        t.commit();
        return false;
    }
    if (m_db->exec(QStringLiteral("UPDATE \"uretim_hizmet\" SET \"ParaAlindi\"=1 WHERE \"islemID\"=?"), {receiptKey}) != 1)
        throw LedgerConflict(receiptGone());
    t.commit();
    return true;
}

// --- collections and payments --------------------------------------------------------------------

namespace {
QString finansGone()
{
    return QStringLiteral("Bu tahsilat/ödeme kaydı başka bir masada silinmiş ya da iptal edilmiş; hiçbir şey değiştirilmedi.");
}
void checkNote(const QString& note)
{
    if (note.size() > Ledger::noteLimit())
        throw AppError(QStringLiteral("Açıklama en çok %1 karakter olabilir (girilen: %2).").arg(Ledger::noteLimit()).arg(note.size()));
}

// a collection lowers the balance by what its movement holds, a payment raises it
Money effectOnBalance(Ledger::Cash kind, Money movement) { return kind == Ledger::Cash::Collection ? -movement : movement; }

struct Movement {
    QString kind, satisNo, customerNo;
    Money borc, alacak;
};

Movement readMovement(Database* db, qint64 movementNo)
{
    PreparedStatement st = db->prepared(QStringLiteral(
        "SELECT \"HareketTipi\",\"SatisNo\",\"MusteriNo\",ifnull(\"Borc\",0),ifnull(\"Alacak\",0) FROM \"cariHareketleri\" WHERE \"no\"=?"));
    st.bind(1, movementNo);
    if (!st.step()) throw LedgerConflict(QStringLiteral("Bu hareket başka bir masada silinmiş ya da iptal edilmiş; hiçbir şey değiştirilmedi."));
    Movement m{st.text(0), st.text(1), st.text(2), Money::fromUnits(st.integer(3)), Money::fromUnits(st.integer(4))};
    st.reset();
    return m;
}
} // namespace

Ledger::CashDone Ledger::postCash(const CashPosting& p)
{
    const bool c = p.kind == Cash::Collection;
    checkNote(p.note);
    const QString note = (c && !p.discount.isZero()) ? discountNote(p.discount, p.note) : p.note;
    checkLengths({{"Finans", "MusteriAdi", p.customerName}, {"Finans", "islemTipi", p.type}, {"Finans", "Aciklama", note},
                  {"cariHareketleri", "MusteriAdi", p.customerName}, {"cariHareketleri", "islemTipi", p.type},
                  {"cariHareketleri", "Aciklama", note}});
    const Money movement = c ? p.amount + p.discount : p.amount;
    CashDone done;
    Transaction t(m_db);
    bool exists = false;
    done.before = balanceOf(p.customerNo, &exists);
    if (!exists) throw LedgerConflict(customerGone());
    done.after = (done.before + effectOnBalance(p.kind, movement)).checkedRange();

    // the Finans row, with the balance before it
    m_db->exec(QStringLiteral("INSERT INTO \"Finans\" (\"MusteriNo\",\"Tarih\",\"saat\",\"deger\",\"MusteriAdi\",\"islemTipi\",\"%1\","
                              "\"Aciklama\",\"bakiye\",\"indirim\") VALUES (?,?,?,1,?,?,?,?,?,?)")
                   .arg(c ? QStringLiteral("TahsilatMiktari") : QStringLiteral("OdemeMiktari")),
               {p.customerNo, storedDay(p.at.date()), stored(p.at), p.customerName, p.type, stored(p.amount), note,
                stored(done.before), c ? stored(p.discount) : QVariant()});
    done.finansNo = m_db->lastInsertId();

    // the balance
    moveBalance(p.customerNo, effectOnBalance(p.kind, movement));

    // the movement records the balance after it, whichever its kind: the statement's running
    // balance column reads it (collections stored by older versions keep the balance before)
    m_db->exec(QStringLiteral("INSERT INTO \"cariHareketleri\" (\"Tarih\",\"DetayliTarih\",\"HareketTipi\",\"islemTipi\",\"MusteriAdi\","
                              "\"MusteriNo\",\"%1\",\"Bakiye\",\"Aciklama\",\"SatisNo\") VALUES (?,?,?,?,?,?,?,?,?,?)")
                   .arg(c ? QStringLiteral("Alacak") : QStringLiteral("Borc")),
               {storedDay(p.at.date()), stored(p.at), kindName(p.kind), p.type, p.customerName, QString::number(p.customerNo),
                stored(movement), stored(done.after), note, QString::number(done.finansNo)});
    t.commit();
    return done;
}

void Ledger::editCash(Cash kind, qint64 finansNo, qint64 movementNo, const QString& type, Money amount, const QString& note,
                      const QDateTime& at)
{
    const bool c = kind == Cash::Collection;
    checkNote(note);
    Transaction t(m_db);
    const Movement mv = readMovement(m_db, movementNo);
    if (mv.kind != kindName(kind)) throw LedgerConflict(finansGone());
    Money storedDiscount;
    {
        PreparedStatement st = m_db->prepared(QStringLiteral("SELECT ifnull(\"indirim\",0) FROM \"Finans\" WHERE \"FinansNo\"=?"));
        st.bind(1, finansNo);
        if (!st.step()) throw LedgerConflict(finansGone());
        storedDiscount = Money::fromUnits(st.integer(0));
        st.reset();
    }
    const qint64 customerNo = mv.customerNo.toLongLong();
    const QString fullNote = (c && storedDiscount > Money()) ? discountNote(storedDiscount, note) : note;
    checkLengths({{"Finans", "islemTipi", type}, {"Finans", "Aciklama", fullNote}, {"cariHareketleri", "Aciklama", fullNote}});

    // the balance moves by the change of the movement's effect
    const Money oldMovement = c ? mv.alacak : mv.borc;
    const Money newMovement = c ? amount + storedDiscount : amount;
    moveBalance(customerNo, effectOnBalance(kind, newMovement) - effectOnBalance(kind, oldMovement));

    const qint64 f = c ? m_db->exec(QStringLiteral("UPDATE \"Finans\" SET \"Tarih\"=?,\"saat\"=?,\"islemTipi\"=?,\"TahsilatMiktari\"=?,\"Aciklama\"=? "
                                                   "WHERE \"FinansNo\"=?"),
                                    {storedDay(at.date()), stored(at), type, stored(amount), fullNote, finansNo})
                       : m_db->exec(QStringLiteral("UPDATE \"Finans\" SET \"Tarih\"=?,\"saat\"=?,\"islemTipi\"=?,\"OdemeMiktari\"=?,"
                                                   "\"TahsilatMiktari\"=?,\"Aciklama\"=? WHERE \"FinansNo\"=?"),
                                    {storedDay(at.date()), stored(at), type, stored(amount), stored(Money()), fullNote, finansNo});
    if (f != 1) throw LedgerConflict(finansGone());
    const qint64 m = m_db->exec(QStringLiteral("UPDATE \"cariHareketleri\" SET \"DetayliTarih\"=?,\"Alacak\"=?,\"Borc\"=?,\"islemTipi\"=?,"
                                               "\"Aciklama\"=? WHERE \"no\"=?"),
                                {stored(at), stored(c ? newMovement : Money()), stored(c ? Money() : amount), type, fullNote, movementNo});
    if (m != 1) throw LedgerConflict(finansGone());
    t.commit();
}

void Ledger::deleteCash(Cash kind, qint64 finansNo, qint64 movementNo)
{
    const bool c = kind == Cash::Collection;
    Transaction t(m_db);
    const Movement mv = readMovement(m_db, movementNo);
    if (mv.kind != kindName(kind)) throw LedgerConflict(finansGone());
    // the stored effect of the movement is reversed, whatever a window shows
    moveBalance(mv.customerNo.toLongLong(), -effectOnBalance(kind, c ? mv.alacak : mv.borc));
    if (m_db->exec(QStringLiteral("DELETE FROM \"cariHareketleri\" WHERE \"no\"=?"), {movementNo}) != 1) throw LedgerConflict(finansGone());
    if (m_db->exec(QStringLiteral("DELETE FROM \"Finans\" WHERE \"FinansNo\"=?"), {finansNo}) != 1) throw LedgerConflict(finansGone());
    t.commit();
}

void Ledger::cancelMovement(qint64 movementNo, const QDateTime& at)
{
    Transaction t(m_db);
    const Movement mv = readMovement(m_db, movementNo);
    const bool collection = mv.kind == QLatin1String("Tahsilat");
    if (!collection && mv.kind != QStringLiteral("Ödeme"))
        throw AppError(QStringLiteral("Hareket Tipi sadece Tahsilat ve Ödeme olanları silebilirsiniz."));
    bool numeric = false;
    const qint64 finansNo = mv.satisNo.toLongLong(&numeric);
    QString note;
    bool found = false;
    if (numeric) {
        PreparedStatement st = m_db->prepared(QStringLiteral("SELECT \"Aciklama\" FROM \"Finans\" WHERE \"FinansNo\"=?"));
        st.bind(1, finansNo);
        found = st.step();
        if (found) note = st.text(0);
        st.reset();
    }
    bool exists = false;
    const qint64 customerNo = mv.customerNo.toLongLong();
    const Money before = balanceOf(customerNo, &exists);
    if (!found || !exists)
        throw LedgerConflict(QStringLiteral("Bu harekete ait Tahsilat/Ödeme kaydı bulunamadı. Hareket silinmedi; hiçbir kayıt değiştirilmedi."));
    // a note of an older version may be longer than a box allows today: the column keeps its
    // first 255 characters, as the operator was told when it was cancelled
    const QString marked = cancelNote(at, note).left(kNoteColumn);
    if (m_db->exec(QStringLiteral("UPDATE \"Finans\" SET \"Aciklama\"=?,\"bakiye\"=? WHERE \"FinansNo\"=?"), {marked, stored(before), finansNo}) != 1)
        throw LedgerConflict(finansGone());
    moveBalance(customerNo, -effectOnBalance(collection ? Cash::Collection : Cash::Payment, collection ? mv.alacak : mv.borc));
    if (m_db->exec(QStringLiteral("DELETE FROM \"cariHareketleri\" WHERE \"no\"=?"), {movementNo}) != 1) throw LedgerConflict(finansGone());
    t.commit();
}

// --- customers -----------------------------------------------------------------------------------

namespace {
void checkCustomerLengths(const Ledger::Customer& c)
{
    checkLengths({{"Musteriler", "AdiSoyadi", c.name}, {"Musteriler", "TelefonNumarasi", c.phone},
                  {"Musteriler", "FaturaAdresi", c.address}, {"Musteriler", "Aciklama", c.note}});
}
} // namespace

qint64 Ledger::addCustomer(const Customer& c)
{
    checkCustomerLengths(c);
    Transaction t(m_db);
    m_db->exec(QStringLiteral("INSERT INTO \"Musteriler\" (\"AdiSoyadi\",\"TelefonNumarasi\",\"FaturaAdresi\",\"Aciklama\") VALUES (?,?,?,?)"),
               {c.name, c.phone, c.address, c.note});
    const qint64 no = m_db->lastInsertId();
    storeTcKimlik(no, c.tcKimlik);
    t.commit();
    return no;
}

// A number that fails its check digits is refused here too, whatever window sent it.
void Ledger::storeTcKimlik(qint64 customerNo, const std::optional<QString>& number)
{
    if (!number) return;
    const QString n = number->trimmed();
    if (!n.isEmpty()) {
        const QString problem = TcKimlik::problem(n);
        if (!problem.isEmpty()) throw AppError(problem);
    }
    m_db->exec(QStringLiteral("DELETE FROM \"MusteriKimlik\" WHERE \"MusteriNo\"=?"), {customerNo});
    if (!n.isEmpty())
        m_db->exec(QStringLiteral("INSERT INTO \"MusteriKimlik\" (\"MusteriNo\",\"TCKimlikNo\") VALUES (?,?)"), {customerNo, n});
}

void Ledger::updateCustomer(qint64 customerNo, const Customer& c)
{
    checkCustomerLengths(c);
    Transaction t(m_db);
    if (m_db->exec(QStringLiteral("UPDATE \"Musteriler\" SET \"AdiSoyadi\"=?,\"TelefonNumarasi\"=?,\"FaturaAdresi\"=?,\"Aciklama\"=? "
                                  "WHERE \"MusteriNo\"=?"),
                   {c.name, c.phone, c.address, c.note, customerNo}) != 1)
        throw LedgerConflict(customerGone());
    for (const QString& table : {QStringLiteral("uretim_hizmet"), QStringLiteral("uretim_hizmet_iptal")})
        m_db->exec(QStringLiteral("UPDATE \"%1\" SET \"MusteriAdi\"=?,\"MusteriTelefon\"=? WHERE \"MusteriNo\"=?").arg(table),
                   {c.name, c.phone, customerNo});
    storeTcKimlik(customerNo, c.tcKimlik);
    t.commit();
}

void Ledger::deleteCustomer(qint64 customerNo)
{
    Transaction t(m_db);
    bool exists = false;
    const Money balance = balanceOf(customerNo, &exists);
    if (!exists) throw LedgerConflict(customerGone());
    // the balance read here, under the write lock, is the one that counts
    if (!balance.isZero())
        throw LedgerConflict(QStringLiteral("Bu Müşterinin Aktif Tahsilat/Ödemesi Olduğundan Kayıtlardan Silmenize İzin Verilmedi."));
    if (m_db->exec(QStringLiteral("DELETE FROM \"Musteriler\" WHERE \"MusteriNo\"=? AND ifnull(\"ToplamBorc\",0)=0"), {customerNo}) != 1)
        throw LedgerConflict(customerGone());
    m_db->exec(QStringLiteral("DELETE FROM \"MusteriKimlik\" WHERE \"MusteriNo\"=?"), {customerNo});
    t.commit();
}

void Ledger::setBlacklisted(qint64 customerNo, bool on)
{
    Transaction t(m_db);
    if (m_db->exec(QStringLiteral("UPDATE \"Musteriler\" SET \"BabaAdi\"=? WHERE \"MusteriNo\"=?"),
                   {on ? QStringLiteral("1") : QStringLiteral("0"), customerNo}) != 1)
        throw LedgerConflict(customerGone());
    t.commit();
}

// --- expenses ------------------------------------------------------------------------------------

qint64 Ledger::addExpense(const QString& name, const QString& description, Money amount, const QDateTime& day)
{
    checkLengths({{"MasrafGiderler", "GiderAdi", name}, {"MasrafGiderler", "GiderAciklamasi", description}});
    Transaction t(m_db);
    m_db->exec(QStringLiteral("INSERT INTO \"MasrafGiderler\" (\"GiderAdi\",\"GiderAciklamasi\",\"Miktar\",\"Tarih\",\"deger\") VALUES (?,?,?,?,1)"),
               {name, description, stored(amount), storedDay(day.date())});
    const qint64 no = m_db->lastInsertId();
    t.commit();
    return no;
}

void Ledger::deleteExpense(qint64 expenseKey)
{
    Transaction t(m_db);
    if (m_db->exec(QStringLiteral("DELETE FROM \"MasrafGiderler\" WHERE \"Kimlik\"=?"), {expenseKey}) != 1)
        throw LedgerConflict(QStringLiteral("Bu gider başka bir masada silinmiş; hiçbir şey değiştirilmedi."));
    t.commit();
}

// --- customer import -----------------------------------------------------------------------------

Ledger::ImportDone Ledger::importCustomers(const QVector<ImportRow>& rows)
{
    ImportDone done;
    Transaction t(m_db);
    for (const ImportRow& r : rows) {
        QVariant found;
        // an edited export names its customers: the number decides, whatever the telephone says
        if (r.customerNo > 0)
            found = m_db->scalar(QStringLiteral("SELECT \"MusteriNo\" FROM \"Musteriler\" WHERE \"MusteriNo\"=?"), {r.customerNo});
        // among all customers, also those this walk has stored
        if (found.isNull())
            found = m_db->scalar(QStringLiteral("SELECT \"MusteriNo\" FROM \"Musteriler\" WHERE %1=%2 ORDER BY \"MusteriNo\" LIMIT 1")
                                     .arg(m_db->textKey(QStringLiteral("\"TelefonNumarasi\"")), m_db->textKey(QStringLiteral("?"))),
                                 {r.phone});
        if (found.isNull()) {
            try {
                checkLengths({{"Musteriler", "AdiSoyadi", r.name}, {"Musteriler", "TelefonNumarasi", r.phone}});
                m_db->exec(QStringLiteral("INSERT INTO \"Musteriler\" (\"AdiSoyadi\",\"TelefonNumarasi\",\"ToplamBorc\") VALUES (?,?,0)"),
                           {r.name, r.phone});
                ++done.added;
            } catch (const AppError& e) {
                // what was stored before the row stays stored; when even that can't be stored the
                // operator reads both, the row's error first
                try {
                    t.commit();
                } catch (const AppError& c) {
                    throw DbError(e.text() + QStringLiteral("\nÖnceki satırlar da kaydedilemedi; hiçbir müşteri eklenmedi: ") + c.text(), e.details());
                }
                throw;
            }
        } else {
            try {
                checkLengths({{"Musteriler", "AdiSoyadi", r.name}, {"Musteriler", "TelefonNumarasi", r.phone}});
                m_db->exec(QStringLiteral("UPDATE \"Musteriler\" SET \"AdiSoyadi\"=?,\"TelefonNumarasi\"=? WHERE \"MusteriNo\"=?"),
                           {r.name, r.phone, found});
                ++done.updated;
            } catch (const AppError&) {
                ++done.failed;
            }
        }
    }
    t.commit();
    return done;
}
