#include "platform/MoneyBox.h"
#include "platform/Messages.h"
#include "platform/Money.h"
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

class MoneyValidator : public QValidator {
public:
    MoneyValidator(QLineEdit* box, const QString& caption, int decimals)
        : QValidator(box), m_box(box), m_caption(caption), m_decimals(decimals), m_last(box->text())
    {
        connect(box, &QLineEdit::textChanged, this, [this](const QString& t) { m_last = t; });
    }

    State validate(QString& input, int&) const override
    {
        const Shape s = shapeOf(input, m_decimals);
        if (!pasted(input)) return s == Shape::Whole ? Acceptable : s == Shape::Partial ? Intermediate : Invalid;
        if (s == Shape::Whole) return Acceptable;
        // a paste is taken whole or not at all, and the operator is told why; the message waits
        // until the box has put its text back
        const QString why = MoneyBox::refusal(insertedText(input), m_caption, m_decimals);
        QTimer::singleShot(0, m_box.data(), [why] { Messages::warning(why); });
        return Invalid;
    }

private:
    // More than one character arrived at once: a paste or a drop, not a key.
    bool pasted(const QString& input) const { return insertedText(input).size() > 1; }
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
    QString m_caption;
    int m_decimals;
    QString m_last;
};

} // namespace

namespace MoneyBox {

void install(QLineEdit* box, const QString& caption, int decimals)
{
    box->setValidator(new MoneyValidator(box, caption, decimals));
}

QString refusal(const QString& text, const QString& caption, int decimals)
{
    const QString head = QStringLiteral("%1 alanına '%2' yazılamaz: ").arg(caption, text);
    switch (shapeOf(text, decimals)) {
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
