#pragma once
#include <QString>
class QLineEdit;

// Money boxes: what the operator types or pastes follows the money rule of Money::parse (grouping
// dots as the program shows them, one decimal comma), without a sign and with at most `decimals`
// decimals. A typed key that cannot lead to an amount is dropped; a paste that the box cannot take
// whole is refused with a message naming the box and the whole pasted text, and the box keeps
// what it had.
namespace MoneyBox {
void install(QLineEdit* box, const QString& caption, int decimals = 2);
// Why the box cannot take `text` (empty when it can): the operator's message.
QString refusal(const QString& text, const QString& caption, int decimals = 2);
// Why a paste of `pasted` that would make the box `result` is refused: named whole, with the
// first reason of the pasted text itself or of the box's text with it in.
QString refusal(const QString& pasted, const QString& result, const QString& caption, int decimals);
}

// Boxes of digits only (the T.C. kimlik number): a typed key other than a digit is dropped; a
// paste that is not all digits, or would make the box longer than `digits`, is refused with a
// message naming the box and the whole pasted text. Nothing is cut: typed digits beyond `digits`
// stay for the save's check to name.
namespace DigitsBox {
void install(QLineEdit* box, const QString& caption, int digits);
QString refusal(const QString& pasted, const QString& result, const QString& caption, int digits);
}
