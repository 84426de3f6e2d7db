/*
 * Builds the day-price window: a gross price for 50 randıman, a step per point, a start moment and
 * a list of deduction rows, saved together as one Pricing::DayPrice through a PriceBook on the
 * session's connection. The constructor fills the fields from the price in force now, or from the
 * usual deductions when there is none. showCurrent rewrites both labels from the price book, once
 * at construction and again after each successful save. Deduction rows live both as widgets and as
 * entries of m_rows; addRow and removeRow keep the two in step, and each ends in renameRows, which
 * renumbers the object names and rebuilds the Tab order.
 */
#include "intake/FormGunlukFiyat.h"
#include "data/Pricing.h"
#include "data/Session.h"
#include "intake/PriceBreakdown.h"
#include "platform/Clock.h"
#include "platform/Guard.h"
#include "platform/Messages.h"
#include "platform/MoneyBox.h"
#include "platform/Regional.h"
#include "platform/WidgetStyle.h"
#include <QFormLayout>
#include <QHBoxLayout>

// Handed to openToolWindow by openDayPriceWindow; being a QPointer, it reads null once the window
// it points to has been destroyed.
QPointer<TFormGunlukFiyat> FormGunlukFiyat;

namespace {
const QString kCaption = QStringLiteral("Günlük Fiyat");
// Rates go into the row boxes as plain text, the same form the step box is given from the stored
// price.
QString rateText(Money r) { return r.plainText(); }
} // namespace

TFormGunlukFiyat::TFormGunlukFiyat(Session* session, QWidget* opener) : ToolWindow(opener, false), m_session(session)
{
    setObjectName(QStringLiteral("FormGunlukFiyat"));
    setWindowTitle(kCaption);
    WidgetStyle::setPixelFont(this, 14);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(8);

    LabelGecerliFiyat = new QLabel(this);
    LabelGecerliFiyat->setObjectName(QStringLiteral("LabelGecerliFiyat"));
    LabelGecerliFiyat->setWordWrap(true);
    WidgetStyle::setPixelFont(LabelGecerliFiyat, 14, true);
    v->addWidget(LabelGecerliFiyat);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EditFiyat = new QLineEdit(this);
    EditFiyat->setObjectName(QStringLiteral("EditFiyat"));
    MoneyBox::install(EditFiyat, QStringLiteral("50 Randıman Fiyatı"), 2);
    EditPuanFarki = new QLineEdit(this);
    EditPuanFarki->setObjectName(QStringLiteral("EditPuanFarki"));
    MoneyBox::install(EditPuanFarki, QStringLiteral("Puan Farkı"), 4);
    // The start moment defaults to when the window was opened, so a save without touching the date
    // puts the price in force from then, trimmed to the minute on save.
    EditGecerlilik = new QDateTimeEdit(Clock::now(), this);
    EditGecerlilik->setObjectName(QStringLiteral("EditGecerlilik"));
    EditGecerlilik->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    EditGecerlilik->setCalendarPopup(true);
    form->addRow(QStringLiteral("50 Randıman Brüt Fiyatı (TL/kg) :"), EditFiyat);
    form->addRow(QStringLiteral("Randıman Puanı Başına Fark (TL) :"), EditPuanFarki);
    form->addRow(QStringLiteral("Geçerlilik Başlangıcı :"), EditGecerlilik);
    v->addLayout(form);

    auto* head = WidgetStyle::captionLabel(QStringLiteral("Üretici Kesintileri (Oran %)"), this, 14, true);
    v->addWidget(head);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(4);
    v->addLayout(m_rowsLayout);
    ButtonKesintiEkle = new QPushButton(QStringLiteral("Kesinti Ekle"), this);
    ButtonKesintiEkle->setObjectName(QStringLiteral("ButtonKesintiEkle"));
    v->addWidget(ButtonKesintiEkle, 0, Qt::AlignLeft);

    LabelMuhasebeNotu = new QLabel(QStringLiteral("Kesinti oranları kanunla ve üreticinin durumuna göre değişir. Yürürlükteki "
                                                  "oranları işletmenizin muhasebecisi belirler; program oranları %0 olarak getirir."),
                                   this);
    LabelMuhasebeNotu->setObjectName(QStringLiteral("LabelMuhasebeNotu"));
    LabelMuhasebeNotu->setWordWrap(true);
    LabelMuhasebeNotu->setStyleSheet(QStringLiteral("color: rgb(160, 60, 0);"));
    WidgetStyle::setPixelFont(LabelMuhasebeNotu, 12);
    v->addWidget(LabelMuhasebeNotu);

    LabelGecmis = new QLabel(this);
    LabelGecmis->setObjectName(QStringLiteral("LabelGecmis"));
    LabelGecmis->setWordWrap(true);
    WidgetStyle::setPixelFont(LabelGecmis, 12);
    v->addWidget(LabelGecmis);
    v->addStretch(1);

    auto* buttons = new QHBoxLayout;
    ButtonKaydet = new QPushButton(QStringLiteral("Kaydet"), this);
    ButtonKaydet->setObjectName(QStringLiteral("ButtonKaydet"));
    ButtonKapat = new QPushButton(QStringLiteral("Kapat"), this);
    ButtonKapat->setObjectName(QStringLiteral("ButtonKapat"));
    for (QPushButton* b : {ButtonKaydet, ButtonKapat}) {
        b->setMinimumHeight(40);
        WidgetStyle::setPixelFont(b, 15, true);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);

    connect(ButtonKesintiEkle, &QPushButton::clicked, this, guarded(this, &TFormGunlukFiyat::ButtonKesintiEkleClick));
    connect(ButtonKaydet, &QPushButton::clicked, this, guarded(this, &TFormGunlukFiyat::ButtonKaydetClick));
    connect(ButtonKapat, &QPushButton::clicked, this, guarded(this, &TFormGunlukFiyat::ButtonKapatClick));
    // setText on the price box fires this too: in the constructor the price is set while the step
    // box is still empty, so EditFiyatChange fills in the default step and remembers it, and only
    // then does the stored step overwrite it. If the stored step differs from the default, later
    // price edits leave the step alone.
    connect(EditFiyat, &QLineEdit::textChanged, this, guarded(this, &TFormGunlukFiyat::EditFiyatChange));

    // the form starts from the price in force, or from the usual deductions at 0 %
    const std::optional<Pricing::DayPrice> now = Pricing::PriceBook(m_session->baglanti).inForceAt(Clock::now());
    if (now) {
        EditFiyat->setText(now->price.fixedText(2));
        EditPuanFarki->setText(now->step.plainText());
        for (const Pricing::Deduction& d : now->deductions) addRow(d.name, rateText(d.rate));
    } else {
        for (const Pricing::Deduction& d : Pricing::usualDeductions()) addRow(d.name, rateText(d.rate));
    }
    showCurrent();
    resize(620, 560);
    centre();
}

// The returned reference points into m_rows and holds only until the vector next changes, so
// callers use it at once, as ButtonKesintiEkleClick does.
TFormGunlukFiyat::DeductionRow& TFormGunlukFiyat::addRow(const QString& name, const QString& rate)
{
    DeductionRow r;
    r.row = new QWidget(this);
    auto* h = new QHBoxLayout(r.row);
    h->setContentsMargins(0, 0, 0, 0);
    r.name = new QLineEdit(name, r.row);
    r.name->setMaxLength(255);
    r.rate = new QLineEdit(rate, r.row);
    MoneyBox::install(r.rate, QStringLiteral("Kesinti Oranı"), 4);
    r.rate->setFixedWidth(90);
    r.rate->setAlignment(Qt::AlignRight);
    r.remove = new QPushButton(QStringLiteral("Sil"), r.row);
    // a tap removes the row; Tab goes from a rate to the next row's name
    r.remove->setFocusPolicy(Qt::ClickFocus);
    h->addWidget(r.name, 1);
    h->addWidget(new QLabel(QStringLiteral("%"), r.row));
    h->addWidget(r.rate);
    h->addWidget(r.remove);
    m_rowsLayout->addWidget(r.row);
    // The button captures the row widget rather than an index, because indices shift as earlier
    // rows are removed.
    QWidget* row = r.row;
    connect(r.remove, &QPushButton::clicked, this, [this, row] { Guard::run([&] { removeRow(row); }); });
    m_rows << r;
    renameRows();
    return m_rows.last();
}

void TFormGunlukFiyat::removeRow(QWidget* row)
{
    // Rows are matched by their container widget; an unknown widget removes nothing, and the rows
    // are still renamed.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].row == row) {
            m_rows.removeAt(i);
            // deleteLater, not delete: the click being handled comes from this row's own button,
            // which must outlive its signal. hide makes the row vanish at once rather than at the
            // next event-loop pass.
            row->deleteLater();
            row->hide();
            break;
        }
    renameRows();
}

void TFormGunlukFiyat::renameRows()
{
    for (int i = 0; i < m_rows.size(); ++i) {
        // Numbers follow the shown order starting at 1, so after the second of three rows is
        // removed, the old third row becomes "EditKesintiAdi2".
        m_rows[i].name->setObjectName(QStringLiteral("EditKesintiAdi%1").arg(i + 1));
        m_rows[i].rate->setObjectName(QStringLiteral("EditKesintiOrani%1").arg(i + 1));
        m_rows[i].remove->setObjectName(QStringLiteral("ButtonKesintiSil%1").arg(i + 1));
    }
    // Tab walks the form as it reads: price, step, date, each deduction's name and rate, then
    // the commands (rows added later would otherwise come after "Kapat")
    QList<QWidget*> order{EditFiyat, EditPuanFarki, EditGecerlilik};
    for (const DeductionRow& r : m_rows) order << r.name << r.rate;
    order << ButtonKesintiEkle << ButtonKaydet << ButtonKapat;
    // Each widget is chained to the one before it, so the whole list sets one continuous Tab path.
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void TFormGunlukFiyat::showCurrent()
{
    // A fresh PriceBook is read on every call, so the labels reflect what is stored, not what the
    // form holds.
    const Pricing::PriceBook book(m_session->baglanti);
    const std::optional<Pricing::DayPrice> now = book.inForceAt(Clock::now());
    if (!now) {
        LabelGecerliFiyat->setText(QStringLiteral("Günlük fiyat girilmemiş: alımda tutar elle yazılır."));
    } else {
        Money total;
        // The deductions' percentages are summed for the label: rates of 2 and 0.2 show as a total
        // of 2.2.
        for (const Pricing::Deduction& d : now->deductions) total += d.rate;
        LabelGecerliFiyat->setText(QStringLiteral("Geçerli fiyat (%1'den beri): %2 TL, puan başına %3 TL, toplam kesinti %4")
                                       .arg(Regional::dateTimeText(now->from), now->price.text(), now->step.text(),
                                            PriceTexts::rate(total)));
    }
    QStringList lines;
    const QVector<Pricing::DayPrice> all = book.history();
    // At most the first six entries of the history are listed; with no history the label is
    // cleared.
    for (int i = 0; i < all.size() && i < 6; ++i) {
        QStringList cuts;
        for (const Pricing::Deduction& d : all[i].deductions) cuts << d.name + QLatin1Char(' ') + PriceTexts::rate(d.rate);
        lines << QStringLiteral("%1: %2 TL / %3 TL  %4").arg(Regional::dateTimeText(all[i].from), all[i].price.text(),
                                                           all[i].step.text(), cuts.join(QStringLiteral(", ")));
    }
    LabelGecmis->setText(lines.isEmpty() ? QString() : QStringLiteral("Son fiyatlar:\n") + lines.join(QLatin1Char('\n')));
}

void TFormGunlukFiyat::EditFiyatChange()
{
    // the step follows the price (price / 50, as the market reports quote it) until the operator
    // types a step of his own
    if (!EditPuanFarki->text().isEmpty() && EditPuanFarki->text() != m_stepWritten) return;
    Money price;
    // A price that does not parse, such as one still being typed or cleared, leaves the step as it
    // is.
    if (!Money::tryParse(EditFiyat->text(), &price)) return;
    m_stepWritten = Pricing::defaultStep(price).plainText();
    EditPuanFarki->setText(m_stepWritten);
}

void TFormGunlukFiyat::ButtonKesintiEkleClick()
{
    // A new row starts with rate "0" and takes the focus on its name, ready to be typed into.
    addRow(QString(), QStringLiteral("0")).name->setFocus();
}

void TFormGunlukFiyat::ButtonKaydetClick()
{
    Pricing::DayPrice p;
    // Any AppError from parsing a box or from saving shows a warning and returns before the labels
    // are refreshed or priceSaved is emitted.
    try {
        p.price = Money::parse(EditFiyat->text(), QStringLiteral("50 Randıman Fiyatı"));
        // An empty step box means the default step for the price; an empty rate box counts as 0.
        p.step = EditPuanFarki->text().isEmpty() ? Pricing::defaultStep(p.price)
                                                  : Money::parse(EditPuanFarki->text(), QStringLiteral("Puan Farkı"));
        p.from = EditGecerlilik->dateTime();
        // Seconds and milliseconds are dropped: 14:05:37.250 is stored as 14:05:00.
        p.from.setTime(QTime(p.from.time().hour(), p.from.time().minute()));
        for (const DeductionRow& r : m_rows)
            p.deductions << Pricing::Deduction{r.name->text(), Money::parse(r.rate->text().isEmpty() ? QStringLiteral("0") : r.rate->text(),
                                                                            QStringLiteral("Kesinti Oranı"))};
        // The user name is whatever setUserName last set, or empty if it was never called.
        Pricing::PriceBook(m_session->baglanti).save(p, m_userName, Clock::now());
    } catch (const AppError& e) {
        Messages::warning(e.text(), kCaption, e.details());
        return;
    }
    // The labels are refreshed before the signal, so anything reacting to priceSaved sees this
    // window already showing the new price.
    showCurrent();
    emit priceSaved();
    Messages::info(QStringLiteral("Günlük fiyat kaydedildi; %1 tarihinden sonraki alımlar bu fiyatla hesaplanır.")
                       .arg(Regional::dateTimeText(p.from)),
                   kCaption);
}

void TFormGunlukFiyat::ButtonKapatClick() { close(); }

TFormGunlukFiyat* openDayPriceWindow(Session* session, QWidget* opener)
{
    return openToolWindow(FormGunlukFiyat, session, opener);
}
