/*
 * Wraps the intake print buffer as a row source that passes its rows, cursor and signals straight
 * through and adds computed price fields. The added fields come from the pricing lines stored
 * under the row's receipt number in Alan5, which are turned into a Pricing::Breakdown. The
 * breakdown is cached by receipt number and database generation, so the many price fields of one
 * row cost one read. Names outside priceFields are read from the buffer as they are.
 */
#include "intake/ReceiptPriceRows.h"
#include "intake/PriceBreakdown.h"
#include "data/Database.h"

ReceiptPriceRows::ReceiptPriceRows(RowSource* buffer, Database* db, QObject* parent)
    : RowSource(parent), m_buffer(buffer), m_db(db)
{
    // Forwarding the buffer's signals lets a view over this wrapper refresh whenever the buffer
    // changes.
    connect(buffer, &RowSource::rowsReset, this, &RowSource::rowsReset);
    connect(buffer, &RowSource::currentRowChanged, this, &RowSource::currentRowChanged);
    connect(buffer, &RowSource::rowChanged, this, &RowSource::rowChanged);
}

QStringList ReceiptPriceRows::priceFields()
{
    // Six fixed names plus three per named deduction: 6 + 3 × 5 = 21 fields.
    QStringList f = {QStringLiteral("BirimFiyat"), QStringLiteral("BrutTutar"), QStringLiteral("NetTutar"),
                     QStringLiteral("ToplamKesinti"), QStringLiteral("KesintiDokumu"), QStringLiteral("FiyatDokumu")};
    for (int i = 1; i <= kNamedDeductions; ++i)
        f << QStringLiteral("Kesinti%1Adi").arg(i) << QStringLiteral("Kesinti%1Oran").arg(i) << QStringLiteral("Kesinti%1Tutar").arg(i);
    return f;
}

int ReceiptPriceRows::rowCount() { return m_buffer ? m_buffer->rowCount() : 0; }
int ReceiptPriceRows::currentRow() { return m_buffer ? m_buffer->currentRow() : -1; }
void ReceiptPriceRows::setCurrentRow(int row) { if (m_buffer) m_buffer->setCurrentRow(row); }
// The buffer's names come first, then the price names; without a buffer only the price names are
// returned.
QStringList ReceiptPriceRows::fieldNames() { return (m_buffer ? m_buffer->fieldNames() : QStringList()) << priceFields(); }

bool ReceiptPriceRows::isMoneyField(const QString& field)
{
    static const QStringList money = {QStringLiteral("BirimFiyat"), QStringLiteral("BrutTutar"), QStringLiteral("NetTutar"),
                                      QStringLiteral("ToplamKesinti")};
    if (money.contains(field, Qt::CaseInsensitive)) return true;
    // This shape covers Kesinti1Tutar to Kesinti5Tutar, and also any buffer field named that way.
    if (field.startsWith(QLatin1String("Kesinti"), Qt::CaseInsensitive) && field.endsWith(QLatin1String("Tutar"), Qt::CaseInsensitive)) return true;
    return m_buffer && m_buffer->isMoneyField(field);
}

QVariant ReceiptPriceRows::total(Total fn, const QString& field)
{
    // The buffer's own fields are totalled by the buffer; computed fields go to RowSource::total.
    if (m_buffer && m_buffer->fieldNames().contains(field, Qt::CaseInsensitive)) return m_buffer->total(fn, field);
    return RowSource::total(fn, field);
}

const std::optional<Pricing::Breakdown>& ReceiptPriceRows::breakdownOf(int row)
{
    const QString no = m_buffer->valueAt(row, QStringLiteral("Alan5")).toString().trimmed();
    // every field of a row reads the same lines: they are read once, and again after anything
    // was written to the file (a cancel, another desk)
    const quint64 generation = m_db->generation();
    if (no != m_cachedNo || generation != m_cachedGeneration) {
        m_cachedNo = no;
        m_cachedGeneration = generation;
        bool ok = false;
        // A number like "1042" loads its lines; an empty or non-numeric Alan5 caches nullopt, so
        // the row is not read again until the number or the generation changes.
        const qint64 n = no.toLongLong(&ok);
        m_cached = ok ? Pricing::fromLines(Pricing::storedLines(m_db, n)) : std::nullopt;
    }
    return m_cached;
}

QVariant ReceiptPriceRows::valueAt(int row, const QString& field)
{
    if (!m_buffer) return QVariant();
    if (!priceFields().contains(field, Qt::CaseInsensitive)) return m_buffer->valueAt(row, field);
    const std::optional<Pricing::Breakdown>& b = breakdownOf(row);
    if (!b) return QVariant();
    auto is = [&](const char* name) { return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("BirimFiyat")) return QVariant::fromValue(b->unitPrice);
    if (is("BrutTutar")) return QVariant::fromValue(b->gross);
    if (is("NetTutar")) return QVariant::fromValue(b->net);
    if (is("ToplamKesinti")) return QVariant::fromValue(b->totalDeducted());
    if (is("KesintiDokumu")) return PriceTexts::deductionLines(*b);
    if (is("FiyatDokumu")) {
        QStringList l;
        l << QStringLiteral("Birim Fiyat: %1 TL/kg   Brüt: %2 TL").arg(PriceTexts::unitPrice(b->unitPrice), b->gross.text());
        if (!b->deductions.isEmpty()) l << PriceTexts::deductionLines(*b);
        l << QStringLiteral("Net Ödenecek: %1 TL").arg(b->net.text());
        return l.join(QLatin1Char('\n'));
    }
    // For "Kesinti2Oran" the stem "Kesinti2" matches and the next character 'O' is not a digit, so
    // part is "Oran". The digit test stops "Kesinti1" from matching a name such as "Kesinti12...".
    for (int i = 1; i <= kNamedDeductions; ++i) {
        const QString stem = QStringLiteral("Kesinti%1").arg(i);
        if (!field.startsWith(stem, Qt::CaseInsensitive) || field.size() == stem.size() || field[stem.size()].isDigit()) continue;
        // A receipt with two deductions gives empty Kesinti3 to Kesinti5 fields.
        if (i > b->deductions.size()) return QVariant();
        const QString part = field.mid(stem.size());
        if (part.compare(QLatin1String("Adi"), Qt::CaseInsensitive) == 0) return b->deductions[i - 1].name;
        if (part.compare(QLatin1String("Oran"), Qt::CaseInsensitive) == 0) return PriceTexts::rate(b->deductions[i - 1].rate);
        // Any other suffix, here Tutar, gives the deducted amount; value returns a default Money
        // when the list is shorter.
        return QVariant::fromValue(b->deducted.value(i - 1));
    }
    return QVariant();
}
