/*
 * Builds a producer statement for a date range from the database and presents it as an Excel
 * workbook, a report data source and a tool window. build reads the identity numbers, then the
 * period's money lines, then the live receipts over the lines' number range, and joins them in
 * memory. It then spreads lines other than the hazelnut line into deduction columns and groups
 * receipts by producer, with subtotals and a grand total. Rows serves the statement's rows to the
 * report by field name or key, keeping a pointer to the statement rather than a copy. Each window
 * button runs prepare, which checks the dates, rebuilds the statement and points Rows and the
 * report layout at it before preview, print, PDF or Excel.
 */
#include "intake/MustahsilDokumu.h"
#include "data/Database.h"
#include "data/Pricing.h"
#include "data/Session.h"
#include "intake/PriceBreakdown.h"
#include "intake/ReceiptLayouts.h"
#include "platform/Clock.h"
#include "platform/Guard.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include "platform/WidgetStyle.h"
#include "platform/Workbook.h"
#include "platform/report/Report.h"
#include "platform/report/ReportCommands.h"
#include "platform/report/ReportPainter.h"
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <algorithm>

// The one open statement window; the QPointer becomes null when the window is destroyed, and
// openProducerStatement hands it to openToolWindow.
QPointer<TFormMustahsilDokumu> FormMustahsilDokumu;

namespace MustahsilDokumu {

namespace {
// Stored moments are compared as text, so a day's start is written in the same shape: 2026-03-05
// gives "2026-03-05 00:00:00". Paired with to.addDays(1) as an exclusive upper bound, every moment
// of the last day is included.
QString sortable(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"); }
// Heading of the last deduction column once there are more deduction names than
// Statement::kMaxColumns.
const QString kOther = QStringLiteral("Diğer Kesintiler");
} // namespace

QString Statement::periodText() const
{
    return QStringLiteral("Dönem: %1 - %2").arg(Regional::dateText(from), Regional::dateText(to));
}

// "2026-12-12 10:00:00": the day without a date parser (a season has 100.000 of them)
static QDate dayOf(const QString& moment)
{
    // Fewer than ten characters cannot hold "yyyy-MM-dd", so the result is an invalid date.
    if (moment.size() < 10) return QDate();
    // n reads len digits starting at from: for "2026-12-12 10:00:00", n(0,4) is 2026, n(5,2) is 12
    // and n(8,2) is 12.
    auto n = [&](int from, int len) {
        int v = 0;
        for (int k = from; k < from + len; ++k) v = v * 10 + (moment[k].unicode() - u'0');
        return v;
    };
    return QDate(n(0, 4), n(5, 2), n(8, 2));
}

// The texts of a column read as one shared copy per distinct text, converted once: a season's
// 400.000 money lines carry a handful of names, its 100.000 receipts a few thousand producers.
// Texts are kept under a number (0 for a column of few values, the customer for producers):
// the last text kept under it is the one usually met again.
class TextReader {
public:
    // Reuses a QString already built from equal bytes when it was the last text kept under
    // `under`, or, under 0, any of up to 64 kept texts. Otherwise it converts the bytes once and
    // keeps the result. If no UTF-8 view is available, it falls back to st.text.
    QString read(const PreparedStatement& st, int col, qint64 under = 0)
    {
        QByteArrayView v;
        if (!st->utf8(col, &v)) return st.text(col);
        // A null view gives a null QString, and nothing is kept for it.
        if (v.data() == nullptr) return QString();
        auto it = m_last.find(under);
        if (it != m_last.end() && QByteArrayView(it->bytes) == v) return it->text;
        // a column of few values: every text met is kept
        if (under == 0)
            for (const Kept& k : m_few)
                if (QByteArrayView(k.bytes) == v) {
                    m_last.insert(under, k);
                    return k.text;
                }
        Kept k{QByteArray(v.data(), v.size()), QString::fromUtf8(v.data(), v.size())};
        // m_few stops growing at 64 entries; texts met after that are remembered only as the last
        // one under their number.
        if (under == 0 && m_few.size() < 64) m_few.push_back(k);
        m_last.insert(under, k);
        return k.text;
    }

private:
    struct Kept { QByteArray bytes; QString text; };
    // One entry per number, replaced each time a different text is read under it.
    QHash<qint64, Kept> m_last;
    QVector<Kept> m_few;
};

Statement build(Database* db, const QDate& from, const QDate& to)
{
    Statement s;
    s.from = from;
    s.to = to;
    // Customer number to identity number, read once for the whole table; customers with no entry
    // get an empty text through tc.value.
    QHash<qint64, QString> tc;
    {
        PreparedStatement st = db->prepared(QStringLiteral("SELECT \"MusteriNo\",\"TCKimlikNo\" FROM \"MusteriKimlik\""));
        while (st.step()) tc.insert(st.integer(0), st.text(1));
        st.reset();
    }
    // Two plain passes rather than one join: the period's money lines in stored order (they carry
    // the receipt's moment), then the live receipts over the numbers those lines name, read along
    // the receipt number's index; the two meet in memory. A join read the receipts in date order,
    // one scattered page at a time. Lines of cancelled receipts find no live receipt and drop out.
    struct Line { qint64 no; QString name; Money quantity, price, amount; };
    std::vector<Line> lines;
    lines.reserve(4096);
    // The range starts empty (highest below lowest), so the first line sets both bounds to its own
    // number.
    qint64 lowest = 0, highest = -1;
    {
        PreparedStatement st = db->prepared(QStringLiteral(
            "SELECT \"HizmetNo\", \"IslemAdi\", ifnull(\"miktar\",0), ifnull(\"fiyat\",0), \"tutar\" FROM \"uretim_hizmette_islemler\" "
            "WHERE \"tutar\" IS NOT NULL AND \"tarih\" >= ? AND \"tarih\" < ?"));
        // From the first day's midnight up to, but not including, midnight after `to`.
        st.bindAll({sortable(from), sortable(to.addDays(1))});
        // Line names come under number 0, so they share copies; columnOf below depends on that
        // sharing.
        TextReader names;
        while (st.step()) {
            Line l;
            l.no = st.integer(0);
            l.name = names.read(st, 1);
            l.quantity = Money::fromUnits(st.integer(2));
            l.price = Money::fromUnits(st.integer(3));
            l.amount = Money::fromUnits(st.integer(4));
            // Only true for the first line read.
            if (highest < lowest) lowest = highest = l.no;
            lowest = std::min(lowest, l.no);
            highest = std::max(highest, l.no);
            lines.push_back(std::move(l));
        }
        st.reset();
    }
    QVector<Row> receipts;
    // receipt numbers run on one after another: where they lie close together the receipt of a
    // number is found by its place in the range, otherwise through a hash
    QHash<qint64, int> byNumber;
    std::vector<int> byPlace;
    // Example: 1000 lines whose numbers span 3000 gives 3000 < 5024, so a 3001-slot vector is
    // used, with -1 for "no receipt". A span of 100000 falls back to the hash. The 1024 lets small
    // periods use the vector.
    const bool dense = !lines.empty() && highest - lowest < qint64(lines.size()) * 4 + 1024;
    if (dense) byPlace.assign(size_t(highest - lowest + 1), -1);
    if (!lines.empty()) {
        PreparedStatement st = db->prepared(QStringLiteral(
            "SELECT \"HizmetNo\", \"VerilisTarihi\", ifnull(\"MusteriNo\",0), \"MusteriAdi\", ifnull(\"RANDIMAN\",0) FROM \"uretim_hizmet\" "
            "WHERE \"HizmetNo\" >= ? AND \"HizmetNo\" <= ? AND \"VerilisTarihi\" >= ? AND \"VerilisTarihi\" < ?"));
        // A receipt must also lie in the period by its own moment, so a line whose receipt moment
        // falls outside the period finds no receipt and drops out.
        st.bindAll({lowest, highest, sortable(from), sortable(to.addDays(1))});
        if (!dense) byNumber.reserve(int(lines.size() / 3) + 1);
        // no more receipts than lines, nor than numbers between the lowest and highest
        receipts.reserve(qsizetype(std::min<qint64>(qint64(lines.size()), highest - lowest + 1)));
        TextReader producers;
        while (st.step()) {
            Row r;
            r.receiptNo = st.integer(0);
            r.moment = st.text(1);
            r.date = dayOf(r.moment);
            r.customerNo = st.integer(2);
            // Read under the customer number: a customer's receipts usually repeat the same name,
            // so the last text kept for that customer is reused.
            r.producer = producers.read(st, 3, r.customerNo);
            r.tcKimlik = tc.value(r.customerNo);
            r.yield = Money::fromUnits(st.integer(4));
            r.receipts = 1;
            // Records the receipt's future index in `receipts`, the slot lines are matched against
            // below.
            if (dense) byPlace[size_t(r.receiptNo - lowest)] = int(receipts.size());
            else byNumber.insert(r.receiptNo, int(receipts.size()));
            receipts.push_back(std::move(r));
        }
        st.reset();
    }
    struct Cut { int receipt; int name; Money amount; };
    QVector<Cut> cuts;
    QStringList names;
    const QString hazelnut = Pricing::hazelnutLineName();
    // priced marks a receipt that already took its hazelnut line; hasLines marks a receipt that
    // any line matched.
    QVector<bool> priced(receipts.size(), false), hasLines(receipts.size(), false);
    // a line's name as a column: -1 for the hazelnut line, else its place in `names`; the lines'
    // names are shared copies, known again by where their letters lie
    struct Seen { const QChar* letters; qsizetype size; int column; };
    QVector<Seen> seen;
    // Returns the name's place in `names`, appending a new name, so columns follow the order names
    // are first met.
    auto deductionColumn = [&](const QString& name) {
        int column = int(names.indexOf(name));
        if (column < 0) {
            column = int(names.size());
            names << name;
        }
        return column;
    };
    // Matches first by the letters' address and size, which works because TextReader hands out
    // shared copies for equal bytes. On a miss, it falls back to comparing with the hazelnut name
    // and to deductionColumn. Only the first 16 addresses are remembered; a later miss just costs
    // the slower comparison.
    auto columnOf = [&](const QString& name) {
        for (const Seen& k : seen)
            if (k.letters == name.constData() && k.size == name.size()) return k.column;
        const int column = name == hazelnut ? -1 : deductionColumn(name);
        if (seen.size() < 16) seen.push_back({name.constData(), name.size(), column});
        return column;
    };
    for (const Line& l : lines) {
        int at = -1;
        if (dense) at = byPlace[size_t(l.no - lowest)];
        else if (const auto found = byNumber.constFind(l.no); found != byNumber.constEnd()) at = *found;
        // No live receipt of this number in the period: the line is ignored.
        if (at < 0) continue;
        Row& r = receipts[at];
        hasLines[at] = true;
        const int column = columnOf(l.name);
        // The receipt's first hazelnut line sets its quantity, unit price and gross.
        if (column < 0 && !priced[at]) {
            priced[at] = true;
            r.quantity = l.quantity;
            r.unitPrice = l.price;
            r.gross = l.amount;
        } else {
            // a second hazelnut line of one receipt is a deduction column of its own name
            cuts.push_back({at, column >= 0 ? column : deductionColumn(l.name), -l.amount});
        }
        // Every matched line, hazelnut or deduction, adds to net.
        r.net += l.amount;
    }
    // more deduction names than the page has columns for: the last column takes the rest
    if (names.size() > Statement::kMaxColumns) {
        // Keeps the first kMaxColumns-1 names; the kOther column follows them.
        names = names.mid(0, Statement::kMaxColumns - 1);
        names << kOther;
    }
    s.deductionNames = names;
    for (int i = 0; i < receipts.size(); ++i)
        if (hasLines[i]) receipts[i].deducted.fill(Money(), names.size());
    // std::min sends every column at or past the last kept one into the last, so after trimming,
    // all merged names add up under kOther.
    for (const Cut& c : cuts) receipts[c.receipt].deducted[std::min(c.name, int(names.size()) - 1)] += c.amount;

    // a producer's receipts together, producers in Turkish alphabetical order, each one's
    // receipts by moment
    struct Producer { QString name; qint64 customerNo; QVector<int> receipts; };
    QVector<Producer> producers;
    {
        // Keyed by customer number and name together: one customer under two names, or one name
        // for two customers, gives two groups.
        QHash<QPair<qint64, QString>, int> byKey;
        for (int i = 0; i < receipts.size(); ++i) {
            // receipts without money lines were entered without a day's price: not part of the
            // statement
            if (!hasLines[i]) continue;
            const QPair<qint64, QString> key(receipts[i].customerNo, receipts[i].producer);
            auto it = byKey.find(key);
            if (it == byKey.end()) {
                it = byKey.insert(key, int(producers.size()));
                producers.push_back({receipts[i].producer, receipts[i].customerNo, {}});
            }
            producers[*it].receipts << i;
        }
    }
    // Producers are ordered by TextRules::compare on the name, and equal names by customer number.
    std::sort(producers.begin(), producers.end(), [](const Producer& a, const Producer& b) {
        const int c = TextRules::compare(a.name, b.name);
        return c != 0 ? c < 0 : a.customerNo < b.customerNo;
    });

    // Sums quantity, gross, net, receipt count and each deduction; yield and unit price are not
    // summed, so totals keep their defaults.
    auto add = [&](Row& total, const Row& r) {
        total.quantity += r.quantity;
        total.gross += r.gross;
        total.net += r.net;
        total.receipts += r.receipts;
        for (int i = 0; i < names.size(); ++i) total.deducted[i] += r.deducted[i];
    };
    Row grand;
    grand.kind = RowKind::GrandTotal;
    grand.deducted.fill(Money(), names.size());
    s.rows.reserve(receipts.size() + producers.size() + 1);
    for (Producer& p : producers) {
        // Moments compare as text, which orders "yyyy-MM-dd hh:mm:ss" values by time; equal
        // moments fall back to receipt number.
        std::sort(p.receipts.begin(), p.receipts.end(), [&](int a, int b) {
            const int c = receipts[a].moment.compare(receipts[b].moment);
            return c != 0 ? c < 0 : receipts[a].receiptNo < receipts[b].receiptNo;
        });
        Row sub;
        sub.kind = RowKind::ProducerTotal;
        sub.customerNo = p.customerNo;
        sub.producer = p.name;
        // A producer total shows the identity number of its earliest receipt.
        sub.tcKimlik = receipts[p.receipts.first()].tcKimlik;
        sub.deducted.fill(Money(), names.size());
        for (int i : p.receipts) {
            add(sub, receipts[i]);
            // Each receipt belongs to exactly one producer, so a receipt moved out here is never
            // read again.
            s.rows.push_back(std::move(receipts[i]));
        }
        add(grand, sub);
        s.rows.push_back(std::move(sub));
    }
    // The grand total is always the last row; with no matching lines it is the only row, with zero
    // receipts.
    s.rows.push_back(std::move(grand));
    return s;
}

namespace {
// Eight fixed headings, then one per deduction name, then net: the same column order writeXlsx and
// the report fields use.
QStringList headings(const Statement& s)
{
    QStringList h = {QStringLiteral("Tarih"), QStringLiteral("Fiş No"), QStringLiteral("Üretici"), QStringLiteral("T.C. Kimlik No"),
                     QStringLiteral("Miktar (kg)"), QStringLiteral("Randıman"), QStringLiteral("Birim Fiyat"), QStringLiteral("Brüt Tutar")};
    h << s.deductionNames << QStringLiteral("Net Ödenen");
    return h;
}

QString producerText(const Row& r)
{
    switch (r.kind) {
    case RowKind::Receipt: return r.producer;
    // Example: "ARA TOPLAM: <producer> (3 fiş)".
    case RowKind::ProducerTotal: return QStringLiteral("ARA TOPLAM: %1 (%2 fiş)").arg(r.producer).arg(r.receipts);
    case RowKind::GrandTotal: return QStringLiteral("GENEL TOPLAM (%1 fiş)").arg(r.receipts);
    }
    return QString();
}
} // namespace

// The title goes in row 1, the period in row 2, headings in row 4 and data from row 5. Deductions
// fill columns 9 to 8+n and net goes in 9+n. Date, receipt number, yield and unit price are
// written only for receipt rows.
void writeXlsx(const Statement& s, const QString& path)
{
    Workbook::Writer w(QStringLiteral("Müstahsil Dökümü"), Workbook::Writer::Order::RowByRow);
    w.setText(1, 1, QStringLiteral("MÜSTAHSİL DÖKÜMÜ"));
    w.setBold(1, 1);
    w.setText(2, 1, s.periodText());
    const QStringList h = headings(s);
    for (int c = 0; c < h.size(); ++c) {
        w.setText(4, c + 1, h[c]);
        w.setBold(4, c + 1);
    }
    int row = 5;
    for (const Row& r : s.rows) {
        if (r.kind == RowKind::Receipt) {
            w.setDate(row, 1, r.date);
            w.setNumber(row, 2, double(r.receiptNo), QStringLiteral("0"));
        }
        w.setText(row, 3, producerText(r));
        // The grand total never shows an identity number.
        if (!r.tcKimlik.isEmpty() && r.kind != RowKind::GrandTotal) w.setText(row, 4, r.tcKimlik);
        w.setMoney(row, 5, r.quantity, QStringLiteral("#,##0.00"));
        if (r.kind == RowKind::Receipt) {
            w.setMoney(row, 6, r.yield, QStringLiteral("0.00"));
            w.setMoney(row, 7, r.unitPrice, QStringLiteral("#,##0.00##"));
        }
        w.setMoney(row, 8, r.gross);
        for (int i = 0; i < s.deductionNames.size(); ++i) w.setMoney(row, 9 + i, r.deducted[i]);
        w.setMoney(row, 9 + int(s.deductionNames.size()), r.net);
        // Total rows are bold across every heading column.
        if (r.kind != RowKind::Receipt)
            for (int c = 1; c <= h.size(); ++c) w.setBold(row, c);
        ++row;
    }
    w.setColumnWidth(3, 34);
    w.autoFitColumns();
    w.save(path);
}

// The statement is held by pointer, so its owner keeps it alive and calls this with nullptr before
// replacing it. The per-value text caches are emptied, m_current is set to the first row or -1,
// and listeners are told through rowsReset.
void Rows::setStatement(const Statement* s)
{
    m_s = s;
    m_current = s && !s->rows.isEmpty() ? 0 : -1;
    m_dayTexts.clear();
    m_quantityTexts.clear();
    m_yieldTexts.clear();
    m_unitPriceTexts.clear();
    emit rowsReset();
}

int Rows::rowCount() { return m_s ? int(m_s->rows.size()) : 0; }

QStringList Rows::fieldNames()
{
    QStringList f = {QStringLiteral("Tarih"), QStringLiteral("FisNo"), QStringLiteral("Uretici"), QStringLiteral("TCKimlikNo"),
                     QStringLiteral("Miktar"), QStringLiteral("Randiman"), QStringLiteral("BirimFiyat"), QStringLiteral("Brut"),
                     QStringLiteral("Net"), QStringLiteral("Donem")};
    // One field per deduction column, Kesinti1 to Kesintin; with no statement there are none.
    for (int i = 1; i <= (m_s ? m_s->deductionNames.size() : 0); ++i) f << QStringLiteral("Kesinti%1").arg(i);
    return f;
}

bool Rows::isMoneyField(const QString& field)
{
    // Brut, Net and every Kesinti field, compared without case.
    return field.compare(QLatin1String("Brut"), Qt::CaseInsensitive) == 0 || field.compare(QLatin1String("Net"), Qt::CaseInsensitive) == 0
           || field.startsWith(QLatin1String("Kesinti"), Qt::CaseInsensitive);
}

namespace {
// the fields by number; the deductions follow from kDeduction on, one number each
enum FieldNo { kTarih, kFisNo, kUretici, kTCKimlikNo, kMiktar, kRandiman, kBirimFiyat, kBrut, kNet, kDonem, kDeduction };

// a text made once per value
template <typename Make>
const QString& textOnce(QHash<qint64, QString>& texts, qint64 value, Make make)
{
    // Looks up the value's text, building and storing it through make() only on the first request.
    auto it = texts.find(value);
    if (it == texts.end()) it = texts.insert(value, make());
    return *it;
}
} // namespace

int Rows::fieldKey(const QString& field)
{
    // Listed in the same order as FieldNo, so a name's index is its key.
    static const char* const names[] = {"Tarih", "FisNo", "Uretici", "TCKimlikNo", "Miktar", "Randiman", "BirimFiyat", "Brut", "Net", "Donem"};
    for (int k = 0; k < kDeduction; ++k)
        if (field.compare(QLatin1String(names[k]), Qt::CaseInsensitive) == 0) return k;
    if (field.startsWith(QLatin1String("Kesinti"), Qt::CaseInsensitive)) {
        bool ok = false;
        // Seven is the length of "Kesinti": "Kesinti3" gives 3 and so key 12, since kDeduction is
        // 10.
        const int i = field.mid(7).toInt(&ok);
        if (ok && i >= 1) return kDeduction + i - 1;
    }
    return -1;
}

QVariant Rows::valueAt(int row, const QString& field) { return valueAtKey(row, fieldKey(field)); }

QVariant Rows::valueAtKey(int row, int key)
{
    // No statement, an out-of-range row or an unknown field yields a null QVariant.
    if (!m_s || row < 0 || row >= m_s->rows.size() || key < 0) return QVariant();
    const Row& r = m_s->rows[row];
    const bool receipt = r.kind == RowKind::Receipt;
    switch (key) {
    case kTarih:
        if (!receipt) return QString();
        // Date texts are cached by Julian day, since many receipts share a day.
        return textOnce(m_dayTexts, r.date.toJulianDay(), [&] { return Regional::dateText(r.date); });
    case kFisNo: return receipt ? QString::number(r.receiptNo) : QString();
    case kUretici: return producerText(r);
    case kTCKimlikNo: return r.kind == RowKind::GrandTotal ? QString() : r.tcKimlik;
    case kMiktar:
        // a receipt's weight repeats across the season; the totals' are their own
        if (!receipt) return r.quantity.text();
        return textOnce(m_quantityTexts, r.quantity.units(), [&] { return r.quantity.text(); });
    case kRandiman:
        if (!receipt) return QString();
        return textOnce(m_yieldTexts, r.yield.units(), [&] { return r.yield.plainText(); });
    case kBirimFiyat:
        if (!receipt) return QString();
        return textOnce(m_unitPriceTexts, r.unitPrice.units(), [&] { return PriceTexts::unitPrice(r.unitPrice); });
    case kBrut: return QVariant::fromValue(r.gross);
    case kNet: return QVariant::fromValue(r.net);
    case kDonem: return m_s->periodText();
    default: {
        const int i = key - kDeduction;
        // A deduction key past this row's columns yields a null QVariant.
        if (i < r.deducted.size()) return QVariant::fromValue(r.deducted[i]);
        return QVariant();
    }
    }
}

} // namespace MustahsilDokumu

// ------------------------------------------------------------------------------------ window

TFormMustahsilDokumu::TFormMustahsilDokumu(Session* session, QWidget* opener)
    : ToolWindow(opener, false), m_session(session), m_rows(new MustahsilDokumu::Rows(this))
{
    setObjectName(QStringLiteral("FormMustahsilDokumu"));
    setWindowTitle(QStringLiteral("Müstahsil Dökümü"));
    WidgetStyle::setPixelFont(this, 14);
    auto* g = new QGridLayout(this);
    g->setContentsMargins(14, 12, 14, 12);
    const QDate today = Clock::today();
    // The range defaults to the first of the current month through today.
    DateBaslangic = new QDateEdit(QDate(today.year(), today.month(), 1), this);
    DateBaslangic->setObjectName(QStringLiteral("DateBaslangic"));
    DateBitis = new QDateEdit(today, this);
    DateBitis->setObjectName(QStringLiteral("DateBitis"));
    for (QDateEdit* d : {DateBaslangic, DateBitis}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
        d->setMinimumHeight(34);
    }
    g->addWidget(WidgetStyle::captionLabel(QStringLiteral("Başlangıç Tarihi :"), this, 14, true), 0, 0);
    g->addWidget(DateBaslangic, 0, 1);
    g->addWidget(WidgetStyle::captionLabel(QStringLiteral("Bitiş Tarihi :"), this, 14, true), 1, 0);
    g->addWidget(DateBitis, 1, 1);
    auto* buttons = new QHBoxLayout;
    ButtonOnizle = new QPushButton(QStringLiteral("Önizle"), this);
    ButtonOnizle->setObjectName(QStringLiteral("ButtonOnizle"));
    ButtonYazdir = new QPushButton(QStringLiteral("Yazdır"), this);
    ButtonYazdir->setObjectName(QStringLiteral("ButtonYazdir"));
    ButtonPdf = new QPushButton(QStringLiteral("PDF"), this);
    ButtonPdf->setObjectName(QStringLiteral("ButtonPdf"));
    ButtonExcel = new QPushButton(QStringLiteral("Excel"), this);
    ButtonExcel->setObjectName(QStringLiteral("ButtonExcel"));
    ButtonKapat = new QPushButton(QStringLiteral("Kapat"), this);
    ButtonKapat->setObjectName(QStringLiteral("ButtonKapat"));
    for (QPushButton* b : {ButtonOnizle, ButtonYazdir, ButtonPdf, ButtonExcel, ButtonKapat}) {
        b->setMinimumHeight(42);
        WidgetStyle::setPixelFont(b, 14, true);
        buttons->addWidget(b);
    }
    g->addLayout(buttons, 2, 0, 1, 2);
    LabelOzet = new QLabel(QStringLiteral("Yalnızca günlük fiyatla girilen fişler (fiyat ve kesinti satırları olanlar) dökülür."), this);
    LabelOzet->setObjectName(QStringLiteral("LabelOzet"));
    LabelOzet->setWordWrap(true);
    g->addWidget(LabelOzet, 3, 0, 1, 2);

    // Built with no deduction columns and fed from m_rows and the producer table; prepare swaps in
    // a layout once the deduction names are known.
    m_report = makeReport(ReceiptLayouts::producerStatement({}), this,
                          {{ReceiptLayouts::dsProducerStatement, m_rows}, {ReceiptLayouts::dsProfile, session->tableUreticiler}});
    m_report->setObjectName(QStringLiteral("frxMustahsilDokumu"));

    connect(ButtonOnizle, &QPushButton::clicked, this, guarded(this, &TFormMustahsilDokumu::ButtonOnizleClick));
    connect(ButtonYazdir, &QPushButton::clicked, this, guarded(this, &TFormMustahsilDokumu::ButtonYazdirClick));
    connect(ButtonPdf, &QPushButton::clicked, this, guarded(this, &TFormMustahsilDokumu::ButtonPdfClick));
    connect(ButtonExcel, &QPushButton::clicked, this, guarded(this, &TFormMustahsilDokumu::ButtonExcelClick));
    connect(ButtonKapat, &QPushButton::clicked, this, &QWidget::close);
    resize(560, 220);
    centre();
}

bool TFormMustahsilDokumu::prepare()
{
    if (DateBitis->date() < DateBaslangic->date()) {
        Messages::warning(QStringLiteral("Bitiş tarihi başlangıç tarihinden önce olamaz."));
        return false;
    }
    // Rows points into m_statement, so it is detached before the statement is overwritten.
    m_rows->setStatement(nullptr);
    m_statement = MustahsilDokumu::build(m_session->baglanti, DateBaslangic->date(), DateBitis->date());
    const MustahsilDokumu::Row& total = m_statement.grandTotal();
    // Nothing to print: the window reports it and Rows stays detached.
    if (total.receipts == 0) {
        Messages::info(QStringLiteral("Bu dönemde günlük fiyatla girilmiş fiş yok."));
        return false;
    }
    // Deductions are shown as gross minus net, which equals the sum of all deduction columns.
    LabelOzet->setText(QStringLiteral("%1 fiş, %2 kg; brüt %3 TL, kesinti %4 TL, net %5 TL.")
                           .arg(total.receipts).arg(total.quantity.text(), total.gross.text(), (total.gross - total.net).text(),
                                                    total.net.text()));
    m_rows->setStatement(&m_statement);
    // The layout is rebuilt with this statement's deduction names so its columns match the Kesinti
    // fields.
    m_report->setLayout(ReceiptLayouts::producerStatement(m_statement.deductionNames));
    return true;
}

void TFormMustahsilDokumu::ButtonOnizleClick()
{
    if (!prepare()) return;
    m_report->ShowReport();
}

void TFormMustahsilDokumu::ButtonYazdirClick()
{
    if (!prepare()) return;
    m_report->PrepareReport();
    m_report->printPrepared(true, 1);
}

void TFormMustahsilDokumu::ButtonPdfClick()
{
    if (!prepare()) return;
    // m_pdfPath, when set, is used; otherwise the workbook export path has its last five
    // characters replaced by ".pdf".
    QString path = m_pdfPath;
    if (path.isEmpty()) {
        path = Workbook::newExportPath(QStringLiteral("Mustahsil_Dokumu"));
        path.chop(5);
        path += QStringLiteral(".pdf");
    }
    m_report->PrepareReport();
    ReportPainter::writePdf(m_report->prepared(), path);
    // m_lastSaved holds the path of the latest PDF or workbook written.
    m_lastSaved = path;
    Messages::info(QStringLiteral("PDF dosyası kaydedildi.\r\nDosya: %1").arg(QDir::toNativeSeparators(path)));
}

void TFormMustahsilDokumu::ButtonExcelClick()
{
    if (!prepare()) return;
    const QString path = Workbook::newExportPath(QStringLiteral("Mustahsil_Dokumu"));
    MustahsilDokumu::writeXlsx(m_statement, path);
    m_lastSaved = path;
    Workbook::handOver(path);
}

TFormMustahsilDokumu* openProducerStatement(Session* session, QWidget* opener)
{
    // Uses the shared FormMustahsilDokumu pointer with openToolWindow.
    return openToolWindow(FormMustahsilDokumu, session, opener);
}
