/*
 * Builds the intake's weighing row and keeps its net in step with the boxes. Scale signals reach
 * showReading and showState, which feed a ScaleDisplay that limits its own repaints. TART asks the
 * Scale to take a weight, and an accepted weight lands in the gross box. Every change to gross,
 * sacks or tare reruns weighing(), and recompute() writes the checked net into the kilogram box
 * with m_writingNet set around the write. receiptLines and printText reuse weighing() and give
 * nothing unless the saved kilograms equal its net.
 */
#include "intake/ScaleInput.h"
#include "data/Settings.h"
#include "platform/Guard.h"
#include "platform/Messages.h"
#include "platform/MoneyBox.h"
#include "platform/WidgetStyle.h"
#include <QHBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

using WidgetStyle::captionLabel;
using WidgetStyle::setPixelFont;

namespace {

// a caption beside its box: the row stays one box high, the day box below keeps its room
QWidget* captioned(const QString& caption, QWidget* box, QWidget* parent, int width)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    auto* label = captionLabel(caption, w, 10, true);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(label);
    // Reparenting moves the box inside the caption widget, and the fixed width keeps each box's
    // width independent of its text.
    box->setParent(w);
    box->setFixedWidth(width);
    h->addWidget(box);
    return w;
}

// Every weight box gets the same 34-pixel height and 14-pixel font; the input method hint only
// asks on-screen keyboards for a number layout and filters nothing typed.
QLineEdit* weightBox(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setFixedHeight(34);
    e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    setPixelFont(e, 14);
    return e;
}

// the most sacks one receipt takes; keeps sacks x tare far inside the money range
constexpr int kMostSacks = 9999;

} // namespace

// The single-shot timer is the deferred repaint that showReading arms when a reading comes within
// 200 ms of the last paint; its timeout calls plain update(). The widget is marked opaque because
// paintEvent fills its whole rect.
ScaleDisplay::ScaleDisplay(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_repaint = new QTimer(this);
    m_repaint->setSingleShot(true);
    connect(m_repaint, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void ScaleDisplay::showReading(const QString& weight, const QString& mark, const QColor& markColour, bool paintMark)
{
    // A reading equal in all four parts to the one shown returns at once, so a steady weight costs
    // no repaint.
    if (weight == m_weight && mark == m_mark && markColour == m_markColour && paintMark == m_paintMark) return;
    m_weight = weight;
    m_mark = mark;
    m_markColour = markColour;
    m_paintMark = paintMark;
    setToolTip(mark);
    // behind a tool window or the keypad lock the main window is drawn blurred, and each repaint
    // of a part of it blurs the whole again: the newest reading is painted when it is back
    if (!isEnabled()) return;
    // An armed timer paints whatever values are stored when it fires, so later readings only need
    // to update the fields.
    if (m_repaint->isActive()) return;
    constexpr qint64 kEvery = 200;
    // With no paint yet, the elapsed time counts as a full interval and the first reading paints
    // at once. Example: painted 50 ms ago, the timer starts for 150 ms.
    const qint64 since = m_painted.isValid() ? m_painted.elapsed() : kEvery;
    if (since >= kEvery) update();
    else m_repaint->start(int(kEvery - since));
}

void ScaleDisplay::changeEvent(QEvent* e)
{
    // Being enabled again repaints, which shows the readings held back while the widget was
    // disabled.
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange && isEnabled()) update();
}

void ScaleDisplay::paintEvent(QPaintEvent*)
{
    // This paint's time is what showReading measures its 200 ms from.
    m_painted.start();
    QPainter p(this);
    p.fillRect(rect(), QColor(0x10, 0x22, 0x2e));
    QFont f = font();
    f.setBold(true);
    // the letters follow the display's height: the main window scales its widgets for the screen
    const int h = height();
    // Example at the fixed height of 38: side margins 7 px, weight band 22 px tall, weight font 17
    // px, mark font 9 px; the minimums 10 and 8 only matter on much smaller displays.
    const QRect inner = rect().adjusted(h / 5, 1, -h / 5, -1);
    const int weightHeight = h * 6 / 10;
    f.setPixelSize(std::max(10, h * 45 / 100));
    p.setFont(f);
    p.setPen(QColor(0x7c, 0xf2, 0x9a));
    p.drawText(QRect(inner.left(), inner.top(), inner.width(), weightHeight), Qt::AlignRight | Qt::AlignVCenter, m_weight);
    // With paintMark false only the weight is drawn, and the mark is still available as the
    // tooltip.
    if (!m_paintMark) return;
    f.setPixelSize(std::max(8, h * 24 / 100));
    p.setFont(f);
    p.setPen(m_markColour);
    // The mark fills the band under the weight. It is elided at twice the band's width and then
    // word-wrapped inside that band.
    p.drawText(QRect(inner.left(), inner.top() + weightHeight, inner.width(), inner.height() - weightHeight),
               Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap, QFontMetrics(f).elidedText(m_mark, Qt::ElideRight, inner.width() * 2));
}

// Lays out the display, TART and three captioned boxes in one row, with the net label taking the
// spare width, and a hidden status line beneath. The kilogram box belongs to the intake and is
// held through a QPointer, so a destroyed box reads as null in recompute.
ScaleInput::ScaleInput(QLineEdit* kilogramBox, QWidget* parent) : QFrame(parent), m_kilograms(kilogramBox)
{
    setObjectName(QStringLiteral("kantarPaneli"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    kantarGosterge = new ScaleDisplay(this);
    kantarGosterge->setObjectName(QStringLiteral("kantarGosterge"));
    kantarGosterge->setFixedSize(150, 38);

    btnTart = new QPushButton(QStringLiteral("TART\n(F9)"), this);
    btnTart->setObjectName(QStringLiteral("btnTart"));
    btnTart->setFixedSize(78, 38);
    btnTart->setFocusPolicy(Qt::NoFocus);   // the caret stays where the operator types
    setPixelFont(btnTart, 12, true);

    editBrut = weightBox("editBrut", this);
    MoneyBox::install(editBrut, QStringLiteral("BRÜT KG"), 3);
    editCuval = weightBox("editCuval", this);
    // The validator caps sacks at four digits, which matches kMostSacks; weighing() still checks
    // the range for text that reaches the box by other means.
    editCuval->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), editCuval));
    editDara = weightBox("editDara", this);
    MoneyBox::install(editDara, QStringLiteral("DARA / ÇUVAL KG"), 3);

    lblNetHesap = new QLabel(this);
    lblNetHesap->setObjectName(QStringLiteral("lblNetHesap"));
    lblNetHesap->setWordWrap(true);
    setPixelFont(lblNetHesap, 10, true);

    row->addWidget(kantarGosterge);
    row->addWidget(btnTart);
    row->addWidget(captioned(QStringLiteral("BRÜT"), editBrut, this, 66));
    row->addWidget(captioned(QStringLiteral("ÇUVAL"), editCuval, this, 40));
    row->addWidget(captioned(QStringLiteral("DARA"), editDara, this, 50));
    editBrut->setToolTip(QStringLiteral("Brüt ağırlık, kg"));
    editCuval->setToolTip(QStringLiteral("Çuval sayısı"));
    editDara->setToolTip(QStringLiteral("Bir çuvalın darası, kg"));
    row->addWidget(lblNetHesap, 1);
    // a sentence about the scale's line gets a line of its own under the row: squeezed into the
    // display or beside the boxes it would be cut
    kantarDurumu = new QLabel(this);
    kantarDurumu->setObjectName(QStringLiteral("kantarDurumu"));
    kantarDurumu->setWordWrap(true);
    setPixelFont(kantarDurumu, 11, true);
    kantarDurumu->hide();
    column->addWidget(kantarDurumu);

    // A window-wide shortcut fires TART from any widget of the window, not only this frame;
    // applySettings enables it only when a scale exists.
    kisayolTart = new QShortcut(QKeySequence(kTartKey), this);
    kisayolTart->setObjectName(QStringLiteral("kisayolTart"));
    kisayolTart->setContext(Qt::WindowShortcut);

    connect(btnTart, &QPushButton::clicked, this, guarded(this, &ScaleInput::btnTartClick));
    connect(kisayolTart, &QShortcut::activated, this, guarded(this, &ScaleInput::btnTartClick));
    // textChanged also fires when code sets the text, so a gross taken from the scale or a tare
    // from the settings reruns recompute just as typing does.
    for (QLineEdit* e : {editBrut, editCuval, editDara})
        connect(e, &QLineEdit::textChanged, this, [this] { Guard::run([this] { recompute(); }); });
    // kilograms typed by hand are the operator's: the weighing no longer describes them
    connect(m_kilograms, &QLineEdit::textEdited, this, [this] {
        // Clearing the gross reruns recompute, and with a blank gross recompute clears only the
        // net label, leaving the typed kilograms as they are.
        if (!m_writingNet) editBrut->clear();
    });

    // Settings are read last, so the first signals of the new Scale find every widget already
    // built.
    applySettings();
}

// Turns the escapes \r, \n, \t and \x followed by two hex digits into their bytes; any other
// backslash pair gives its second character, and a trailing lone backslash is kept. Example:
// "P\r\n" typed as five characters gives three bytes, P, CR and LF. An \x without two hex digits
// after it gives a bare x. The input goes through toLatin1 first.
QByteArray ScaleInput::commandBytes(const QString& typed)
{
    QByteArray out;
    const QByteArray in = typed.toLatin1();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in.at(i) != '\\' || i + 1 >= in.size()) {
            out += in.at(i);
            continue;
        }
        const char c = in.at(++i);
        if (c == 'r') out += '\r';
        else if (c == 'n') out += '\n';
        else if (c == 't') out += '\t';
        else if (c == 'x' && i + 2 < in.size() && isxdigit(uchar(in.at(i + 1))) && isxdigit(uchar(in.at(i + 2)))) {
            out += char(in.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// A setting that is missing or out of range leaves the Config default in place: baud only when a
// positive integer, data bits only from 5 to 8, parity only E or O, command only when non-empty.
// onRequest is true only for the exact text ISTEK, and the pattern is copied as read, even when
// empty. An empty port is what applySettings takes as no scale.
Scale::Config ScaleInput::configFromSettings()
{
    Scale::Config c;
    c.port = Settings::read(QStringLiteral("KantarPort")).trimmed();
    bool ok = false;
    const int baud = Settings::read(QStringLiteral("KantarHizi")).toInt(&ok);
    if (ok && baud > 0) c.baud = baud;
    const int bits = Settings::read(QStringLiteral("KantarVeriBiti")).toInt(&ok);
    if (ok && bits >= 5 && bits <= 8) c.dataBits = bits;
    const QString parity = Settings::read(QStringLiteral("KantarParite")).trimmed().toUpper();
    if (parity == QLatin1String("E") || parity == QLatin1String("O")) c.parity = parity.at(0);
    c.onRequest = Settings::read(QStringLiteral("KantarCikis")) == QLatin1String("ISTEK");
    const QString command = Settings::read(QStringLiteral("KantarKomutu"));
    if (!command.isEmpty()) c.command = commandBytes(command);
    c.pattern = Settings::read(QStringLiteral("KantarDeseni"));
    return c;
}

// Any non-blank tare setting makes the desk active, even one that Money cannot parse.
bool ScaleInput::active() const
{
    return m_scale || !Settings::read(QStringLiteral("CuvalDarasi")).trimmed().isEmpty();
}

void ScaleInput::applySettings()
{
    // The old Scale's connections to this object are cut before it is deleted, so nothing it emits
    // while being destroyed reaches the handlers.
    if (m_scale) {
        m_scale->disconnect(this);
        delete m_scale;
        m_scale = nullptr;
    }
    const Scale::Config c = configFromSettings();
    // No port means no Scale; the display, TART and the shortcut are then hidden or disabled
    // further down.
    if (!c.port.isEmpty()) {
        m_scale = new Scale(c, this);
        connect(m_scale, &Scale::readingChanged, this, [this](const ScaleReading& r, bool stable) { showReading(r, stable); });
        connect(m_scale, &Scale::stateChanged, this, [this](Scale::State s, const QString& text) { showState(s, text); });
        connect(m_scale, &Scale::taken, this, [this](const ScaleReading& r) { Guard::run([&] { taken(r); }); });
        connect(m_scale, &Scale::takeFailed, this, [this](const QString& text) {
            // A failed take gives TART back, as taken() does on success.
            btnTart->setEnabled(true);
            Messages::warning(text, QStringLiteral("Kantar"));
        });
        m_scale->start();
        // The state at start is shown at once rather than waiting for the first stateChanged.
        showState(m_scale->state(), m_scale->stateText());
    }
    const QString tare = Settings::read(QStringLiteral("CuvalDarasi")).trimmed();
    Money t;
    // A parsable tare setting overwrites whatever tare is in the box, which reruns recompute; an
    // unparsable one leaves the box unchanged.
    if (!tare.isEmpty() && Money::tryParse(tare, &t)) editDara->setText(t.plainText());
    for (QWidget* w : {static_cast<QWidget*>(kantarGosterge), static_cast<QWidget*>(btnTart)})
        w->setVisible(m_scale != nullptr);
    kisayolTart->setEnabled(m_scale != nullptr);
    setVisible(active());
}

void ScaleInput::showReading(const ScaleReading& r, bool stable)
{
    // The first reading after a line problem hides the status sentence under the row.
    if (kantarDurumu->isVisibleTo(this)) {
        kantarDurumu->hide();
        kantarDurumu->clear();
    }
    // Overload shows its words as both weight and mark. A stable reading adds the NET marker when
    // the reading says the weight is already net.
    if (r.kind == ScaleReading::Kind::Overload)
        kantarGosterge->showReading(QStringLiteral("AŞIRI YÜK"), QStringLiteral("AŞIRI YÜK"), QColor(0xff, 0x6b, 0x6b));
    else if (stable)
        kantarGosterge->showReading(r.kg.text() + QStringLiteral(" kg"),
                                    QStringLiteral("● SABİT") + (r.net ? QStringLiteral(" (NET)") : QString()), QColor(0x7c, 0xf2, 0x9a));
    else
        kantarGosterge->showReading(r.kg.text() + QStringLiteral(" kg"), QStringLiteral("~ HAREKETLİ"), QColor(0xff, 0xc8, 0x45));
}

void ScaleInput::showState(Scale::State s, const QString& text)
{
    // Receiving leaves the display to the readings. Connected shows no weight and puts the state
    // text in the mark. Each problem state puts the text on the red line under the row and turns
    // the display's own mark off.
    switch (s) {
    case Scale::State::Receiving:
        return;   // the readings speak
    case Scale::State::Connected:
        kantarGosterge->showReading(QStringLiteral("---"), text, QColor(0xc8, 0xd6, 0xe0));
        kantarDurumu->hide();
        return;
    case Scale::State::Closed:
    case Scale::State::Silent:
    case Scale::State::Garbage:
    case Scale::State::Lost:
        kantarGosterge->showReading(QStringLiteral("---"), text, QColor(0xff, 0x6b, 0x6b), false);
        kantarDurumu->setStyleSheet(QStringLiteral("color: #c0262d;"));
        kantarDurumu->setText(text);
        kantarDurumu->show();
        return;
    }
}

void ScaleInput::btnTartClick()
{
    // Without a scale, the press only warns and points to the scale settings.
    if (!m_scale) {
        Messages::warning(QStringLiteral("Bu masada kantar ayarlanmamış. Ayarlar > Kantar bölümünden ayarlayınız."),
                          QStringLiteral("Kantar"));
        return;
    }
    // A press while a take is under way is ignored; TART stays disabled until taken or takeFailed
    // enables it again.
    if (m_scale->taking()) return;
    btnTart->setEnabled(false);
    m_scale->take();   // answers through taken() or takeFailed(), within a second
}

// The reading is checked against the current sacks and tare before it becomes the gross. A reading
// that fails the check is refused with the check's message, and the gross box keeps its old text.
void ScaleInput::taken(const ScaleReading& r)
{
    btnTart->setEnabled(true);
    const Weighing w = weighing(r.kg.plainText());
    if (!w.ok) {
        // the kilogram box keeps what it had
        Messages::warning(w.problem, QStringLiteral("Kantar"));
        return;
    }
    // Setting the gross reruns recompute, which writes the new net into the kilogram box.
    editBrut->setText(r.kg.plainText());
}

// Checks gross, sacks, tare per sack and then net, stopping at the first problem. A blank gross
// returns ok false with no problem, which callers treat as no weighing. Blank sacks count as 0,
// and a blank tare leaves perSack at its default Money. Example: gross 512,40, 8 sacks at 1,2 kg
// gives tare 9,60 and net 502,80.
ScaleInput::Weighing ScaleInput::weighing(const QString& grossText) const
{
    Weighing w;
    if (grossText.trimmed().isEmpty()) return w;
    if (!Money::tryParse(grossText, &w.gross)) {
        w.problem = QStringLiteral("Brüt ağırlık okunamadı.");
        return w;
    }
    bool ok = true;
    w.sacks = editCuval->text().trimmed().isEmpty() ? 0 : editCuval->text().toInt(&ok);
    if (!ok || w.sacks < 0 || w.sacks > kMostSacks) {
        w.problem = QStringLiteral("Çuval sayısı 0 ile %1 arasında olmalıdır.").arg(kMostSacks);
        return w;
    }
    Money& perSack = w.perSack;
    if (!editDara->text().trimmed().isEmpty() && !Money::tryParse(editDara->text(), &perSack)) {
        w.problem = QStringLiteral("Çuval darası okunamadı.");
        return w;
    }
    // With the tare per sack bounded at 1000 kg and the sacks at 9999, their product stays far
    // inside the Money range.
    if (perSack.units() < 0 || perSack.units() > 1000 * Money::kScale) {
        w.problem = QStringLiteral("Çuval darası 0 ile 1000 kg arasında olmalıdır.");
        return w;
    }
    // Multiplying raw units keeps the tare exact, with no rounding.
    w.tare = Money::fromUnits(perSack.units() * w.sacks);
    w.net = w.gross - w.tare;
    if (w.net.units() < 0) {
        w.problem = QStringLiteral("Dara (%1 kg) brüt ağırlıktan (%2 kg) büyük olamaz.").arg(w.tare.text(), w.gross.text());
        return w;
    }
    w.ok = true;
    return w;
}

void ScaleInput::recompute()
{
    const Weighing w = weighing();
    // A blank gross clears only the label, so kilograms typed by hand survive.
    if (editBrut->text().trimmed().isEmpty()) {
        lblNetHesap->clear();
        lblNetHesap->setToolTip(QString());
        return;
    }
    // A failed check shows the problem in red, both as text and as tooltip, and empties the
    // kilogram box.
    if (!w.ok) {
        lblNetHesap->setStyleSheet(QStringLiteral("color: #c0262d;"));
        lblNetHesap->setText(w.problem);
        lblNetHesap->setToolTip(w.problem);
        // a net from before would be saved as if it were this weighing's
        if (m_kilograms) {
            m_writingNet = true;
            m_kilograms->clear();
            m_writingNet = false;
        }
        return;
    }
    // The style sheet is reset because an earlier failure may have left the label red.
    lblNetHesap->setStyleSheet(QString());
    lblNetHesap->setText(QStringLiteral("NET\n%1 kg").arg(w.net.text()));
    lblNetHesap->setToolTip(QStringLiteral("NET = %1 − %2 × %3 = %4 kg")
                                .arg(w.gross.text(), QString::number(w.sacks), w.perSack.plainText(), w.net.text()));
    // The net's plain text goes into the kilogram box with m_writingNet set for the duration of
    // the write.
    if (m_kilograms) {
        m_writingNet = true;
        m_kilograms->setText(w.net.plainText());
        m_writingNet = false;
    }
}

// The three weight lines are produced only when the weighing checks out and its net equals the
// saved kilograms; kilograms typed by hand or changed later give none.
QVector<Ledger::ReceiptLine> ScaleInput::receiptLines(Money savedKilograms) const
{
    const Weighing w = weighing();
    if (!w.ok || w.net != savedKilograms) return {};
    // weights, not money: no amount, so nothing adds them up with the receipt's money lines
    Ledger::ReceiptLine gross{QStringLiteral("BRÜT"), w.gross, Money(), Money(), false};
    // The sack count travels as Money: whole sacks times kScale, so storedWeightsText divides by
    // kScale to get the count back.
    Ledger::ReceiptLine sacks{QStringLiteral("ÇUVAL"), Money::fromUnits(qint64(w.sacks) * Money::kScale), w.perSack, Money(), false};
    Ledger::ReceiptLine tare{QStringLiteral("DARA"), w.tare, Money(), Money(), false};
    return {gross, sacks, tare};
}

QString ScaleInput::weightsText(Money gross, int sacks, Money tarePerSack)
{
    // The tare is recomputed from the per-sack tare and the count, so the printed line always
    // agrees with itself.
    const Money tare = Money::fromUnits(tarePerSack.units() * sacks);
    return QStringLiteral("BRÜT %1 kg   ÇUVAL %2 x %3 kg   DARA %4 kg")
        .arg(gross.text(), QString::number(sacks), tarePerSack.plainText(), tare.text());
}

QString ScaleInput::printText(Money savedKilograms) const
{
    const Weighing w = weighing();
    // The same rule as receiptLines: without a matching weighing, the receipt prints no weights
    // line.
    if (!w.ok || w.net != savedKilograms) return QString();
    return weightsText(w.gross, w.sacks, w.perSack);
}

void ScaleInput::clearAfterSave()
{
    // Each clear reruns recompute; because the gross is cleared first, both reruns see a blank
    // gross and touch only the label.
    editBrut->clear();
    editCuval->clear();
}

QString ScaleInput::storedWeightsText(Database* db, qint64 receiptNo)
{
    // Reads back the lines receiptLines saved, found by receipt number, line name and a NULL
    // tutar; without a gross line there is no text. The column name is inserted with arg, while
    // the receipt number and line name are bound parameters.
    if (!db) return QString();
    const QString sql = QStringLiteral("SELECT \"%1\" FROM \"uretim_hizmette_islemler\" WHERE \"HizmetNo\"=? AND \"IslemAdi\"=? "
                                       "AND \"tutar\" IS NULL");
    const QVariant gross = db->scalar(sql.arg(QStringLiteral("miktar")), {receiptNo, QStringLiteral("BRÜT")});
    if (!gross.isValid() || gross.isNull()) return QString();
    // A missing sack line gives invalid QVariants, whose toLongLong is 0, so the text shows 0
    // sacks and a zero tare.
    const QVariant sacks = db->scalar(sql.arg(QStringLiteral("miktar")), {receiptNo, QStringLiteral("ÇUVAL")});
    const QVariant perSack = db->scalar(sql.arg(QStringLiteral("fiyat")), {receiptNo, QStringLiteral("ÇUVAL")});
    return weightsText(Money::fromUnits(gross.toLongLong()), int(sacks.toLongLong() / Money::kScale),
                       Money::fromUnits(perSack.toLongLong()));
}
