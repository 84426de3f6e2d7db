#include "intake/PriceBreakdown.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/WidgetStyle.h"
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace PriceTexts {

QString rate(Money r) { return QStringLiteral("%") + r.plainText(); }

QString unitPrice(Money price)
{
    if (price.units() % 100 == 0) return price.text();
    QString t = price.text();                 // grouped, two decimals
    QString four = price.fixedText(4);        // the exact ten-thousandths
    return t.left(t.lastIndexOf(QLatin1Char(','))) + four.mid(four.lastIndexOf(QLatin1Char(',')));
}

QString deductionLines(const Pricing::Breakdown& b)
{
    QStringList l;
    for (int i = 0; i < b.deductions.size(); ++i)
        l << QStringLiteral("%1 (%2): %3").arg(b.deductions[i].name, rate(b.deductions[i].rate), b.deducted.value(i).text());
    return l.join(QLatin1Char('\n'));
}

} // namespace PriceTexts

namespace {
QLabel* valueLabel(const char* name, QWidget* parent, int px, bool bold)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    WidgetStyle::setPixelFont(l, px, bold);
    return l;
}
bool parsed(const QLineEdit* e, Money* out) { return !e->text().isEmpty() && Money::tryParse(e->text(), out); }
} // namespace

PriceBreakdown::PriceBreakdown(Database* db, QLineEdit* quantity, QLineEdit* yield, QLineEdit* amount, QWidget* parent)
    : QFrame(parent), m_db(db), m_quantity(quantity), m_yield(yield), m_amount(amount)
{
    setObjectName(QStringLiteral("FiyatDokumu"));
    setFrameShape(QFrame::StyledPanel);
    // a strip across the panel under the note: the figures in one line, the deductions in the
    // next, so the customer and day boxes keep their room
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(10, 1, 10, 1);
    v->setSpacing(0);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(6);
    LabelGunlukFiyat = valueLabel("LabelGunlukFiyat", this, 11, false);
    LabelBirimFiyat = valueLabel("LabelBirimFiyat", this, 12, true);
    LabelBrut = valueLabel("LabelBrut", this, 12, true);
    LabelKesintiler = valueLabel("LabelKesintiler", this, 11, false);
    LabelNet = valueLabel("LabelNet", this, 14, true);
    LabelNet->setStyleSheet(QStringLiteral("color: rgb(0, 110, 60);"));
    const QString captions[] = {QStringLiteral("Birim Fiyat:"), QStringLiteral("Brüt:"), QStringLiteral("Net:")};
    QLabel* values[] = {LabelBirimFiyat, LabelBrut, LabelNet};
    for (int i = 0; i < 3; ++i) {
        figures->addWidget(WidgetStyle::captionLabel(captions[i], this, 11, false));
        figures->addWidget(values[i]);
        figures->addSpacing(14);
    }
    figures->addStretch(1);
    // the price in force takes what room is left; the figures are never cut for it
    LabelGunlukFiyat->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    LabelGunlukFiyat->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    figures->addWidget(LabelGunlukFiyat, 1);
    v->addLayout(figures);
    v->addWidget(LabelKesintiler);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_quantity, &QLineEdit::textChanged, this, &PriceBreakdown::recompute);
    connect(m_yield, &QLineEdit::textChanged, this, &PriceBreakdown::recompute);
    connect(m_amount, &QLineEdit::textChanged, this, &PriceBreakdown::follow);
    recompute();
}

void PriceBreakdown::recompute()
{
    m_price = priceAt(Clock::now());
    setVisible(m_price.has_value());
    if (!m_price) {
        show(std::nullopt);
        return;
    }
    LabelGunlukFiyat->setText(QStringLiteral("Fiyat %1 / puan %2")
                                  .arg(m_price->price.text(), m_price->step.text()));
    Money kg, yield;
    if (!parsed(m_quantity, &kg) || !parsed(m_yield, &yield)) {
        // the amount computed from them goes with them; one the operator typed stays
        if (!m_computedText.isEmpty() && m_amount->text() == m_computedText) {
            m_writing = true;
            m_amount->clear();
            m_writing = false;
        }
        m_computedText.clear();
        show(std::nullopt);
        return;
    }
    try {
        const Pricing::Breakdown b = Pricing::compute(*m_price, kg, yield);
        m_computedText = b.net.fixedText(2);
        m_writing = true;
        m_amount->setText(m_computedText);
        m_writing = false;
        show(b);
    } catch (const AppError&) {
        // figures past the money range: the save names the box
        m_writing = false;
        show(std::nullopt);
    }
}

std::optional<Pricing::DayPrice> PriceBreakdown::priceAt(const QDateTime& at) const
{
    const quint64 generation = m_db->generationFor(Pricing::kTables);
    if (m_cachedAge.isValid() && m_cachedAge.elapsed() < 30000 && generation == m_cachedGeneration && at >= m_cachedFrom
        && (!m_cachedUntil.isValid() || at < m_cachedUntil))
        return m_cachedPrice;
    const Pricing::PriceBook book(m_db);
    m_cachedPrice = book.inForceAt(at);
    m_cachedUntil = book.nextChangeAfter(at);
    m_cachedFrom = at;
    m_cachedGeneration = generation;
    m_cachedAge.start();
    return m_cachedPrice;
}

void PriceBreakdown::postingStored(quint64 before, quint64 after)
{
    if (m_cachedAge.isValid() && m_cachedGeneration == before) m_cachedGeneration = after;
}

void PriceBreakdown::follow()
{
    if (m_writing || !m_price) return;
    Money kg, yield, amount;
    if (!parsed(m_quantity, &kg) || !parsed(m_yield, &yield) || !parsed(m_amount, &amount)) {
        show(std::nullopt);
        return;
    }
    try {
        show(Pricing::forAmount(*m_price, kg, yield, amount));
    } catch (const AppError&) {
        show(std::nullopt);
    }
}

void PriceBreakdown::show(const std::optional<Pricing::Breakdown>& b)
{
    m_shown = b;
    if (!b) {
        for (QLabel* l : {LabelBirimFiyat, LabelBrut, LabelKesintiler, LabelNet}) l->clear();
        return;
    }
    LabelBirimFiyat->setText(PriceTexts::unitPrice(b->unitPrice) + QStringLiteral(" TL/kg"));
    LabelBrut->setText(b->gross.text() + QStringLiteral(" TL"));
    LabelKesintiler->setText(b->deductions.isEmpty() ? QStringLiteral("Kesinti yok")
                                                     : PriceTexts::deductionLines(*b).replace(QLatin1Char('\n'), QStringLiteral(" · ")));
    LabelNet->setText(b->net.text() + QStringLiteral(" TL") + (b->typed ? QStringLiteral(" (elle)") : QString()));
}

QVector<Ledger::ReceiptLine> PriceBreakdown::linesFor(Money quantity, Money yield, Money amount, const QDateTime& at) const
{
    const std::optional<Pricing::DayPrice> price = priceAt(at);
    if (!price) return {};
    return Pricing::receiptLines(Pricing::forAmount(*price, quantity, yield, amount));
}
