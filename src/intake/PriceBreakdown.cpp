#include "intake/PriceBreakdown.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Guard.h"
#include "platform/WidgetStyle.h"
#include <QHBoxLayout>
#include <algorithm>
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
    v->addLayout(figures);
    // the price in force beside the deductions, both whole: sharing the figures' line, it was
    // the one cut when the figures grew
    auto* terms = new QHBoxLayout;
    terms->setSpacing(14);
    terms->addWidget(LabelKesintiler, 1);
    LabelGunlukFiyat->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    terms->addWidget(LabelGunlukFiyat);
    v->addLayout(terms);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, [this] { Guard::runDeferred([this] { retry(); }); });
    connect(m_quantity, &QLineEdit::textChanged, this, &PriceBreakdown::recompute);
    connect(m_yield, &QLineEdit::textChanged, this, &PriceBreakdown::recompute);
    connect(m_amount, &QLineEdit::textChanged, this, &PriceBreakdown::follow);
    recompute();
}

// The boxes are filled by code as well as by keys (the scale, a picked receipt, a cleared form):
// nothing may be thrown back through their signals into whoever set the text.
void PriceBreakdown::recompute() { Guard::runDeferred([this] { recomputeNow(); }); }
void PriceBreakdown::follow() { Guard::runDeferred([this] { followNow(); }); }

bool PriceBreakdown::lookUpPrice()
{
    // a database that did not answer is not asked again at every key: each try may wait for
    // the network
    if (m_unavailable && m_unavailableSince.isValid() && m_unavailableSince.elapsed() < m_retry->interval()) return false;
    try {
        m_price = priceAt(Clock::now());
    } catch (const DbError& e) {
        priceLost(e.text());
        return false;
    }
    if (m_unavailable) {
        m_unavailable = false;
        m_retry->stop();
        m_retry->setInterval(kRetryMs);
        LabelKesintiler->setToolTip(QString());
    }
    return true;
}

void PriceBreakdown::priceLost(const QString& why)
{
    m_price.reset();
    m_cachedAge.invalidate();   // the next look-up asks the database, whatever it held
    m_unavailableSince.start();
    // a server away for long is asked less and less often (a try may hold the desk for the
    // connection's time-out), at least once a minute
    if (m_unavailable) m_retry->setInterval(std::min(m_retry->interval() * 2, 60000));
    m_retry->start();
    if (m_unavailable) return;   // said once; the strip still says it
    m_unavailable = true;
    show(std::nullopt);
    setVisible(true);
    LabelGunlukFiyat->setText(QStringLiteral("Günün fiyatı alınamıyor"));
    LabelKesintiler->setText(QStringLiteral("Veritabanına ulaşılamıyor: tutarı elle yazınız. Bağlantı gelince fiyat yeniden hesaplanır."));
    LabelKesintiler->setToolTip(why);
    // an amount this box computed from the price it can no longer read is not the operator's:
    // it goes, so that it is not saved as if typed
    if (!m_computedText.isEmpty() && m_amount->text() == m_computedText) {
        m_writing = true;
        m_amount->clear();
        m_writing = false;
    }
    m_computedText.clear();
}

// Tried again after a pause: the desk carries on by itself once the database answers. An amount
// typed meanwhile is kept; an empty one is computed.
void PriceBreakdown::retry()
{
    if (!m_unavailable) return;
    m_unavailableSince.invalidate();
    if (m_amount->text().isEmpty()) {
        recomputeNow();
        return;
    }
    if (!lookUpPrice()) return;
    setVisible(m_price.has_value());
    if (m_price)
        LabelGunlukFiyat->setText(QStringLiteral("Fiyat %1 / puan %2").arg(m_price->price.text(), m_price->step.text()));
    followNow();
}

void PriceBreakdown::recomputeNow()
{
    if (!lookUpPrice()) return;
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

void PriceBreakdown::followNow()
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
