/*
 * Supplies RowSource's default totals by reading every row through valueAt. A sum starts as zero
 * Money, and addToSum keeps it exact while each value converts exactly to Money. From the first
 * double, or the first integer too large for Money, the sum becomes a double and stays one.
 */
#include "platform/RowSource.h"
#include "platform/Money.h"
#include <limits>

namespace {

// An integer as money, exact while it fits the arithmetic of Money.
bool integerAsMoney(qint64 n, Money* out)
{
    // Half the largest qint64, divided by kScale, keeps n * kScale well inside the qint64 range.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 2 / Money::kScale;
    if (n > limit || n < -limit) return false;
    *out = Money::fromUnits(n * Money::kScale);
    return true;
}

} // namespace

QVariant RowSource::emptySum() { return QVariant::fromValue(Money()); }

void RowSource::addToSum(QVariant& sum, const QVariant& value)
{
    // Null and invalid values are skipped; a null or invalid running sum is first turned into zero
    // Money.
    if (!value.isValid() || value.isNull()) return;
    if (!sum.isValid() || sum.isNull()) sum = emptySum();
    const int t = value.typeId();
    Money m;
    bool exact = true;
    double d = 0;
    if (t == qMetaTypeId<Money>()) {
        m = value.value<Money>();
    } else if (t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::UInt ||
               (t == QMetaType::ULongLong && value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))) {
        if (!integerAsMoney(value.toLongLong(), &m)) { exact = false; d = value.toDouble(); }
    } else if (t == QMetaType::Bool) {
        // true adds one whole unit and false adds nothing.
        m = Money::fromUnits(value.toBool() ? Money::kScale : 0);
    } else if (t == QMetaType::QString) {
        // Money::tryParse decides which texts are numbers; any other text adds nothing.
        if (!Money::tryParse(value.toString(), &m)) return;
    } else if (t == QMetaType::Double || t == QMetaType::Float || t == QMetaType::ULongLong) {
        exact = false;
        d = value.toDouble();
    } else {
        // Types not listed here, such as date-times, add nothing.
        return;
    }
    // Example: a Money sum of 10 meets the double 0.5, so the sum turns into 10.0 and then 10.5,
    // and every later value is added as a double.
    if (sum.typeId() == qMetaTypeId<Money>()) {
        if (exact) { sum = QVariant::fromValue(sum.value<Money>() + m); return; }
        sum = sum.value<Money>().toDouble();
    }
    sum = sum.toDouble() + (exact ? m.toDouble() : d);
}

QVariant RowSource::total(Total fn, const QString& field)
{
    const int n = rowCount();
    // Count counts non-null values of any type, while Sum skips the values it can't read as
    // numbers.
    if (fn == Total::Count) {
        qint64 c = 0;
        for (int r = 0; r < n; ++r) {
            const QVariant v = valueAt(r, field);
            if (v.isValid() && !v.isNull()) ++c;
        }
        return c;
    }
    QVariant sum = emptySum();
    for (int r = 0; r < n; ++r) addToSum(sum, valueAt(r, field));
    return sum;
}
