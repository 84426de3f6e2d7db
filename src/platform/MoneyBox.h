#pragma once
#include <QString>
class QLineEdit;

// Money boxes: what the operator types or pastes follows the money rule of Money::parse (grouping
// dots as the program shows them, one decimal comma), without a sign and with at most `decimals`
// decimals. A typed key that cannot lead to an amount is dropped; a paste that the box cannot take
// whole is refused with a message naming the box, and the box keeps what it had.
namespace MoneyBox {
void install(QLineEdit* box, const QString& caption, int decimals = 2);
// Why the box cannot take `text` (empty when it can): the operator's message.
QString refusal(const QString& text, const QString& caption, int decimals = 2);
}
