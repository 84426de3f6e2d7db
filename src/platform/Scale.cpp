/*
 * Reads a weighing indicator over a serial port and turns its lines into ScaleReading values.
 * ScaleLineParser decodes one line, either in the usual indicator form or by a configured pattern
 * with the named groups agirlik, durum, isaret and birim. Scale opens the port, retries after
 * failures, splits incoming bytes into lines and tracks its state and how many equal readings came
 * in a row. It answers take() with taken or takeFailed. With onRequest the command is sent on a
 * poll timer and before a take; otherwise the indicator's continuous output is used.
 */
#include "platform/Scale.h"
#include "platform/SerialPort.h"
#include <QTimer>

namespace {

// Longest line an indicator sends; more bytes without an end of line is noise on the wire.
constexpr qsizetype kLongestLine = 256;

// The line as text: an STX before it and an ETX after it go, and the blanks around it; a tab is
// a blank; upper case. False when any other byte is not printable ASCII (a wrong speed or parity,
// or a frame byte inside the line).
bool cleanLine(const QByteArray& raw, QString* out, QString* shown)
{
    // Only space and tab count as blanks; any other control byte inside the line makes it unclean.
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // From each end, blanks and a leading STX (0x02) or trailing ETX (0x03) are stripped
    // repeatedly, so "\x02 ST,GS,+1.0kg \x03" keeps only the middle.
    qsizetype from = 0, to = raw.size();
    while (from < to && (blank(raw.at(from)) || raw.at(from) == 0x02)) ++from;
    while (to > from && (blank(raw.at(to - 1)) || raw.at(to - 1) == 0x03)) --to;
    QString s;
    QString v;
    bool clean = true;
    for (qsizetype i = from; i < to; ++i) {
        const auto u = static_cast<unsigned char>(raw.at(i));
        if (u == '\t') {
            s += u' ';
            v += u' ';
        } else if (u < 0x20 || u > 0x7e) {
            clean = false;
            v += u'?';
        } else {
            s += QChar(u);
            v += QChar(u);
        }
    }
    *out = s.toUpper();
    *shown = v.left(40);
    return clean;
}

// "0012.345" / "12,5" (digits, one decimal mark, digits) as ten-thousandths; a fifth decimal
// rounds half up on the magnitude. False for anything else or a value too large.
bool digitsToUnits(const QString& whole, const QString& fraction, qint64* out)
{
    // Example: whole "0012" and fraction "345" give v = 12 and f = 3450.
    if (whole.isEmpty() && fraction.isEmpty()) return false;
    qint64 v = 0;
    int significant = 0;
    for (const QChar c : whole) {
        if (!c.isDigit() || c.unicode() > 127) return false;
        // Leading zeros don't count, so "000000000001" passes while twelve significant digits
        // fail, which keeps v small before it is scaled.
        if (significant > 0 || c != u'0') ++significant;
        if (significant > 11) return false;
        v = v * 10 + (c.unicode() - '0');
    }
    qint64 f = 0;
    // The first four fraction digits fill f, with missing ones taken as zeros: "5" gives 5000.
    for (int i = 0; i < 4; ++i) {
        f *= 10;
        if (i < fraction.size()) {
            const QChar c = fraction.at(i);
            if (!c.isDigit() || c.unicode() > 127) return false;
            f += c.unicode() - '0';
        }
    }
    // Digits after the fifth are only checked for being digits; they never affect the rounding.
    for (int i = 4; i < fraction.size(); ++i)
        if (!fraction.at(i).isDigit() || fraction.at(i).unicode() > 127) return false;
    // Only the fifth digit decides the rounding: "12.34565" gives f = 3456 + 1 = 3457.
    if (fraction.size() > 4 && fraction.at(4).unicode() >= '5') ++f;
    const qint64 units = v * Money::kScale + f;
    // The limit is checked on the magnitude, before the caller applies the sign.
    if (units > Money::kMaxUnits) return false;
    *out = units;
    return true;
}

// A number text "+12.34", "- 0012,5", "7": sign, digits, decimal mark.
bool numberToUnits(QString text, qint64* out)
{
    // Every space is removed, so "- 0012,5" reads as "-0012,5".
    text.remove(u' ');
    bool negative = false;
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        negative = text.startsWith(u'-');
        text.remove(0, 1);
    }
    // The mark is the first dot, or the first comma when there is no dot. A second mark then lands
    // in the fraction and fails its digit check: in "1.2.3" the fraction "2.3" is refused.
    qsizetype mark = text.indexOf(u'.');
    if (mark < 0) mark = text.indexOf(u',');
    const QString whole = mark < 0 ? text : text.left(mark);
    const QString fraction = mark < 0 ? QString() : text.mid(mark + 1);
    // "12." and ".5" are both refused: once there is a mark, both sides need digits.
    if (mark >= 0 && fraction.isEmpty()) return false;
    if (whole.isEmpty()) return false;
    qint64 u = 0;
    if (!digitsToUnits(whole, fraction, &u)) return false;
    *out = negative ? -u : u;
    return true;
}

// Kilograms from a value in `unit` (empty or KG: as it is); false for a unit that is no weight we take.
bool toKilograms(qint64 units, const QString& unit, qint64* out)
{
    if (unit.isEmpty() || unit == QLatin1String("KG")) {
        *out = units;
    } else if (unit == QLatin1String("G")) {
        // Grams go to kilograms rounding half away from zero: 12345 units (1.2345 g) gives (12345
        // + 500) / 1000 = 12 units of a kilogram.
        const qint64 half = units < 0 ? -500 : 500;
        *out = (units + half) / 1000;
    } else if (unit == QLatin1String("T")) {
        // Tonnes are refused when the result would pass kMaxUnits.
        if (units > Money::kMaxUnits / 1000 || units < -Money::kMaxUnits / 1000) return false;
        *out = units * 1000;
    } else {
        return false;
    }
    return true;
}

// Reads the word of the durum group. An empty or unknown word gives Unknown stability; an overload
// word sets overload and also gives Unknown.
ScaleReading::Stability statusWord(const QString& w, bool* overload)
{
    static const QStringList stable = {QStringLiteral("ST"), QStringLiteral("S"), QStringLiteral("STABLE")};
    static const QStringList moving = {QStringLiteral("US"), QStringLiteral("U"), QStringLiteral("M"), QStringLiteral("MO"), QStringLiteral("MOTION")};
    static const QStringList over = {QStringLiteral("OL"), QStringLiteral("OVER"), QStringLiteral("OVERLOAD")};
    const QString u = w.trimmed().toUpper();
    if (over.contains(u)) *overload = true;
    if (stable.contains(u)) return ScaleReading::Stability::Stable;
    if (moving.contains(u)) return ScaleReading::Stability::Moving;
    return ScaleReading::Stability::Unknown;
}

// The usual indicator line, and nothing else: status word, kind, sign, digits with at most one
// decimal mark, the unit, the line's end. "ST,GS,+0012.34kg", "US GS - 12,5 KG", "OL,GS,+OL".
// Each part is required: a line cut short, a tail of a broken line, a letter among the digits or
// anything before or after is not a weight. The unit is kilograms only, so that one damaged
// letter can't turn kilograms into grams (another unit takes a technician's pattern).
ScaleReading usualForm(const QString& s, ScaleReading r)
{
    // Built once. After the status and the kind comes either a signed weight ending in KG or an
    // overload mark, and it runs on the upper-cased line, so "kg" matches. "ST,GS,+0012.34kg"
    // gives status ST, kind GS, sign +, whole 0012 and fraction 34.
    static const QRegularExpression line(QRegularExpression::anchoredPattern(QStringLiteral(
        "(?<status>ST|US|MO|OL)(?: *, *| +)(?<kind>GS|NT)(?: *, *| +)"
        "(?:(?<sign>[+-]?) *(?<whole>[0-9]+)(?:[.,](?<fraction>[0-9]+))? *,? *KG"
        "|[+-]? *(?<over>OL|OVER|OVERLOAD))")));
    const auto m = line.match(s);
    if (!m.hasMatch()) return r;
    const QString status = m.captured(QStringLiteral("status"));
    // An OL status carries no stability of its own.
    r.stability = status == QLatin1String("ST")   ? ScaleReading::Stability::Stable
                  : status == QLatin1String("OL") ? ScaleReading::Stability::Unknown
                                                  : ScaleReading::Stability::Moving;
    r.net = m.captured(QStringLiteral("kind")) == QLatin1String("NT");
    // Either an OL status or an overload mark makes the reading an overload, whatever digits the
    // line holds.
    if (status == QLatin1String("OL") || m.hasCaptured(QStringLiteral("over"))) {
        r.kind = ScaleReading::Kind::Overload;
        return r;
    }
    qint64 units = 0;
    // Too many significant digits or a value past kMaxUnits returns r as it came in, with no
    // weight.
    if (!digitsToUnits(m.captured(QStringLiteral("whole")), m.captured(QStringLiteral("fraction")), &units)) return r;
    r.kg = Money::fromUnits(m.captured(QStringLiteral("sign")) == QLatin1String("-") ? -units : units);
    r.kind = ScaleReading::Kind::Weight;
    return r;
}

} // namespace

ScaleLineParser::ScaleLineParser(const QString& pattern) : m_pattern(pattern.trimmed())
{
    // With an empty pattern, parse uses usualForm and no expression is built.
    if (m_pattern.isEmpty()) return;
    // A bad pattern leaves m_error set and m_re unbuilt, so parse reads no weight from any line.
    m_error = checkPattern(m_pattern);
    if (m_error.isEmpty())
        // the pattern describes the whole line: nothing before or after what it matches
        m_re = QRegularExpression(QRegularExpression::anchoredPattern(m_pattern), QRegularExpression::CaseInsensitiveOption);
}

QString ScaleLineParser::checkPattern(const QString& pattern)
{
    // An empty pattern is not an error. Only agirlik is required; a durum, isaret or birim group
    // left out of the pattern captures empty text.
    if (pattern.trimmed().isEmpty()) return QString();
    const QRegularExpression re(pattern.trimmed());
    if (!re.isValid())
        return QStringLiteral("Satır deseni geçersiz: %1 (%2. karakter).").arg(re.errorString()).arg(re.patternErrorOffset() + 1);
    if (!re.namedCaptureGroups().contains(QStringLiteral("agirlik")))
        return QStringLiteral("Satır deseninde ağırlığı gösteren (?<agirlik>...) grubu yok.");
    return QString();
}

ScaleReading ScaleLineParser::parse(const QByteArray& line) const
{
    ScaleReading r;
    QString s;
    // An unclean or empty line returns r with only its shown text filled in, which refusal can
    // quote.
    if (!cleanLine(line, &s, &r.line) || s.isEmpty()) return r;
    if (m_pattern.isEmpty()) return usualForm(s, r);
    if (!m_error.isEmpty()) return r;

    const auto m = m_re.match(s);
    if (!m.hasMatch()) return r;
    bool overload = false;
    // In a pattern, an overload can only come through the status word.
    r.stability = statusWord(m.captured(QStringLiteral("durum")), &overload);
    if (overload) {
        r.kind = ScaleReading::Kind::Overload;
        return r;
    }
    qint64 units = 0, kg = 0;
    if (!numberToUnits(m.captured(QStringLiteral("agirlik")), &units)) return r;
    // A separate isaret group reading "-" negates whatever value agirlik gave.
    if (m.captured(QStringLiteral("isaret")).trimmed() == QLatin1String("-")) units = -units;
    // The unit is trimmed and upper-cased; an empty birim means kilograms.
    if (!toKilograms(units, m.captured(QStringLiteral("birim")).trimmed().toUpper(), &kg)) return r;
    r.kg = Money::fromUnits(kg);
    r.kind = ScaleReading::Kind::Weight;
    return r;
}

// ------------------------------------------------------------------------------------------------

Scale::Scale(const Config& config, QObject* parent) : QObject(parent), m_config(config), m_parser(config.pattern)
{
    // The port and the timers are children of this Scale and are freed with it.
    m_port = new SerialPort(this);
    m_reconnect = new QTimer(this);
    m_reconnect->setSingleShot(true);
    // m_silence and m_answer share answerMs: the first marks a quiet line, the second limits how
    // long one take waits.
    m_reconnect->setInterval(m_config.reconnectMs);
    m_silence = new QTimer(this);
    m_silence->setSingleShot(true);
    m_silence->setInterval(m_config.answerMs);
    m_answer = new QTimer(this);
    m_answer->setSingleShot(true);
    m_answer->setInterval(m_config.answerMs);
    m_poll = new QTimer(this);
    // m_poll is the only repeating timer, firing every pollMs.
    m_poll->setInterval(m_config.pollMs);

    connect(m_reconnect, &QTimer::timeout, this, &Scale::open);
    connect(m_port, &SerialPort::readyRead, this, &Scale::readLines);
    connect(m_port, &SerialPort::failed, this, [this](const QString& why) {
        // a port already given up waits for its retry
        if (m_state == State::Lost) return;
        lost(why);
    });
    connect(m_silence, &QTimer::timeout, this, [this] {
        // After answerMs without a line, the last reading is no longer fresh, the run of equal
        // readings restarts, and an unanswered poll stops blocking the next one.
        m_lastAt.invalidate();
        m_same = 0;
        m_pollPending = false;
        // The state becomes Silent only while the port is open, so a Lost or Closed state is kept.
        if (m_port->isOpen()) setState(State::Silent, QStringLiteral("Kantardan veri gelmiyor"));
    });
    connect(m_answer, &QTimer::timeout, this, [this] {
        // A take that timed out gets the settings hint if noise arrived while it waited, and the
        // no-answer text otherwise.
        finishTake(nullptr, m_garbageWhileTaking ? QStringLiteral("Kantardan anlaşılmayan veri geliyor; tartım alınamadı. "
                                                                  "Kantar ayarlarını (hız, parite) kontrol ediniz.")
                                                 : noAnswerText());
    });
    connect(m_poll, &QTimer::timeout, this, [this] {
        // Only one poll is out at a time, and during a take its own request is the only one out.
        if (!m_port->isOpen() || m_taking || m_pollPending) return;
        m_pollPending = true;
        m_port->write(m_config.command);
        // The silence timer is started only when it is idle, so repeated polls don't keep pushing
        // its deadline back.
        if (!m_silence->isActive()) m_silence->start();
    });
}

Scale::~Scale()
{
    // stop silences the timers and closes the port; a take in progress ends without any signal.
    stop();
}

QString Scale::noAnswerText()
{
    return QStringLiteral("Kantar 1 saniye içinde cevap vermedi; tartım alınamadı. Kantar bağlantısını kontrol ediniz.");
}

void Scale::start()
{
    // Without a port name the scale stays Closed and never tries to open.
    if (m_config.port.trimmed().isEmpty()) {
        setState(State::Closed, QStringLiteral("Kantar ayarlanmamış"));
        return;
    }
    open();
}

void Scale::stop()
{
    m_reconnect->stop();
    m_silence->stop();
    m_poll->stop();
    m_answer->stop();
    m_taking = false;
    if (m_port->isOpen()) m_port->close();
    m_buffer.clear();
    m_lastAt.invalidate();
}

bool Scale::isOpen() const { return m_port->isOpen(); }

void Scale::open()
{
    // Calling open while the port is open does nothing, so a late reconnect timeout is harmless.
    if (m_port->isOpen()) return;
    SerialPort::Settings s;
    s.name = m_config.port.trimmed();
    s.baud = m_config.baud;
    s.dataBits = m_config.dataBits;
    // Any parity letter other than E or O is taken as none.
    s.parity = m_config.parity == u'E' ? 'E' : m_config.parity == u'O' ? 'O' : 'N';
    if (!m_port->open(s)) {
        setState(State::Lost, QStringLiteral("Kantar bağlantısı açılamadı (%1): %2").arg(m_config.port, m_port->errorString()));
        // m_reconnect is single-shot, so each failed open schedules exactly one more try after
        // reconnectMs.
        m_reconnect->start();
        return;
    }
    // Leftover bytes and counts from an earlier connection are dropped.
    m_buffer.clear();
    m_same = 0;
    m_lastAt.invalidate();
    setState(State::Connected, QStringLiteral("Kantar bağlandı"));
    // If nothing arrives within answerMs, the state becomes Silent.
    m_silence->start();
    if (m_config.onRequest) {
        // A poll still marked pending from the old connection would otherwise block every poll.
        m_pollPending = false;
        m_poll->start();
    }
}

void Scale::lost(const QString& why)
{
    // The state is set to Lost first, so further failed signals from the port are ignored by the
    // handler in the constructor.
    setState(State::Lost, QStringLiteral("Kantar bağlantısı koptu (%1); yeniden bağlanılıyor").arg(why));
    m_silence->stop();
    m_poll->stop();
    m_lastAt.invalidate();
    m_buffer.clear();
    // A take in progress fails at once instead of waiting for its answer timer.
    if (m_taking) finishTake(nullptr, QStringLiteral("Kantar bağlantısı koptu; tartım alınamadı. Kablo ve kantarı kontrol ediniz."));
    // closed from the event loop, not from inside the port's own signal
    QTimer::singleShot(0, this, [this] {
        m_port->close();
        m_reconnect->start();
    });
}

void Scale::readLines()
{
    // Bytes accumulate until a CR or LF arrives; a CR LF pair leaves an empty line between them,
    // which is skipped below.
    m_buffer += m_port->readAll();
    for (;;) {
        qsizetype end = -1;
        for (qsizetype i = 0; i < m_buffer.size(); ++i)
            if (m_buffer.at(i) == '\r' || m_buffer.at(i) == '\n') {
                end = i;
                break;
            }
        if (end < 0) break;
        // Each complete line is cut out together with its end byte, and a line of only blanks is
        // dropped.
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        if (!line.trimmed().isEmpty()) lineArrived(line);
    }
    // What remains has no line end yet. Past kLongestLine bytes it is discarded as noise, which
    // also gives a waiting take the settings hint.
    if (m_buffer.size() > kLongestLine) {
        m_buffer.clear();
        setState(State::Garbage, QStringLiteral("Kantardan anlaşılmayan veri geliyor"));
        if (m_taking) m_garbageWhileTaking = true;
    }
}

void Scale::lineArrived(const QByteArray& raw)
{
    const ScaleReading r = m_parser.parse(raw);
    // With polling, a line is the answer, so silence waits for the next poll; with continuous
    // output, every line restarts the silence timer.
    if (m_config.onRequest) {
        m_silence->stop();
        m_pollPending = false;
    } else {
        m_silence->start();
    }
    if (r.kind == ScaleReading::Kind::Unreadable) {
        setState(State::Garbage, QStringLiteral("Kantardan anlaşılmayan veri geliyor"));
        if (m_taking) {
            // On request, an unreadable answer ends the take and refusal quotes the line. With
            // continuous output, the take keeps waiting for a readable line until its timer runs
            // out.
            if (m_config.onRequest) finishTake(&r, QString());
            else m_garbageWhileTaking = true;
        }
        return;
    }
    // Consecutive readings are compared by kind and weight only, not by stability. Three equal
    // lines make m_same 3, a different weight sets it back to 1, and the first line after a gap
    // starts at 1.
    const bool same = m_lastAt.isValid() && m_last.kind == r.kind && m_last.kg == r.kg;
    m_same = same ? m_same + 1 : 1;
    m_last = r;
    m_lastAt.start();
    setState(State::Receiving, QStringLiteral("Kantar bağlı"));
    // readingChanged is emitted for every readable line, whether or not its value changed.
    emit readingChanged(r, stableNow(r));
    // finishTake gets m_last, the copy that was just stored.
    if (m_taking) finishTake(&m_last, QString());
}

bool Scale::stableNow(const ScaleReading& r) const
{
    // A weight without a status word counts as stable after sameForStable equal readings in a row.
    if (r.kind != ScaleReading::Kind::Weight) return false;
    if (r.stability == ScaleReading::Stability::Stable) return true;
    return r.stability == ScaleReading::Stability::Unknown && m_same >= m_config.sameForStable;
}

bool Scale::hasFreshReading() const
{
    // A reading is fresh when it was read on an open port within the last answerMs.
    return m_port->isOpen() && m_lastAt.isValid() && m_lastAt.elapsed() < m_config.answerMs;
}

QString Scale::refusal(const ScaleReading& r, bool answeredRequest) const
{
    switch (r.kind) {
    case ScaleReading::Kind::Overload:
        return QStringLiteral("Kantar aşırı yük gösteriyor; tartım alınamadı. Yükü azaltıp tekrar tartınız.");
    case ScaleReading::Kind::Unreadable:
        return QStringLiteral("Kantardan anlaşılmayan bir satır geldi (%1); tartım alınamadı. "
                              "Kantar ayarlarını kontrol ediniz.").arg(r.line);
    case ScaleReading::Kind::Weight:
        break;
    }
    // A reading that answered a request and has no status word is taken as stable without needing
    // a run of equal readings.
    const bool stable = r.stability == ScaleReading::Stability::Stable
                        || (r.stability == ScaleReading::Stability::Unknown && (answeredRequest || m_same >= m_config.sameForStable));
    if (!stable)
        return QStringLiteral("Kantar henüz sabit değil (tartım hareketli). Kantar durunca tekrar TART'a basınız.");
    // The checks run in order: overload or unreadable, then motion, then a negative weight, then
    // zero.
    if (r.kg.units() < 0)
        return QStringLiteral("Kantar eksi ağırlık gösteriyor (%1 kg); tartım alınamadı. Kantarı sıfırlayınız.").arg(r.kg.plainText());
    if (r.kg.isZero())
        return QStringLiteral("Kantar sıfır gösteriyor; tartılacak yük yok.");
    return QString();
}

void Scale::take()
{
    // A second press while a take is running is ignored.
    if (m_taking) return;
    if (!m_port->isOpen()) {
        emit takeFailed(QStringLiteral("Kantar bağlı değil; tartım alınamadı. (%1)").arg(m_stateText));
        return;
    }
    // continuous output: noise on the line just before the press explains a take that gets no
    // reading (on request, only the answer to this request counts)
    m_garbageWhileTaking = !m_config.onRequest && m_state == State::Garbage;
    // Continuous output with a fresh reading is answered at once; m_taking is set first because
    // finishTake returns early without it.
    if (!m_config.onRequest && hasFreshReading()) {
        m_taking = true;
        finishTake(&m_last, QString());
        return;
    }
    m_taking = true;
    // Otherwise the take waits up to answerMs for the next line.
    m_answer->start();
    if (m_config.onRequest) {
        m_port->write(m_config.command);
        if (!m_silence->isActive()) m_silence->start();
    }
}

void Scale::finishTake(const ScaleReading* r, const QString& failure)
{
    // Only the first answer to a take counts: the answer timer, an arriving line and a lost port
    // can each call here.
    if (!m_taking) return;
    m_taking = false;
    m_answer->stop();
    if (!r) {
        emit takeFailed(failure);
        return;
    }
    // An empty refusal means the reading is accepted.
    const QString no = refusal(*r, m_config.onRequest);
    if (no.isEmpty()) emit taken(*r);
    else emit takeFailed(no);
}

void Scale::setState(State s, const QString& text)
{
    // The same state with the same text emits nothing, so repeated lines don't flood stateChanged.
    if (s == m_state && text == m_stateText) return;
    m_state = s;
    m_stateText = text;
    emit stateChanged(s, text);
}
