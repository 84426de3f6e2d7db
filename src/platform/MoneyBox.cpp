#include "platform/MoneyBox.h"
#include "platform/Messages.h"
#include "platform/Money.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <QPointer>
#include <QTimer>
#include <QValidator>

namespace {

enum class Shape { Whole, Partial, Bad, Negative, TooLarge, TooManyDecimals };

// Whole: an amount as it stands; Partial: the start of one ("1.", "12,"); otherwise the reason
// it can never become one.
Shape shapeOf(const QString& text, int decimals)
{
    if (text.isEmpty()) return Shape::Partial;
    if (text.startsWith(u'-')) return Shape::Negative;
    int digits = 0;       // of the whole part
    int group = 0;        // digits since the last dot
    int dots = 0;
    int fraction = -1;    // decimals, -1 before the comma
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            if (fraction >= 0) ++fraction;
            else { ++digits; ++group; }
            if (dots > 0 && fraction < 0 && group > 3) return Shape::Bad;
        } else if (c == u'.') {
            if (fraction >= 0 || digits == 0 || (dots == 0 ? group > 3 : group != 3)) return Shape::Bad;
            ++dots;
            group = 0;
        } else if (c == u',') {
            if (fraction >= 0 || digits == 0 || (dots > 0 && group != 3)) return Shape::Bad;
            fraction = 0;
        } else {
            return Shape::Bad;
        }
    }
    if (fraction > decimals) return Shape::TooManyDecimals;
    QString whole = text.section(u',', 0, 0);
    whole.remove(u'.');
    while (whole.size() > 1 && whole.startsWith(u'0')) whole.remove(0, 1);
    if (whole.size() > 11) return Shape::TooLarge;
    return Money::tryParse(text, nullptr) ? Shape::Whole : Shape::Partial;
}

// What the operator puts into a box, told apart: a typed key, or a paste (or a drop). A typed key
// that can't go in is dropped, as keys are; a paste goes in whole or not at all, and a refused
// paste is named whole in the message, one character or many.
class PasteAwareValidator : public QValidator {
public:
    PasteAwareValidator(QLineEdit* box) : QValidator(box), m_box(box), m_last(box->text())
    {
        connect(box, &QLineEdit::textChanged, this, [this](const QString& t) { m_last = t; });
        box->installEventFilter(this);
    }

    State validate(QString& input, int&) const override
    {
        QString pasted;
        if (!pastedText(input, &pasted)) return typed(input);
        const QString why = refusal(pasted, input);
        if (why.isEmpty()) return Acceptable;
        // the message waits until the box has put its text back
        QTimer::singleShot(0, m_box.data(), [why] { Messages::warning(why); });
        return Invalid;
    }

protected:
    // a typed key's result: Invalid drops the key
    virtual State typed(const QString& input) const = 0;
    // why `pasted`, making the box `result`, is refused; empty when it is taken
    virtual QString refusal(const QString& pasted, const QString& result) const = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_box) {
            if (event->type() == QEvent::KeyPress) {
                const auto* k = static_cast<QKeyEvent*>(event);
                m_key = true;
                m_keyPastes = k->matches(QKeySequence::Paste) || (k->key() == Qt::Key_Insert && k->modifiers() == Qt::ShiftModifier);
                m_keyText = k->text();
            } else if (event->type() == QEvent::KeyRelease) {
                m_key = false;
            }
        }
        return QValidator::eventFilter(watched, event);
    }

private:
    // True when `input` comes from a paste, with what was pasted. A key being pressed whose text
    // is what changed is typed; otherwise the clipboard's text, when the change is that text put
    // in place of a part of the box (the paste command, the box's menu), or anything of more
    // than one character that arrived at once (a drop).
    bool pastedText(const QString& input, QString* pasted) const
    {
        const QString inserted = insertedText(input);
        if (m_key && !m_keyPastes && inserted == m_keyText) return false;
        const QString clip = QGuiApplication::clipboard()->text();
        if (!clip.isEmpty() && replacesAPart(input, clip)) {
            *pasted = clip;
            return true;
        }
        if (m_key && m_keyPastes) {
            *pasted = inserted;
            return true;
        }
        if (inserted.size() > 1) {
            *pasted = inserted;
            return true;
        }
        return false;
    }
    // whether `input` is the box's text with one part of it (maybe nothing) replaced by `clip`
    bool replacesAPart(const QString& input, const QString& clip) const
    {
        for (qsizetype at = input.indexOf(clip); at >= 0; at = input.indexOf(clip, at + 1)) {
            const QString left = input.left(at), right = input.mid(at + clip.size());
            if (left.size() + right.size() <= m_last.size() && m_last.startsWith(left) && m_last.endsWith(right)) return true;
        }
        return false;
    }
    QString insertedText(const QString& input) const
    {
        int p = 0;
        const int n = int(std::min(input.size(), m_last.size()));
        while (p < n && input.at(p) == m_last.at(p)) ++p;
        int s = 0;
        while (s < n - p && input.at(input.size() - 1 - s) == m_last.at(m_last.size() - 1 - s)) ++s;
        return input.mid(p, input.size() - p - s);
    }

    QPointer<QLineEdit> m_box;
    QString m_last;
    mutable bool m_key = false;       // a key press is being handled
    mutable bool m_keyPastes = false; // and it is the paste key
    mutable QString m_keyText;
};

class MoneyValidator : public PasteAwareValidator {
public:
    MoneyValidator(QLineEdit* box, const QString& caption, int decimals)
        : PasteAwareValidator(box), m_caption(caption), m_decimals(decimals)
    {
    }

protected:
    State typed(const QString& input) const override
    {
        const Shape s = shapeOf(input, m_decimals);
        return s == Shape::Whole ? Acceptable : s == Shape::Partial ? Intermediate : Invalid;
    }
    QString refusal(const QString& pasted, const QString& result) const override
    {
        if (shapeOf(result, m_decimals) == Shape::Whole) return QString();
        return MoneyBox::refusal(pasted, result, m_caption, m_decimals);
    }

private:
    QString m_caption;
    int m_decimals;
};

class DigitsValidator : public PasteAwareValidator {
public:
    DigitsValidator(QLineEdit* box, const QString& caption, int digits) : PasteAwareValidator(box), m_caption(caption), m_digits(digits) {}

protected:
    // digits only; more than the number holds are kept, for the save to name: nothing is cut
    State typed(const QString& input) const override
    {
        for (const QChar c : input)
            if (c < u'0' || c > u'9') return Invalid;
        return Acceptable;
    }
    QString refusal(const QString& pasted, const QString& result) const override
    {
        return DigitsBox::refusal(pasted, result, m_caption, m_digits);
    }

private:
    QString m_caption;
    int m_digits;
};

} // namespace

namespace MoneyBox {

void install(QLineEdit* box, const QString& caption, int decimals)
{
    box->setValidator(new MoneyValidator(box, caption, decimals));
}

QString refusal(const QString& text, const QString& caption, int decimals)
{
    return refusal(text, text, caption, decimals);
}

QString refusal(const QString& pasted, const QString& result, const QString& caption, int decimals)
{
    // the reason is the first of the pasted text's own and the box's text with it in
    Shape shape = shapeOf(pasted, decimals);
    if (shape == Shape::Whole || shape == Shape::Partial) shape = shapeOf(result, decimals);
    if (shape == Shape::Whole) return QString();
    const QString head = QStringLiteral("%1 alanına '%2' yazılamaz: ").arg(caption, pasted);
    switch (shape) {
    case Shape::Whole:
        return QString();
    case Shape::Negative:
        return head + QStringLiteral("tutar eksi olamaz.");
    case Shape::TooLarge:
        return head + QStringLiteral("tutar en fazla 99.999.999.999,99 olabilir.");
    case Shape::TooManyDecimals:
        return head + QStringLiteral("virgülden sonra en fazla %1 basamak yazılabilir.").arg(decimals);
    case Shape::Partial:
    case Shape::Bad:
        break;
    }
    return head + QStringLiteral("tutarı 1.234,50 biçiminde yazınız (binlikler nokta ile, kuruş virgülden sonra).");
}

} // namespace MoneyBox

namespace DigitsBox {

void install(QLineEdit* box, const QString& caption, int digits)
{
    box->setMaxLength(32767);   // a limit would cut a paste short without a word
    box->setValidator(new DigitsValidator(box, caption, digits));
}

QString refusal(const QString& pasted, const QString& result, const QString& caption, int digits)
{
    const QString head = QStringLiteral("%1 alanına '%2' yazılamaz: ").arg(caption, pasted);
    for (const QChar c : result)
        if (c < u'0' || c > u'9') return head + QStringLiteral("yalnızca rakam yazılabilir.");
    if (result.size() > digits)
        return head + QStringLiteral("en fazla %1 hane yazılabilir (yapıştırılınca %2 hane olurdu).").arg(digits).arg(result.size());
    return QString();
}

} // namespace DigitsBox
