#pragma once
#include "platform/Money.h"
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QRegularExpression>
#include <QString>

class SerialPort;
class QTimer;

// One line of a scale indicator, understood.
struct ScaleReading {
    enum class Kind { Weight, Overload, Unreadable };
    enum class Stability { Stable, Moving, Unknown };   // Unknown: the line has no status word
    Kind kind = Kind::Unreadable;
    Stability stability = Stability::Unknown;
    bool net = false;      // the indicator says NT (its own tare is in)
    Money kg;              // signed, kilograms with up to four decimals
    QString line;          // what came, printable characters only (for messages)
};

// Reads indicator lines. A reading comes only from a line that has its indicator's shape from
// end to end; anything else is Unreadable, never a guess at the weight. With no pattern the shape
// is the usual one: a status word (ST stable, US or MO moving, OL overload), GS or NT, a sign,
// digits with at most one decimal point or comma, the unit kg, separated by a comma or blanks,
// framed or not by STX/ETX ("ST,GS,+0012.34kg"; "ST,GS,+OL" is an overload). A technician's
// pattern is a regular expression, matched against the whole line, with named groups for another
// indicator:
//   agirlik  the weight digits (required), may carry the sign
//   isaret   the sign, when it stands apart
//   durum    the status word: ST/S/STABLE stable, US/U/M/MO/MOTION moving, OL/OVER overload
//   birim    the unit (kg when absent)
// Example: ^(?<durum>[SU])\s*(?<agirlik>[-+]?\d+\.\d+)$
class ScaleLineParser {
public:
    explicit ScaleLineParser(const QString& pattern = QString());
    // Empty when the pattern can be used, else why not (Turkish, for the settings window).
    QString patternError() const { return m_error; }
    static QString checkPattern(const QString& pattern);
    ScaleReading parse(const QByteArray& line) const;

private:
    QString m_pattern;
    QRegularExpression m_re;
    QString m_error;
};

// The serial line to a scale indicator. Works from the event loop only (signals and timers), so
// the GUI thread never waits on the port. A port that cannot be opened, or that goes away, is
// tried again every reconnect interval until it comes back.
class Scale : public QObject {
    Q_OBJECT
public:
    struct Config {
        QString port;                          // "ttyUSB0", "COM3" or a full path
        qint32 baud = 9600;
        int dataBits = 8;                      // 5..8
        QChar parity = u'N';                   // N, E, O
        bool onRequest = false;                // false: the indicator sends lines by itself
        QByteArray command = "P\r\n";          // what asks an indicator on request for its weight
        QString pattern;                       // see ScaleLineParser
        int answerMs = 1000;                   // how long a take waits for a line
        int reconnectMs = 1000;
        int pollMs = 500;                      // on request: how often the live weight is asked for
        int sameForStable = 3;                 // lines without a status word: equal readings in a row
    };
    enum class State { Closed, Connected, Receiving, Silent, Garbage, Lost };

    explicit Scale(const Config& config, QObject* parent = nullptr);
    ~Scale() override;
    const Config& config() const { return m_config; }

    void start();                  // opens the port (or keeps trying)
    void stop();
    State state() const { return m_state; }
    QString stateText() const { return m_stateText; }
    bool isOpen() const;
    // The last reading, while it is fresh (continuous lines within the answer time).
    bool hasFreshReading() const;
    ScaleReading lastReading() const { return m_last; }
    // Whether a reading may be taken into a receipt: stable, a weight, not negative; empty when
    // it may, else the operator's message.
    QString refusal(const ScaleReading& r, bool answeredRequest) const;

    // Asks for a stable weight; answers later with taken() or takeFailed(), never both, within
    // the answer time. A take already under way is not started again.
    void take();
    bool taking() const { return m_taking; }

    static QString noAnswerText();

signals:
    void readingChanged(const ScaleReading& r, bool stable);
    void stateChanged(Scale::State s, const QString& text);
    void taken(const ScaleReading& r);
    void takeFailed(const QString& text);

private:
    void open();
    void lost(const QString& why);
    void readLines();
    void lineArrived(const QByteArray& line);
    void setState(State s, const QString& text);
    void finishTake(const ScaleReading* r, const QString& failure);
    bool stableNow(const ScaleReading& r) const;

    Config m_config;
    ScaleLineParser m_parser;
    SerialPort* m_port = nullptr;
    QTimer* m_reconnect = nullptr;
    QTimer* m_silence = nullptr;   // no line within the answer time
    QTimer* m_answer = nullptr;    // a take's deadline
    QTimer* m_poll = nullptr;      // on request: live weight
    QByteArray m_buffer;
    ScaleReading m_last;
    QElapsedTimer m_lastAt;
    int m_same = 0;                // equal weights in a row, the last included
    bool m_taking = false;
    bool m_pollPending = false;
    bool m_garbageWhileTaking = false;
    State m_state = State::Closed;
    QString m_stateText;
};
