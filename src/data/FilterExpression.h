#pragma once
#include "data/Schema.h"
#include <QString>
#include <QVariantList>

// Parses a filter expression or a query's WHERE text and turns it into SQL with bound
// parameters; never pastes a value into SQL. Forms:
//   [Field] op value | Field op value   op: = <> != < > <= >= LIKE, NOT LIKE, IS [NOT] NULL
//   and / or / not, parentheses
//   'text' with doubled quotes, #dd.mm.yyyy hh:nn:ss#, bare numbers (12, 12.5, -3), true/false
// Field names are case-insensitive. Literals are converted to the column's type: a quoted
// '12.12.2026' against a date column is a date, '12,5' against money is 12.5, '12' against an
// integer column is 12. Text comparisons follow the Turkish case rule; LIKE knows %, _ and [class].
struct CompiledFilter {
    QString sql;
    QVariantList params;
};

namespace FilterExpression {
// `server`: SQL for the server back end (the Turkish text rules as its functions).
CompiledFilter compile(const TableInfo& table, const QString& expression, bool server = false);   // throws DbError
// SQL text of a column's value as the program sees it (money as a decimal number).
QString columnValueSql(const ColumnInfo& c);
// The same value as a double, as the sums of products take it on either engine (on the server
// in double precision: its decimal arithmetic costs many times more over a season of rows).
QString columnDoubleSql(const ColumnInfo& c, bool server);
}
