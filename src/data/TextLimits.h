#pragma once
#include "data/Schema.h"
#include <QString>

// The length limits of the text columns, checked before a write so that the operator reads
// which column and how long rather than the engine's own words.
namespace Schema {
// Why `value` does not fit the text column `table`.`column` (empty when it fits, or when the
// column is not a limited text).
QString lengthRefusal(const QString& table, const QString& column, const QString& value);
QString lengthRefusal(const ColumnInfo& column, const QString& value);
}
