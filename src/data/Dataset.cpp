/*
 * Implements a cursor over one table's rows, either the whole table or a command narrowed by a
 * WHERE and ORDER BY parsed from text, plus Field, a handle that reads and writes one column of
 * the dataset's current row. Opening fixes an upper rowid bound, so rows stored later stay out.
 * Keys are then fetched lazily by keyset paging into a contiguous prefix from row 0 (m_keys) and
 * detached far runs (m_runs), which merge as they meet. Row values sit in a cache that is dropped
 * whenever the connection's write generation changes. Edits gather converted values in m_pending
 * until post() writes them; rows appended through the view are kept in m_added after the snapshot.
 * Filters, sorts and rollbacks reset the cursor state and fix the rows anew.
 */
#include "data/Dataset.h"
#include "data/TextLimits.h"
#include "data/FilterExpression.h"
#include "platform/Regional.h"
#include <QMetaMethod>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// Double-quotes an identifier for SQL; every call in this file passes a name taken from TableInfo,
// not raw command text.
QString q(const QString& ident) { return QLatin1Char('"') + ident + QLatin1Char('"'); }

// Position of a keyword outside quotes and brackets, as a whole word; -1 when absent.
int findKeyword(const QString& s, const QString& word, int from = 0)
{
    // Text inside single quotes and inside square brackets is skipped whole, so a keyword inside a
    // literal or a bracketed column name never matches.
    bool inQuote = false, inBracket = false;
    const int n = s.size(), w = word.size();
    for (int i = from; i < n; ++i) {
        const QChar c = s.at(i);
        if (inQuote) { if (c == u'\'') inQuote = false; continue; }
        if (inBracket) { if (c == u']') inBracket = false; continue; }
        if (c == u'\'') { inQuote = true; continue; }
        if (c == u'[') { inBracket = true; continue; }
        // A hit must have no letter, digit or underscore on either side: in "SELECT fromage FROM
        // t" the hit at 7 fails endOk because 'a' follows, and 15, the real FROM, is returned.
        if (i + w <= n && s.mid(i, w).compare(word, Qt::CaseInsensitive) == 0) {
            const bool startOk = i == 0 || !(s.at(i - 1).isLetterOrNumber() || s.at(i - 1) == u'_');
            const bool endOk = i + w == n || !(s.at(i + w).isLetterOrNumber() || s.at(i + w) == u'_');
            if (startOk && endOk) return i;
        }
    }
    // Also -1 when `from` is at or past the end of the text.
    return -1;
}

// col indexes TableInfo::columns; desc is true for DESC.
struct OrderItem { int col; bool desc; };

// "[A] DESC, B" -> the columns and directions, checked against the table.
QVector<OrderItem> compileOrder(const TableInfo& t, const QString& text)
{
    // Splits on commas and drops empty items, so "A,,B" gives two keys; empty text gives none.
    QVector<OrderItem> keys;
    for (QString item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item.isEmpty()) continue;
        // An optional bracketed name with no spaces or ']' in it, then an optional ASC or DESC; a
        // name containing a space fails the match even in brackets, and the whole text is refused.
        static const QRegularExpression re(QStringLiteral("^\\[?([^\\]\\s]+)\\]?\\s*(asc|desc)?$"), QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(item);
        if (!m.hasMatch()) throw DbError(QStringLiteral("Sıralama anlaşılamadı: %1").arg(text));
        const int c = t.columnIndex(m.captured(1));
        if (c < 0) throw DbError(QStringLiteral("Sıralama alanı yok: %1").arg(m.captured(1)));
        // A missing direction is an empty capture, which is not "desc", so it means ascending.
        keys.append({c, m.captured(2).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0});
    }
    return keys;
}

QString orderText(const TableInfo& t, const QVector<OrderItem>& keys)
{
    QStringList parts;
    // Writes every key with an explicit direction: "[A] DESC, B" becomes "A" DESC, "B" ASC with
    // quoted names.
    for (const auto& k : keys) parts << q(t.columns[k.col].name) + (k.desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return parts.join(QStringLiteral(", "));
}

// Rows of a statement's values fetched in one go for the row cache and the grids' pages.
constexpr int kRowBatch = 64;
// How far past the keys known from the first row a walk keeps fetching in order.
constexpr int kWalkReach = 4096;
// A far row is fetched with the page around it; more before it, as a grid scrolled down shows
// the current row at its bottom.
constexpr int kFarBefore = 96;
// With kFarBefore of 96, a page for index i covers i-96 to i+31, leaving 31 rows below the row.
constexpr int kFarPage = 128;
// Past this many entries the row cache is emptied whole rather than trimmed.
constexpr int kRowCacheMax = 4096;
// a complete key list up to this size is shared between views and aggregated by key
constexpr size_t kRememberedKeys = 5000;

// Stored form -> the typed value the program sees.
QVariant fromStorage(const ColumnInfo& c, const QVariant& v)
{
    // An invalid variant and a SQL NULL both read as an invalid QVariant, whatever the column
    // type.
    if (!v.isValid() || v.isNull()) return QVariant();
    switch (c.type) {
    // Money is stored as an integer count of units, so it is rebuilt exactly, with no floating
    // step.
    case ColType::Money: return QVariant::fromValue(Money::fromUnits(v.toLongLong()));
    case ColType::AutoNumber:
    case ColType::Integer: return QVariant(v.toLongLong());
    // YesNo is stored as an integer; any nonzero value reads as true.
    case ColType::YesNo: return QVariant(v.toLongLong() != 0);
    case ColType::DateTime: {
        // Date-times are stored as text in the StoredMoment form that toStorage writes.
        return StoredMoment::parse(v.toString());
    }
    case ColType::Text:
    case ColType::Memo: return v.toString();
    }
    // Reached only for a type outside the cases above; the stored value passes through unchanged.
    return v;
}

// A binary number for an integer column: refused when it has no integer twin (a fraction is
// never rounded into a count or a number silently).
qint64 integerOf(double d)
{
    // Below 9.2e18 the value stays under the qint64 limit of about 9.22e18, so llround cannot
    // overflow; 3.0 becomes 3, while 3.5, NaN and infinity are refused.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18 || d != std::trunc(d))
        throw ConvertError(QStringLiteral("'%1' geçerli bir tam sayı değil.").arg(Regional::plain(d)));
    return std::llround(d);
}

// Always throws, so a caller can use it where a return would otherwise be needed.
[[noreturn]] void moneyTooLarge(const QString& shown)
{
    throw ConvertError(QStringLiteral("'%1' çok büyük: bir tutar en fazla 99.999.999.999,99 olabilir.").arg(shown));
}

// A binary number is never taken for money: 0,1 has no exact double, and a posting that went
// through one could store a value the operator never typed.
[[noreturn]] void moneyFromDouble(double d)
{
    // The double is shown with 17 significant digits and a decimal comma, so 0.1 appears as
    // 0,10000000000000001: the exact binary value the caller passed.
    throw ConvertError(QStringLiteral("'%1' bir tutar olarak kabul edilemez: tutarlar tam değerle (Money) ya da metin olarak verilmelidir.")
                           .arg(QString::number(d, 'g', 17).replace(QLatin1Char('.'), QLatin1Char(','))));
}

// A value given by the program -> the stored form of the column; raises ConvertError.
QVariant toStorage(const ColumnInfo& c, const QVariant& v)
{
    // An invalid or null value stores NULL for every column type.
    if (!v.isValid() || v.isNull()) return QVariant();
    // The variant's type is classified once; the switch below picks a conversion from these flags.
    const int t = v.typeId();
    const bool isStr = t == QMetaType::QString;
    const bool isDt = t == QMetaType::QDateTime || t == QMetaType::QDate;
    const bool isReal = t == QMetaType::Double || t == QMetaType::Float;
    const bool isBool = t == QMetaType::Bool;
    const bool isInt = t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::UInt ||
                       t == QMetaType::ULongLong || t == QMetaType::Long || t == QMetaType::ULong ||
                       t == QMetaType::Short || t == QMetaType::UShort;
    // Money is handled before the column switch: Money columns take its units after a range check,
    // text columns its plain text, and every other column refuses it.
    if (t == qMetaTypeId<Money>()) {
        const Money m = v.value<Money>();
        switch (c.type) {
        case ColType::Money: return m.checkedRange().units();
        case ColType::Text:
        case ColType::Memo: return m.plainText();
        default: throw ConvertError(QStringLiteral("'%1' alanına tutar yazılamaz.").arg(c.name));
        }
    }
    switch (c.type) {
    case ColType::Text:
    case ColType::Memo:
        // Non-string values get the same regional text forms Field::asString produces, so text
        // written here reads back as it was shown.
        if (isStr) return v.toString();
        if (isReal) return Regional::plain(v.toDouble());
        if (isBool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        // QDate is tested before the date-time branch because isDt covers both types.
        if (t == QMetaType::QDate) return Regional::dateText(v.toDate());
        if (isDt) return Regional::dateTimeText(v.toDateTime());
        return v.toString();
    case ColType::AutoNumber:
    case ColType::Integer:
        if (isStr) {
            // Blank text in a numeric column stores NULL rather than zero.
            if (v.toString().trimmed().isEmpty()) return QVariant();
            return Regional::toInteger(v.toString());
        }
        // A double must be a whole number; integerOf throws ConvertError for 2.5.
        if (isReal) return integerOf(v.toDouble());
        // Other types go through toLongLong; a bool stores 0 or 1.
        return v.toLongLong();
    case ColType::YesNo:
        if (isStr) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty()) return QVariant();
            // "true" and "false" are read in any letter case; any other text is read as an integer
            // and stored as 1 when nonzero.
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return qint64(1);
            if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return qint64(0);
            return Regional::toInteger(s) != 0 ? qint64(1) : qint64(0);
        }
        // Non-text values are compared with zero in their double form.
        return v.toDouble() != 0 ? qint64(1) : qint64(0);
    case ColType::Money:
        if (isStr) {
            if (v.toString().trimmed().isEmpty()) return QVariant();
            // Text goes through Money::parse; its units are what is stored.
            return Money::parse(v.toString()).units();
        }
        // true stores one whole unit of money, Money::kScale units; false stores zero.
        if (isBool) return qint64(v.toBool() ? Money::kScale : 0);
        // A double is refused outright and never reaches the integer branch, because
        // moneyFromDouble does not return.
        if (isReal) moneyFromDouble(v.toDouble());
        if (isInt) {
            // Unsigned values are checked against kMaxWhole in their unsigned form before they are
            // read as signed.
            if ((t == QMetaType::ULongLong || t == QMetaType::ULong) && v.toULongLong() > quint64(Money::kMaxWhole))
                moneyTooLarge(QString::number(v.toULongLong()));
            return Money::fromWhole(v.toLongLong()).units();
        }
        // Reached by any type not handled above, such as a QDateTime; such a value cannot become
        // money.
        throw ConvertError(QStringLiteral("'%1' alanına bu değer yazılamaz.").arg(c.name));
    case ColType::DateTime: {
        QDateTime dt;
        // A bare date is stored at midnight.
        if (t == QMetaType::QDate) dt = QDateTime(v.toDate(), QTime(0, 0));
        else if (isDt) dt = v.toDateTime();
        else if (isStr) {
            if (v.toString().trimmed().isEmpty()) return QVariant();
            dt = Regional::toDateTime(v.toString());
        } else throw ConvertError(QStringLiteral("'%1' geçerli bir tarih değil.").arg(v.toString()));
        // An invalid QDateTime from any branch stores NULL instead of raising.
        if (!dt.isValid()) return QVariant();
        // Stored in the StoredMoment text form, which fromStorage parses back.
        return StoredMoment::text(dt);
    }
    }
    // Reached only for a column type outside the cases above.
    return v;
}

} // namespace

// --- Field ---------------------------------------------------------------------------------------

QString Field::name() const { return m_ds->columnInfo(m_col).name; }
// Field keeps no value of its own: each read goes to columnValue for the dataset's current row, so
// a Field follows the cursor as it moves.
QVariant Field::value() const { return m_ds->columnValue(m_col); }
// Both an invalid and a null value count as null.
bool Field::isNull() const { return !value().isValid() || value().isNull(); }

// Money, doubles, date-times and booleans get the same text forms toStorage writes into text
// columns; an empty value reads as an empty string.
QString Field::asString() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull()) return QString();
    if (v.typeId() == qMetaTypeId<Money>()) return v.value<Money>().plainText();
    switch (v.typeId()) {
    case QMetaType::Double: return Regional::plain(v.toDouble());
    case QMetaType::QDateTime: return Regional::dateTimeText(v.toDateTime());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
    }
}


// Null reads as 0 and so does an empty string; Money is rounded to a whole number, and a double
// must be whole, or integerOf throws ConvertError.
qint64 Field::asInteger() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull()) return 0;
    if (v.typeId() == QMetaType::QString) return v.toString().isEmpty() ? 0 : Regional::toInteger(v.toString());
    if (v.typeId() == qMetaTypeId<Money>()) return v.value<Money>().rounded();
    if (v.typeId() == QMetaType::Double) return integerOf(v.toDouble());
    return v.toLongLong();
}

// Text is parsed with the regional date rules; null and empty text give an invalid QDateTime.
QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull()) return QDateTime();
    if (v.typeId() == QMetaType::QString) return v.toString().isEmpty() ? QDateTime() : Regional::toDateTime(v.toString());
    return v.toDateTime();
}

// Text is true only for "1" or "true" in any case, so "yes" and "2" read false; Money is true when
// not zero.
bool Field::asBoolean() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull()) return false;
    if (v.typeId() == QMetaType::QString) return v.toString() == QLatin1String("1") || v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (v.typeId() == qMetaTypeId<Money>()) return !v.value<Money>().isZero();
    // Other types are compared with zero in double form, so an integer 5 reads true.
    return v.toDouble() != 0;
}

// Each setter goes through setColumnValue, which converts with toStorage and throws DbError unless
// the view is editing or inserting.
void Field::setValue(const QVariant& v) { m_ds->setColumnValue(m_col, v); }
void Field::setAsString(const QString& s) { m_ds->setColumnValue(m_col, s); }
// Money passes as a Money variant, so toStorage takes its exact units and never a double.
void Field::setAsMoney(Money v) { m_ds->setColumnValue(m_col, QVariant::fromValue(v)); }

// Reads the stored value rather than the typed one, so integer columns convert exactly: an Integer
// 7 becomes Money::fromWhole(7), a Money column's units are rebuilt directly, and any other
// column's text goes through Money::parse.
Money Field::asMoney() const
{
    const QVariant v = m_ds->storedColumnValue(m_col);
    if (!v.isValid() || v.isNull()) return Money();
    const ColumnInfo& c = m_ds->columnInfo(m_col);
    if (c.type == ColType::Money || c.type == ColType::Integer || c.type == ColType::AutoNumber) {
        const qint64 n = v.toLongLong();
        return c.type == ColType::Money ? Money::fromUnits(n) : Money::fromWhole(n);
    }
    const QString t = v.toString().trimmed();
    if (t.isEmpty()) return Money();
    return Money::parse(t);
}
void Field::setAsInteger(qint64 v) { m_ds->setColumnValue(m_col, v); }
void Field::setAsDateTime(const QDateTime& v) { m_ds->setColumnValue(m_col, v); }
// Stores NULL; like every setter it is refused on an AutoNumber column.
void Field::clear() { m_ds->setColumnValue(m_col, QVariant()); }

// --- Dataset -------------------------------------------------------------------------------------

Dataset::Dataset(Database* db, const QString& table, QObject* parent)
    : RowSource(parent), m_db(db), m_table(Schema::table(table)), m_kind(Kind::Table)
{
    // An unknown table throws before the view subscribes to anything.
    if (!m_table) throw DbError(QStringLiteral("'%1' tablosu yok.").arg(table));
    // A table view shows every column, in schema order.
    for (int i = 0; i < m_table->columns.size(); ++i) m_visible << i;
    listenTo(db);
}

Dataset* Dataset::query(Database* db, const QString& commandText, QObject* parent)
{
    // the table is known only after parsing; start on the command's table
    const int from = findKeyword(commandText, QStringLiteral("from"));
    // FROM is found here only to learn a table for the constructor; setCommandText then parses the
    // whole command.
    if (from < 0) throw DbError(QStringLiteral("Sorgu anlaşılamadı: %1").arg(commandText));
    // Captures the word right after FROM, with or without brackets.
    static const QRegularExpression tableRe(QStringLiteral("^\\s*\\[?([\\w]+)\\]?"), QRegularExpression::UseUnicodePropertiesOption);
    const auto m = tableRe.match(commandText.mid(from + 4));
    if (!m.hasMatch()) throw DbError(QStringLiteral("Sorgu anlaşılamadı: %1").arg(commandText));
    // a refused command leaves nothing behind, under the parent or elsewhere
    std::unique_ptr<Dataset> d(new Dataset(db, m.captured(1), parent));
    // The kind must be Query before setCommandText, which refuses table views.
    d->m_kind = Kind::Query;
    d->setCommandText(commandText);
    return d.release();
}

QString Dataset::tableName() const { return m_table->name; }

void Dataset::setCommandText(const QString& sql)
{
    if (m_kind != Kind::Query) throw DbError(QStringLiteral("Tablo görünümünün komutu değiştirilemez."));
    // An open view is closed first, so no cursor state fixed for the old command survives.
    if (isOpen()) close();
    const int sel = findKeyword(sql, QStringLiteral("select"));
    const int from = findKeyword(sql, QStringLiteral("from"));
    // Both keywords must be present, with SELECT before FROM.
    if (sel < 0 || from < 0 || from < sel) throw DbError(QStringLiteral("Sorgu anlaşılamadı: %1").arg(sql));
    // WHERE and ORDER are searched only after FROM, so the same words in the column list do not
    // count.
    const int where = findKeyword(sql, QStringLiteral("where"), from);
    int order = findKeyword(sql, QStringLiteral("order"), from);
    // An ORDER counts only when BY is the very next word; otherwise the search moves on past it.
    while (order >= 0 && findKeyword(sql.mid(order + 5).trimmed(), QStringLiteral("by")) != 0)
        order = findKeyword(sql, QStringLiteral("order"), order + 5);
    // Everything between FROM and the next WHERE or ORDER BY, or the end, must be one table name,
    // bracketed or not: "FROM T x WHERE" fails because of the alias.
    static const QRegularExpression tableRe(QStringLiteral("^\\s*\\[?([\\w]+)\\]?\\s*$"), QRegularExpression::UseUnicodePropertiesOption);
    const int tableEnd = where >= 0 ? where : (order >= 0 ? order : sql.size());
    const auto tm = tableRe.match(sql.mid(from + 4, tableEnd - from - 4));
    if (!tm.hasMatch()) throw DbError(QStringLiteral("Sorgu anlaşılamadı: %1").arg(sql));
    const TableInfo* t = Schema::table(tm.captured(1));
    if (!t) throw DbError(QStringLiteral("'%1' tablosu yok.").arg(tm.captured(1)));

    QVector<int> visible;
    const QString cols = sql.mid(sel + 6, from - sel - 6).trimmed();
    // "*" shows every column; otherwise each listed name, brackets removed, must exist or the
    // whole command is refused.
    if (cols == QLatin1String("*")) {
        for (int i = 0; i < t->columns.size(); ++i) visible << i;
    } else {
        for (QString c : cols.split(QLatin1Char(','))) {
            c = c.trimmed();
            if (c.startsWith(u'[') && c.endsWith(u']')) c = c.mid(1, c.size() - 2);
            const int idx = t->columnIndex(c);
            if (idx < 0) throw DbError(QStringLiteral("Sorgudaki '%1' alanı yok.").arg(c));
            visible << idx;
        }
    }
    Where w;
    if (where >= 0) {
        const int end = order >= 0 ? order : sql.size();
        // The WHERE text runs up to ORDER BY or the end; it is compiled against the table into SQL
        // with bound parameters, and the server flag is passed along.
        const CompiledFilter f = FilterExpression::compile(*t, sql.mid(where + 5, end - where - 5), m_db->isServer());
        w = {f.sql, f.params};
    }
    QVector<OrderItem> ord;
    if (order >= 0) {
        const int by = findKeyword(sql, QStringLiteral("by"), order);
        // The ordering text starts right after BY; compileOrder throws on text it cannot read.
        ord = compileOrder(*t, sql.mid(by + 2));
    }
    // Members change only here, after every part parsed, so a refused command leaves the previous
    // one in force.
    m_table = t;
    m_visible = visible;
    m_queryWhere = w;
    m_queryOrder = orderText(*t, ord);
    m_queryKeys.clear();
    // The command's own order; a sort set later through setSort overrides it in orderKeys().
    for (const auto& k : ord) m_queryKeys.append({k.col, k.desc});
    m_command = sql;
    // a filter written for another table no longer applies
    m_filterWhere = {};
    m_filterText.clear();
    m_sortSql.clear();
    m_sortKeys.clear();
    m_sortText.clear();
}

Dataset::Where Dataset::baseWhere() const
{
    // Joins the command's condition, the active filter and the rowid bound with AND; parameters
    // are appended in the same order so the placeholders line up.
    Where w;
    QStringList parts;
    if (!m_queryWhere.sql.isEmpty()) { parts << m_queryWhere.sql; w.params << m_queryWhere.params; }
    if (m_filtered && !m_filterWhere.sql.isEmpty()) { parts << m_filterWhere.sql; w.params << m_filterWhere.params; }
    // rows added after the view fixed its rows stay out; while there are none (the newest key
    // is still the bound, found once per statement) no row needs the check. The server's
    // planner weighs a plain range on the key correctly and needs no such help.
    if (m_db->isServer()) {
        // withAddedRows finds this last bound term by its exact text, so the wording here and
        // there must match.
        parts << QStringLiteral("rowid <= ?");
        w.params << m_bound;
    } else {
        // On the embedded engine the bound is bound twice, once for each placeholder;
        // withAddedRows looks for the "+rowid <= ?" term.
        parts << QStringLiteral("((SELECT max(rowid) FROM %1) <= ? OR +rowid <= ?)").arg(q(m_table->name));
        w.params << m_bound << m_bound;
    }
    w.sql = parts.join(QStringLiteral(" AND "));
    return w;
}

// A sort set by setSort wins over the command's ORDER BY; with neither the list is empty and rows
// run in rowid order.
QVector<Dataset::OrderKey> Dataset::orderKeys() const { return !m_sortKeys.isEmpty() ? m_sortKeys : m_queryKeys; }

// ties keep the direction of the last sort key
bool Dataset::tieDesc() const
{
    const auto k = orderKeys();
    // With no keys, or a last key ascending, ties break by ascending rowid; "A, B DESC" breaks
    // them by descending rowid.
    return !k.isEmpty() && k.last().desc;
}

QString Dataset::withAddedRows(QString where) const
{
    // rows appended through this view lie above the bound, the last condition of baseWhere()
    if (m_added.empty()) return where;
    QStringList extra;
    // The added keys go into the text as literal numbers, not parameters, so the parameter list
    // still lines up with its placeholders.
    for (qint64 k : m_added) extra << QString::number(k);
    const QString bound = m_db->isServer() ? QStringLiteral("rowid <= ?") : QStringLiteral("+rowid <= ?");
    const qsizetype at = where.lastIndexOf(bound);
    // With keys 51 and 52 added, "rowid <= ?" becomes "(rowid <= ? OR rowid IN (51,52))"; the
    // placeholder stays, so the bound still binds in place.
    if (at >= 0) where.replace(at, bound.size(), QStringLiteral("(%1 OR rowid IN (%2))").arg(bound, extra.join(QLatin1Char(','))));
    return where;
}

// Every sort term goes through Database::orderTerm with its text flag; rowid closes the list, so
// the order is total and keyset paging meets no ties.
QString Dataset::orderBy(bool reversed) const
{
    QStringList parts;
    for (const auto& k : orderKeys()) {
        const ColumnInfo& c = m_table->columns[k.col];
        parts << m_db->orderTerm(q(c.name), c.isText(), k.desc != reversed);
    }
    // `reversed` flips every direction, the rowid term included, so a backwards read sees exactly
    // the view's order mirrored.
    parts << m_db->orderTerm(QStringLiteral("rowid"), false, tieDesc() != reversed, true);
    return parts.join(QStringLiteral(", "));
}

// Conditions, in view order (reversed when `backwards`), whose rows together are exactly the
// rows after the one with these sort values and key: each an equality prefix and one range, so
// that an index seeks to it. SQL puts empty values first in ascending order.
QStringList Dataset::keysetSegments(const QVariantList& vals, qint64 key, bool backwards, QList<QVariantList>& params) const
{
    const auto keys = orderKeys();
    // Plain "rowid" is used unless there are no sort keys and a condition narrows the set, in
    // which case it is written as "+rowid".
    const QString rowidCol = (keys.isEmpty() && isNarrowed()) ? QStringLiteral("+rowid") : QStringLiteral("rowid");
    QStringList segs;
    // Built from the longest equality prefix down: with one ascending key A, anchor value 5 and
    // key 40, a forward read gives "A = ? AND rowid > ?" with (5, 40), then "A > ?" with (5).
    for (int i = keys.size(); i >= 0; --i) {
        QStringList eq;
        QVariantList eqParams;
        for (int j = 0; j < i; ++j) {
            const ColumnInfo& col = m_table->columns[keys[j].col];
            const QString c = q(col.name);
            const QVariant& v = vals.value(j);
            // An empty anchor value is matched with IS NULL, because = never matches NULL.
            if (v.isNull() || !v.isValid()) eq << c + QStringLiteral(" IS NULL");
            else if (col.isText()) { eq << m_db->textKey(c) + QStringLiteral(" = ") + m_db->textKey(QStringLiteral("?")); eqParams << v; }
            else { eq << c + QStringLiteral(" = ?"); eqParams << v; }
        }
        auto add = [&](const QString& range, const QVariantList& rangeParams) {
            segs << (eq + QStringList{range}).join(QStringLiteral(" AND "));
            params << (eqParams + rangeParams);
        };
        if (i == keys.size()) {
            // The first segment ties on every key and moves on by rowid, in the tie direction,
            // flipped when reading backwards; it is always added, so the list is never empty.
            add(rowidCol + ((tieDesc() != backwards) ? QStringLiteral(" < ?") : QStringLiteral(" > ?")), {key});
            continue;
        }
        const ColumnInfo& col = m_table->columns[keys[i].col];
        const QString c = q(col.name);
        const QString ck = col.isText() ? m_db->textKey(c) : c;
        const QString mark = col.isText() ? m_db->textKey(QStringLiteral("?")) : QStringLiteral("?");
        const QVariant& v = vals.value(i);
        const bool vNull = v.isNull() || !v.isValid();
        // Ascending here, empty values come first: after an empty anchor value come all non-empty
        // ones, and after a value only greater ones.
        if (keys[i].desc == backwards) {            // ascending here
            if (vNull) add(c + QStringLiteral(" IS NOT NULL"), {});
            else add(ck + QStringLiteral(" > ") + mark, {v});
        } else if (!vNull) {                        // descending: smaller values, then the empty ones
            add(ck + QStringLiteral(" < ") + mark, {v});
            add(c + QStringLiteral(" IS NULL"), {});
        }
    }
    return segs;
}

QVariantList Dataset::sortValuesOf(const QVariantList& row) const
{
    // Picks the sort columns out of a full stored row, in key order; an empty row (a deleted one
    // in the cache) yields invalid values, which keysetSegments treats as empty.
    QVariantList v;
    for (const auto& k : orderKeys()) v << row.value(k.col);
    return v;
}

// One statement: the rows after the anchor (from the first row when there is none), in view
// order or reversed, skipping `skip`, at most `limit`; with all stored values when `values`
// (they go to the row cache), else with the sort values only.
Dataset::Page Dataset::runPage(bool hasAnchor, const QVariantList& vals, qint64 key, bool backwards, int skip, int limit, bool values)
{
    Page page;
    // A limit of zero or less returns an empty page without any statement.
    if (limit <= 0) return page;
    const auto keys = orderKeys();
    // the rows are found and skipped on the index alone (key and sort values); only the page's
    // own rows are read from the table
    QStringList cols{QStringLiteral("rowid AS k_")};
    // the server reads the page's values in the same pass: a join would not keep the page's order
    const bool valuesInPlace = values && m_db->isServer();
    // Column 0 is always the key; columns 1..n are every table column on the server, otherwise the
    // sort values under aliases s0_, s1_ and so on.
    if (valuesInPlace)
        for (const auto& c : m_table->columns) cols << q(c.name);
    else
        for (int i = 0; i < keys.size(); ++i) cols << q(m_table->columns[keys[i].col].name) + QStringLiteral(" AS s%1_").arg(i);
    const QString select = cols.join(QLatin1Char(','));
    const Where w = baseWhere();
    const QString order = orderBy(backwards);
    QString sql;
    QVariantList params;
    // Without an anchor the page is counted from the first row of the view with OFFSET.
    if (!hasAnchor) {
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT ? OFFSET ?").arg(select, q(m_table->name), w.sql, order);
        params << w.params << limit << skip;
    } else {
        QList<QVariantList> segParams;
        const QStringList segs = keysetSegments(vals, key, backwards, segParams);
        if (segs.isEmpty()) return page;
        // One segment needs no union.
        if (segs.size() == 1) {
            sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %4 ORDER BY %5 LIMIT ? OFFSET ?").arg(select, q(m_table->name), w.sql, segs[0], order);
            params << w.params << segParams[0] << limit << skip;
        } else {
            // each part seeks its own range and stops early; together they run in view order
            QStringList parts;
            for (int i = 0; i < segs.size(); ++i) {
                // Each part may return limit + skip rows, since the outer OFFSET skips across
                // parts: limit 10 and skip 5 let each part give 15, and the union then drops 5 and
                // keeps 10.
                parts << QStringLiteral("SELECT * FROM (SELECT %1 FROM %2 WHERE %3 AND %4 ORDER BY %5 LIMIT ?) AS g%6_")
                             .arg(select, q(m_table->name), w.sql, segs[i], order).arg(i);
                // Summed in 64 bits, so a large skip cannot overflow an int.
                params << w.params << segParams[i] << qint64(limit) + skip;
            }
            sql = parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" LIMIT ? OFFSET ?");
            params << limit << skip;
        }
    }
    // The wrapper keeps the same layout as the server's: key first, then every table column, both
    // read from t_.
    if (values && !valuesInPlace) {
        // a cross join keeps the page's order: its rows are the outer loop
        QStringList all{QStringLiteral("p_.k_")};
        for (const auto& c : m_table->columns) all << QStringLiteral("t_.") + q(c.name);
        sql = QStringLiteral("SELECT %1 FROM (%2) AS p_ CROSS JOIN %3 AS t_ ON t_.rowid = p_.k_")
                  .arg(all.join(QLatin1Char(',')), sql, q(m_table->name));
    }
    if (values) {
        // Rows read now belong to the connection's current write generation; a cache from an older
        // generation is dropped before they join it.
        const quint64 gen = m_db->generation();
        if (gen != m_rowsGen) { m_rows.clear(); m_rowsGen = gen; }
    }
    PreparedStatement st = m_db->prepared(sql);
    st.bindAll(params);
    const int n = m_table->columns.size();
    while (st.step()) {
        // Keys arrive in read order, which is view order unless `backwards`.
        const qint64 k = st.integer(0);
        page.keys.push_back(k);
        if (values) {
            QVariantList row;
            row.reserve(n);
            for (int i = 0; i < n; ++i) row << st.value(i + 1);
            // Sort values are taken from the full row, in the same form keysetSegments later
            // receives as an anchor.
            page.sortVals.push_back(sortValuesOf(row));
            // The cache is emptied whole when it outgrows kRowCacheMax.
            if (m_rows.size() > kRowCacheMax) m_rows.clear();
            m_rows.insert(k, row);
        } else {
            QVariantList sv;
            // Without values the row carries only the aliased sort columns.
            for (int i = 0; i < keys.size(); ++i) sv << st.value(i + 1);
            page.sortVals.push_back(sv);
        }
    }
    // A backwards read arrives mirrored; turned round, every page reaches callers in view order.
    if (backwards) {
        std::reverse(page.keys.begin(), page.keys.end());
        std::reverse(page.sortVals.begin(), page.sortVals.end());
    }
    return page;
}

qint64 Dataset::knownKey(int index) const
{
    // -1 means no row there (a negative index, or past both snapshot and additions); -2 means a
    // snapshot row not fetched yet.
    if (index < 0) return -1;
    const int p = int(m_keys.size());
    if (index < p) return m_keys[size_t(index)];
    // upper_bound and one step back find the run starting at or before the index.
    auto it = m_runs.upper_bound(index);
    if (it != m_runs.begin()) {
        --it;
        if (index < it->first + int(it->second.keys.size())) return it->second.keys[size_t(index - it->first)];
    }
    // Added rows sit after the snapshot; while m_count is -1 and the prefix is incomplete they
    // cannot be placed, and the call returns -2. With a snapshot of 100 and additions [501, 502],
    // index 101 gives 502 and 102 gives -1.
    const int snap = m_complete ? p : m_count;
    if (snap >= 0 && index >= snap) {
        const size_t a = size_t(index - snap);
        return a < m_added.size() ? m_added[a] : -1;
    }
    return -2;
}

// Fetches rows [from, from + count) of the snapshot with one statement, starting from the known
// row nearest to them: the last key known from the first row, either end of a far run, or
// either end of the view.
void Dataset::fetchPage(int from, int count, bool values)
{
    const int snap = snapshotCount();
    from = std::max(from, 0);
    // Clamped to the snapshot: with 100 rows, from 90 and count 20 becomes count 10.
    count = std::min(count, snap - from);
    if (count <= 0) return;
    struct Choice { bool anchor; QVariantList vals; qint64 key; bool backwards; int skip; };
    std::optional<Choice> best;
    qint64 bestCost = 0;
    // Forward from an anchor at position a the rows start at a+1, so skip = from - a - 1;
    // backwards they end at a-1, so skip = a - (from + count). Anchor 50 fetching [60,70) skips 9;
    // backwards from 100 it skips 30.
    auto consider = [&](bool anchor, const QVariantList& vals, qint64 key, int anchorPos, bool backwards) {
        int skip;
        if (!backwards) { if (from <= anchorPos) return; skip = from - anchorPos - 1; }
        else { if (from + count - 1 >= anchorPos) return; skip = anchorPos - (from + count); }
        // an anchored fetch may run as several parts: take it when it saves a good part of the way
        const qint64 cost = anchor ? qint64(skip) * 3 / 2 : qint64(skip);
        if (!best || cost < bestCost) { best = Choice{anchor, vals, key, backwards, skip}; bestCost = cost; }
    };
    const int p = int(m_keys.size());
    // With no prefix the only read from the top starts at the first row; with one, its last key
    // and sort values anchor a forward read.
    if (p == 0) consider(false, {}, -1, -1, false);
    else consider(true, m_tailVals, m_keys.back(), p - 1, false);
    // Each far run offers both of its ends, read in either direction.
    for (const auto& [start, run] : m_runs) {
        const int last = start + int(run.keys.size()) - 1;
        consider(true, run.headVals, run.keys.front(), start, false);
        consider(true, run.tailVals, run.keys.back(), last, false);
        consider(true, run.headVals, run.keys.front(), start, true);
        consider(true, run.tailVals, run.keys.back(), last, true);
    }
    // Reading from the top with OFFSET is kept as a choice for any start past row 0.
    if (p > 0 && from > 0) consider(false, {}, -1, -1, false);
    // Reading backwards from the end needs no anchor values: position snap lies just past the last
    // snapshot row.
    consider(false, {}, -1, snap, true);
    if (!best) return;
    Page page = runPage(best->anchor, best->vals, best->key, best->backwards, best->skip, count, values);
    if (page.keys.empty()) {
        // An empty forward read right after the prefix's last key proves the prefix already holds
        // every row.
        if (!best->backwards && best->anchor && p > 0 && best->key == m_keys.back() && best->skip == 0) m_complete = true;
        return;
    }
    // A backwards page that came back short ends at the range's last row, so it starts that many
    // rows later.
    const int start = best->backwards ? from + count - int(page.keys.size()) : from;
    const bool fromPrefix = !best->backwards && best->skip == 0 && start == p;
    Run run{page.keys, page.sortVals.front(), page.sortVals.back()};
    insertRun(start, std::move(run));
    // A forward read that continues the prefix and returns fewer rows than asked has reached the
    // end.
    if (fromPrefix && int(page.keys.size()) < count) m_complete = true;
}

void Dataset::insertRun(int start, Run r)
{
    // A run touching or inside the prefix extends it with only its keys beyond the prefix; any
    // other run is merged with every far run it overlaps or touches.
    int end = start + int(r.keys.size());
    const int p = int(m_keys.size());
    if (start <= p) {
        if (end > p) {
            // Prefix of 10 and a run at 8 with 5 keys: run keys 2 to 4 become positions 10 to 12.
            m_keys.insert(m_keys.end(), r.keys.begin() + (p - start), r.keys.end());
            m_tailVals = r.tailVals;
        }
        // The longer prefix may now reach far runs, which join it.
        absorbRuns();
        return;
    }
    auto it = m_runs.lower_bound(start);
    if (it != m_runs.begin()) {
        auto prev = std::prev(it);
        // A previous run that reaches start, touching counts, is merged too.
        if (prev->first + int(prev->second.keys.size()) >= start) it = prev;
    }
    // Later runs merge while they start at or before the growing end.
    while (it != m_runs.end() && it->first <= end) {
        const int s2 = it->first;
        const int e2 = s2 + int(it->second.keys.size());
        const int ns = std::min(start, s2), ne = std::max(end, e2);
        std::vector<qint64> keys(size_t(ne - ns), -1);
        std::copy(it->second.keys.begin(), it->second.keys.end(), keys.begin() + (s2 - ns));
        // The new run is copied last, so its keys win wherever the two overlap.
        std::copy(r.keys.begin(), r.keys.end(), keys.begin() + (start - ns));
        // Head and tail sort values come from whichever run reaches further at that end.
        QVariantList head = start <= s2 ? r.headVals : it->second.headVals;
        QVariantList tail = end >= e2 ? r.tailVals : it->second.tailVals;
        r = Run{std::move(keys), std::move(head), std::move(tail)};
        start = ns;
        end = ne;
        it = m_runs.erase(it);
    }
    m_runs[start] = std::move(r);
}

// Runs that the keys known from the first row have reached join them.
void Dataset::absorbRuns()
{
    while (!m_runs.empty()) {
        auto it = m_runs.begin();
        const int p = int(m_keys.size());
        // Runs are ordered by start, so the first one beyond the prefix's end stops the loop.
        if (it->first > p) break;
        const int e = it->first + int(it->second.keys.size());
        // A run lying wholly inside the prefix is dropped without adding keys.
        if (e > p) {
            m_keys.insert(m_keys.end(), it->second.keys.begin() + (p - it->first), it->second.keys.end());
            m_tailVals = it->second.tailVals;
        }
        m_runs.erase(it);
    }
    // A complete prefix holds every row, so no far run is needed.
    if (m_complete) m_runs.clear();
}

void Dataset::resetCursorState()
{
    m_keys.clear();
    m_tailVals.clear();
    m_added.clear();
    m_runs.clear();
    m_complete = false;
    // -1 means not counted yet; snapshotCount fills it on demand.
    m_count = -1;
    m_pos = -1;
    m_curKey = -1;
    m_eof = m_bof = true;
    m_pending.clear();
    m_rows.clear();
    m_refreshDue = false;   // the rows are fixed anew from here on
}

void Dataset::open()
{
    // An open view is left as it is; refresh() closes first to read rows anew.
    if (isOpen()) return;
    resetCursorState();
    // The bound is the highest rowid stored now, 0 for an empty table; baseWhere keeps every later
    // row out of this view.
    m_bound = m_db->scalar(QStringLiteral("SELECT ifnull(max(rowid),0) FROM %1").arg(q(m_table->name))).toLongLong();
    m_state = State::Browse;
    // Keys are fixed before first(), so the first row comes from what is already known.
    fixSmallSet();
    first();
    emit rowsReset();
}

bool Dataset::isNarrowed() const
{
    return !m_queryWhere.sql.isEmpty() || (m_filtered && !m_filterWhere.sql.isEmpty());
}

// Asks for 1000 keys in a narrowed view; a whole table asks for 1, which ensureKeys rounds up to a
// first batch of 256.
void Dataset::fixSmallSet()
{
    // A narrowed set is usually small: its rows are fixed completely at once, so edits made
    // while walking it cannot move rows in or out. A whole table is fetched as the cursor walks.
    ensureKeys(isNarrowed() ? 1000 : 1);
}

void Dataset::close()
{
    // Closing a closed view does nothing, not even the signal.
    if (!isOpen()) return;
    resetCursorState();
    m_state = State::Inactive;
    emit rowsReset();
}

void Dataset::refreshKeepingRow()
{
    // The key, not the position, is kept, because the refreshed order may put the row elsewhere; a
    // row no longer in the view leaves the cursor on the first row, where open() put it.
    const qint64 key = currentKey();
    refresh();
    if (key >= 0) gotoKey(key);
}

void Dataset::rowValuesStored(qint64 key, const QStringList& columns)
{
    if (!isOpen()) return;
    // Editing, inserting or an already due refresh always forces the refresh.
    bool shapesRows = m_state != State::Browse || m_refreshDue;
    const QVector<OrderKey> order = orderKeys();
    for (const QString& name : columns) {
        const int col = m_table->columnIndex(name);
        if (col < 0) continue;
        for (const OrderKey& k : order)
            if (k.col == col) shapesRows = true;
        // a condition that names the column may keep the row in or out: over-reporting only
        // costs a refresh
        const QString& column = m_table->columns[col].name;
        if (m_queryWhere.sql.contains(column, Qt::CaseInsensitive) || (m_filtered && m_filterWhere.sql.contains(column, Qt::CaseInsensitive)))
            shapesRows = true;
    }
    if (shapesRows) {
        refreshKeepingRow();
        return;
    }
    // Otherwise the row keeps its place; only its cached values are dropped, so the next read
    // fetches them.
    m_rows.remove(key);
    // The position is the cursor's when this is the current row, else a search of the prefix only;
    // a row known only from a far run gets no signal.
    int pos = key == m_curKey ? m_pos : -1;
    if (pos < 0) {
        const auto it = std::find(m_keys.begin(), m_keys.end(), key);
        if (it != m_keys.end()) pos = int(it - m_keys.begin());
    }
    if (pos >= 0) emit rowChanged(pos);   // a row not fetched yet is read when it is shown
}

void Dataset::refresh()
{
    // Also opens a closed view, since close() then does nothing.
    close();
    open();
}

void Dataset::refreshWhenUsed()
{
    // Refreshes at once when the view is closed, editing, or has a receiver on rowsReset;
    // otherwise it only sets m_refreshDue, which rowValuesStored treats as forcing a refresh.
    if (!isOpen() || m_state != State::Browse || isSignalConnected(QMetaMethod::fromSignal(&RowSource::rowsReset))) {
        refresh();
        return;
    }
    m_refreshDue = true;
}

void Dataset::reapply()
{
    // On a closed view only the settings change; open() applies them.
    if (!isOpen()) return;
    // Refused while editing or inserting.
    requireBrowse("filter/sort");
    resetCursorState();
    // a new filter or sort takes the rows as they are stored now, own additions included
    m_bound = m_db->scalar(QStringLiteral("SELECT ifnull(max(rowid),0) FROM %1").arg(q(m_table->name))).toLongLong();
    fixSmallSet();
    first();
    emit rowsReset();
}

void Dataset::rolledBack()
{
    // rows added, removed or changed since the view fixed its rows may be gone again: fix them
    // anew, staying on the same row where it still exists
    if (!isOpen()) return;
    // While inserting, the row to come back to is the one current before append().
    const qint64 key = m_state == State::Insert ? m_savedKey : m_curKey;
    // Back to browsing first; resetCursorState also drops any pending values.
    m_state = State::Browse;
    // Any failure leaves an empty open view instead of a half-fixed one, and the signals below are
    // emitted either way.
    try {
        resetCursorState();
        m_bound = m_db->scalar(QStringLiteral("SELECT ifnull(max(rowid),0) FROM %1").arg(q(m_table->name))).toLongLong();
        fixSmallSet();
        if (key < 0 || !gotoKey(key)) first();
    } catch (...) {
        resetCursorState();
    }
    emit rowsReset();
    emit currentRowChanged(m_curKey < 0 ? -1 : m_pos);
}

void Dataset::setFilter(const QString& expression)
{
    // Compiled first, so an invalid expression throws before anything changes.
    const CompiledFilter f = FilterExpression::compile(*m_table, expression, m_db->isServer());
    // Only an active filter changes the rows now, so only then is editing in the way.
    if (m_filtered) requireBrowse("filter");
    m_filterText = expression;
    m_filterWhere = {f.sql, f.params};
    // With filtering off the text is only stored and takes effect on setFiltered(true).
    if (m_filtered) reapply();
}

void Dataset::setFiltered(bool on)
{
    // Setting the same state again does nothing.
    if (m_filtered == on) return;
    if (isOpen()) requireBrowse("filter");
    m_filtered = on;
    // reapply() does nothing on a closed view; open() then applies the flag.
    reapply();
}

void Dataset::setSort(const QString& sort)
{
    QVector<OrderItem> keys;
    // Blank text clears the sort, leaving the command's order; bad text throws before any member
    // changes.
    if (!sort.trimmed().isEmpty()) keys = compileOrder(*m_table, sort);
    if (isOpen()) requireBrowse("sort");
    m_sortSql = orderText(*m_table, keys);
    m_sortKeys.clear();
    for (const auto& k : keys) m_sortKeys.append({k.col, k.desc});
    m_sortText = sort;
    reapply();
}

bool Dataset::ensureKeys(int count)
{
    // Keys come in batches, each read by one statement run to its end: no read stays open
    // between calls (an open read would keep the write-ahead log from being reset). Each batch
    // continues after the sort values and key of the last row known, so rows removed elsewhere
    // in the meantime shift nothing, and a long walk costs one pass over the index.
    while (int(m_keys.size()) < count && !m_complete) {
        const int known = int(m_keys.size());
        // The batch grows with what is known, clamped to 256..262144, so a long walk doubles its
        // reach each time: 256 keys, then 256 more, then 512, then 1024.
        const int want = std::max(count - known, std::clamp(known, 256, 262144));
        // another view over the same rows in the same order may have fixed them already
        QString memoKey;
        // Only a fresh read from row 0, with no far run, may take or leave a shared list.
        if (known == 0 && m_runs.empty()) {
            // The key joins the base condition's memo key and the order text with a control
            // character.
            memoKey = countMemoKey(baseWhere()) + QLatin1Char('\x1e') + orderBy();
            Database::RememberedKeys r;
            if (m_db->rememberedKeys(memoKey, r)) {
                m_keys = std::move(r.keys);
                m_tailVals = r.tail;
                // A remembered list is complete by construction, since only lists shorter than
                // their batch are stored.
                m_complete = true;
                break;
            }
        }
        // Continues after the last known key and its sort values; the first batch starts from the
        // top with no anchor.
        Page page = runPage(known > 0, m_tailVals, known > 0 ? m_keys.back() : -1, false, 0, want, false);
        if (!memoKey.isEmpty() && int(page.keys.size()) < want && page.keys.size() <= kRememberedKeys)
            m_db->rememberKeys(memoKey, {page.keys, page.keys.empty() ? QVariantList() : page.sortVals.back()});
        if (!page.keys.empty()) {
            m_keys.insert(m_keys.end(), page.keys.begin(), page.keys.end());
            m_tailVals = page.sortVals.back();
        }
        // A batch shorter than asked means the end of the view.
        if (int(page.keys.size()) < want) m_complete = true;
        absorbRuns();
    }
    // False when the view holds fewer rows than asked.
    return int(m_keys.size()) >= count;
}

int Dataset::snapshotCount()
{
    // A complete prefix gives the exact count with no statement.
    if (m_complete) return int(m_keys.size());
    if (m_count < 0) {
        // Counted with the same condition as the keys; the count is shared through the database's
        // memo with other views over the same condition.
        Where w = baseWhere();
        const QString key = countMemoKey(w);
        qint64 n = 0;
        if (!m_db->rememberedCount(key, n)) {
            n = m_db->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(q(m_table->name), w.sql), w.params).toLongLong();
            m_db->rememberCount(key, n);
        }
        // The count never drops below the number of keys already fixed.
        m_count = std::max<int>(int(n), int(m_keys.size()));
    }
    return m_count;
}

int Dataset::recordCount()
{
    catchUp();
    if (!isOpen()) return 0;
    // Rows appended through the view come after the snapshot.
    return snapshotCount() + int(m_added.size());
}

qint64 Dataset::keyAt(int index)
{
    qint64 k = knownKey(index);
    if (k != -2) return k;
    // a walk goes on from the last key known; a jump fetches the page around the row
    if (!m_complete && index < int(m_keys.size()) + kWalkReach) {
        ensureKeys(index + 1);
        k = knownKey(index);
        if (k != -2) return k;
    }
    const int snap = snapshotCount();
    // Past the snapshot lie only added rows, or nothing.
    if (index >= snap) {
        k = knownKey(index);
        return k < 0 ? -1 : k;
    }
    // walking on from a far row reads the page ahead of it (or behind it); a jump the page around
    if (knownKey(index - 1) >= 0) fetchPage(index, kFarPage, true);
    else if (index + 1 < snap && knownKey(index + 1) >= 0) fetchPage(index - kFarPage + 1, kFarPage, true);
    else fetchPage(index - kFarBefore, kFarPage, true);
    k = knownKey(index);
    // A row still unknown after the fetch reads as no row.
    return k < 0 ? -1 : k;
}

void Dataset::prefetch(int firstRow, int count)
{
    catchUp();
    if (!isOpen() || count <= 0) return;
    const int n = recordCount();
    const int from = std::max(firstRow, 0);
    const int to = std::min(firstRow + count, n);
    if (from >= to) return;
    bool unknown = false;
    // The scan stops at the first unknown row.
    for (int r = from; r < to && !unknown; ++r) unknown = knownKey(r) == -2;
    if (unknown) {
        // A range starting past the prefix is fetched as one page with values; one overlapping the
        // prefix extends the prefix to its end.
        if (from >= int(m_keys.size())) {
            // keys and values of the whole screen in one statement
            fetchPage(from, to - from, true);
        } else {
            ensureKeys(to);
        }
    }
    // A cache from an older write generation is dropped before it is checked for missing rows.
    const quint64 gen = m_db->generation();
    if (gen != m_rowsGen) { m_rows.clear(); m_rowsGen = gen; }
    std::vector<qint64> missing;
    for (int r = from; r < to; ++r) {
        const qint64 k = knownKey(r);
        if (k >= 0 && !m_rows.contains(k)) missing.push_back(k);
    }
    // Missing rows load in batches of 64, one statement each: 150 rows take three statements, of
    // 64, 64 and 22.
    for (size_t i = 0; i < missing.size(); i += kRowBatch)
        loadRows(std::vector<qint64>(missing.begin() + i, missing.begin() + std::min(missing.size(), i + kRowBatch)));
}

int Dataset::resolvePos()
{
    if (m_pos >= 0 || m_curKey < 0) return m_pos;
    auto it = std::find(m_keys.begin(), m_keys.end(), m_curKey);
    if (it != m_keys.end()) return m_pos = int(it - m_keys.begin());
    for (const auto& [start, run] : m_runs) {
        auto r = std::find(run.keys.begin(), run.keys.end(), m_curKey);
        if (r != run.keys.end()) return m_pos = start + int(r - run.keys.begin());
    }
    auto at = std::find(m_added.begin(), m_added.end(), m_curKey);
    if (at != m_added.end()) return m_pos = snapshotCount() + int(at - m_added.begin());
    // A complete prefix that lacks the key means the row is not in the view; m_pos stays -1.
    if (m_complete) return m_pos;
    // the rows before it in the view's order, counted in SQL
    const QVariantList vals = sortValuesOf(rowValues(m_curKey));
    QList<QVariantList> segParams;
    // Backwards segments from the row select exactly the rows before it, so their counts summed
    // give its position: 37 rows before it means position 37.
    const QStringList segs = keysetSegments(vals, m_curKey, true, segParams);
    const Where w = baseWhere();
    QStringList counts;
    QVariantList params;
    for (int i = 0; i < segs.size(); ++i) {
        counts << QStringLiteral("(SELECT count(*) FROM %1 WHERE %2 AND %3)").arg(q(m_table->name), w.sql, segs[i]);
        params << w.params << segParams[i];
    }
    m_pos = counts.isEmpty() ? 0 : m_db->scalar(QStringLiteral("SELECT ") + counts.join(QStringLiteral(" + ")), params).toInt();
    // the row anchors the pages fetched next to it
    insertRun(m_pos, Run{{m_curKey}, vals, vals});
    return m_pos;
}

void Dataset::moveTo(int index)
{
    // keyAt may fetch keys; a negative key leaves the cursor on no row, and the signal carries -1.
    const qint64 k = keyAt(index);
    if (k < 0) {
        m_pos = -1;
        m_curKey = -1;
    } else {
        m_pos = index;
        m_curKey = k;
    }
    emit currentRowChanged(m_pos);
}

void Dataset::checkBrowse(const char* op) const
{
    // Only checks that the view is open; the edit state is checked by requireBrowse.
    if (!isOpen()) throw DbError(QStringLiteral("Görünüm açık değil (%1): %2").arg(QString::fromLatin1(op), m_table->name));
}

void Dataset::requireBrowse(const char* op) const
{
    // Moving, filtering or sorting is refused while a row is being edited or inserted.
    if (m_state == State::Edit || m_state == State::Insert)
        throw DbError(QStringLiteral("Kayıt düzenlenirken başka kayda geçilemez; önce kaydedin ya da vazgeçin (%1: %2).")
                          .arg(QString::fromLatin1(op), m_table->name));
}

void Dataset::first()
{
    catchUp();
    checkBrowse("first");
    requireBrowse("first");
    // BOF is always set here; EOF only when the view is empty.
    moveTo(0);
    m_bof = true;
    m_eof = m_curKey < 0;
}

void Dataset::last()
{
    catchUp();
    checkBrowse("last");
    requireBrowse("last");
    // recordCount includes added rows, so the last row may be one appended through the view.
    const int n = recordCount();
    moveTo(n - 1);
    m_eof = true;
    m_bof = m_curKey < 0;
}

void Dataset::next()
{
    catchUp();
    checkBrowse("next");
    requireBrowse("next");
    // With no current row only EOF is set.
    if (m_curKey < 0) { m_eof = true; return; }
    const int p = resolvePos();
    // keyAt may fetch keys; when no row follows, EOF is set and the cursor stays on the last row.
    if (keyAt(p + 1) >= 0) {
        moveTo(p + 1);
        m_eof = m_bof = false;
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    catchUp();
    checkBrowse("prior");
    requireBrowse("prior");
    if (m_curKey < 0) { m_bof = true; return; }
    const int p = resolvePos();
    // On the first row only BOF is set, and the cursor stays.
    if (p > 0) {
        moveTo(p - 1);
        m_eof = m_bof = false;
    } else {
        m_bof = true;
    }
}

void Dataset::moveBy(int n)
{
    catchUp();
    // Steps one row at a time and stops at either end; n of 0 does nothing.
    if (n > 0) for (int i = 0; i < n && !m_eof; ++i) next();
    else for (int i = 0; i < -n && !m_bof; ++i) prior();
}

int Dataset::recNo()
{
    catchUp();
    // 1-based, 0 when there is no current row.
    return m_curKey < 0 ? 0 : resolvePos() + 1;
}

void Dataset::setRecNo(int recNo)
{
    catchUp();
    checkBrowse("recno");
    requireBrowse("recno");
    // 1-based; a number out of range leaves no current row and sets both BOF and EOF.
    moveTo(recNo - 1);
    m_eof = m_bof = m_curKey < 0;
}

void Dataset::setCurrentRow(int row)
{
    catchUp();
    // 0-based; asking for the current row again emits nothing.
    if (!isOpen() || row == m_pos) return;
    setRecNo(row + 1);
}

int Dataset::currentRow()
{
    catchUp();
    // 0-based, -1 when there is no current row.
    return m_curKey < 0 ? -1 : resolvePos();
}

qint64 Dataset::currentKey()
{
    catchUp();
    return m_curKey;
}

int Dataset::fieldIndex(const QString& name) const
{
    // Only visible columns are searched, case-insensitively; the result indexes the table's
    // columns, not the visible list.
    for (int i : m_visible)
        if (m_table->columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    // An unknown or hidden field throws.
    throw DbError(QStringLiteral("'%1' alanı bulunamadı (%2).").arg(name, m_table->name));
}

bool Dataset::hasField(const QString& name) const
{
    for (int i : m_visible)
        if (m_table->columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

Field Dataset::fieldByName(const QString& name) { return Field(this, fieldIndex(name)); }

QStringList Dataset::fieldNames()
{
    QStringList l;
    // In the order the command listed them.
    for (int i : m_visible) l << m_table->columns[i].name;
    return l;
}

bool Dataset::isMoneyField(const QString& field)
{
    // Looks in the whole table, not only the visible columns.
    const ColumnInfo* c = m_table->column(field);
    return c && c->type == ColType::Money;
}

// A row's stored values, from the cache while no write has happened on the connection since
// they were read. A miss reads the rows that follow it too (a walk or a report reads them next).
QVariantList Dataset::rowValues(qint64 key, int pos)
{
    // A write on the connection since the rows were read invalidates the whole cache.
    const quint64 gen = m_db->generation();
    if (gen != m_rowsGen) { m_rows.clear(); m_rowsGen = gen; }
    auto it = m_rows.constFind(key);
    if (it != m_rows.constEnd()) return it.value();
    std::vector<qint64> want{key};
    // With a known position, up to 63 following known keys not yet cached are read in the same
    // statement.
    if (pos >= 0) {
        for (int p = pos + 1; int(want.size()) < kRowBatch; ++p) {
            const qint64 k = knownKey(p);
            if (k < 0) break;
            if (!m_rows.contains(k)) want.push_back(k);
        }
    }
    loadRows(want);
    // A deleted row yields an empty list (see loadRows), whose values read as invalid.
    return m_rows.value(key);
}

void Dataset::loadRows(const std::vector<qint64>& keys)
{
    if (keys.empty()) return;
    // 64 placeholders built once and shared by every table and batch.
    static const QString marks = [] {
        QStringList m;
        for (int i = 0; i < kRowBatch; ++i) m << QStringLiteral("?");
        return m.join(QLatin1Char(','));
    }();
    QStringList cols{QStringLiteral("rowid")};
    for (const auto& c : m_table->columns) cols << q(c.name);
    // one text per table: unused places stay empty and match nothing
    PreparedStatement st = m_db->prepared(QStringLiteral("SELECT %1 FROM %2 WHERE rowid IN (%3)").arg(cols.join(QLatin1Char(',')), q(m_table->name), marks));
    // Callers pass at most kRowBatch keys; unbound places stay empty.
    for (size_t i = 0; i < keys.size() && i < size_t(kRowBatch); ++i) st.bind(int(i) + 1, keys[i]);
    // The cache is emptied whole when this batch could overflow it.
    if (m_rows.size() + int(keys.size()) > kRowCacheMax) m_rows.clear();
    const int n = m_table->columns.size();
    while (st.step()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) row << st.value(i + 1);
        m_rows.insert(st.integer(0), row);
    }
    // a row deleted meanwhile reads empty
    for (qint64 k : keys)
        if (!m_rows.contains(k)) m_rows.insert(k, QVariantList());
}

QVariant Dataset::columnValue(int col)
{
    catchUp();
    // While editing, a pending value wins; in Insert a column never set reads as empty rather than
    // as the current row's value.
    if (m_state == State::Edit || m_state == State::Insert) {
        auto it = m_pending.find(col);
        if (it != m_pending.end()) return fromStorage(m_table->columns[col], it.value());
        if (m_state == State::Insert) return QVariant();
    }
    if (!isOpen() || m_curKey < 0) return QVariant();
    // The position is passed, so a miss reads the following rows as well.
    return fromStorage(m_table->columns[col], rowValues(m_curKey, m_pos).value(col));
}

void Dataset::setColumnValue(int col, const QVariant& v)
{
    // Refused unless edit() or append() started a change.
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(QStringLiteral("Kayıt düzenleme ya da ekleme durumunda değil (%1).").arg(m_table->name));
    const ColumnInfo& c = m_table->columns[col];
    // AutoNumber columns are never written through a view.
    if (c.type == ColType::AutoNumber)
        throw DbError(QStringLiteral("'%1' alanı otomatik numaradır, değiştirilemez.").arg(c.name));
    // Converted now, so bad input throws ConvertError at the assignment rather than at post().
    m_pending[col] = toStorage(c, v);
}

QVariant Dataset::storedColumnValue(int col)
{
    catchUp();
    if (m_state == State::Edit || m_state == State::Insert) {
        auto it = m_pending.find(col);
        if (it != m_pending.end()) return it.value();
        if (m_state == State::Insert) return QVariant();
    }
    if (!isOpen() || m_curKey < 0) return QVariant();
    return rowValues(m_curKey, m_pos).value(col);
}

QVariant Dataset::valueAt(int row, const QString& field)
{
    catchUp();
    const int col = fieldIndex(field);
    // The row being edited shows its pending values; any other row reads storage by position.
    if (row == m_pos && (m_state == State::Edit || m_state == State::Insert)) return columnValue(col);
    // keyAt may fetch the row's key first.
    const qint64 k = keyAt(row);
    if (k < 0) return QVariant();
    return fromStorage(m_table->columns[col], rowValues(k, row).value(col));
}

void Dataset::append()
{
    catchUp();
    checkBrowse("append");
    requireBrowse("append");
    // Remembered so cancel() or a failed post() returns to this row.
    m_savedKey = m_curKey;
    m_savedPos = m_pos;
    m_pending.clear();
    // The key stays as it was; in Insert, columnValue reads only pending values.
    m_state = State::Insert;
}

void Dataset::edit()
{
    catchUp();
    checkBrowse("edit");
    // A second edit() keeps the values already pending.
    if (m_state == State::Edit) return;
    requireBrowse("edit");
    // Needs a current row.
    if (m_curKey < 0) throw DbError(QStringLiteral("Düzenlenecek kayıt yok (%1).").arg(m_table->name));
    m_pending.clear();
    m_state = State::Edit;
}

void Dataset::cancel()
{
    // Cancelling while browsing only clears pending values.
    if (m_state == State::Edit || m_state == State::Insert) dropEdit();
    m_pending.clear();
}

void Dataset::checkLengths() const
{
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        const ColumnInfo& c = m_table->columns[it.key()];
        // Null pending values, which clear a column, are not checked.
        if (!it.value().isValid()) continue;
        // Each value is checked against the schema in its string form; the first refusal throws.
        const QString refusal = Schema::lengthRefusal(c, it.value().toString());
        if (!refusal.isEmpty()) throw DbError(refusal);
    }
}

void Dataset::dropEdit()
{
    // Only an insert moves the cursor back; an edit stays on its row.
    if (m_state == State::Insert) { m_curKey = m_savedKey; m_pos = m_savedPos; }
    m_pending.clear();
    m_state = State::Browse;
}

void Dataset::post()
{
    // a row that fails to store is not kept: the view is back to browsing, and the error goes on
    try {
        if (m_state == State::Edit || m_state == State::Insert) checkLengths();
    } catch (...) {
        dropEdit();
        throw;
    }
    if (m_state == State::Edit) {
        // An edit with nothing changed writes nothing but still returns to browsing.
        if (!m_pending.isEmpty()) {
            QStringList sets;
            QVariantList params;
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
                sets << q(m_table->columns[it.key()].name) + QStringLiteral(" = ?");
                params << it.value();
            }
            // The key goes last, matching the placeholder of WHERE rowid = ?.
            params << m_curKey;
            try {
                m_db->exec(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(q(m_table->name), sets.join(QStringLiteral(", "))), params);
            } catch (...) {
                dropEdit();
                throw;
            }
        }
        m_pending.clear();
        m_state = State::Browse;
        // Only this row is signalled as changed.
        emit rowChanged(m_pos);
        return;
    }
    if (m_state == State::Insert) {
        QStringList cols, marks;
        QVariantList params;
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            cols << q(m_table->columns[it.key()].name);
            marks << QStringLiteral("?");
            params << it.value();
        }
        try {
            // An insert with no value set uses the table's defaults.
            if (cols.isEmpty())
                m_db->exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(q(m_table->name)));
            else
                m_db->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(q(m_table->name), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))), params);
        } catch (...) {
            dropEdit();
            throw;
        }
        const qint64 key = m_db->lastInsertId();
        // The new key lies above m_bound, so the view keeps it in m_added after the snapshot.
        m_added.push_back(key);
        m_pending.clear();
        m_state = State::Browse;
        m_curKey = key;
        // After the snapshot and earlier additions: a snapshot of 100 with one earlier addition
        // puts the new row at 101; an uncounted snapshot leaves -1 for resolvePos.
        m_pos = (m_complete || m_count >= 0) ? snapshotCount() + int(m_added.size()) - 1 : -1;
        m_eof = m_bof = false;
        emit rowsReset();
        emit currentRowChanged(m_pos);
        return;
    }
    // Outside Edit and Insert post() only checks that the view is open.
    checkBrowse("post");
}

void Dataset::remove()
{
    catchUp();
    checkBrowse("delete");
    requireBrowse("delete");
    if (m_curKey < 0) throw DbError(QStringLiteral("Silinecek kayıt yok (%1).").arg(m_table->name));
    // Resolved before the delete, so the cursor can stay at the same position.
    const int p = resolvePos();
    const qint64 key = m_curKey;
    m_db->exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(q(m_table->name)), {key});
    auto it = std::find(m_keys.begin(), m_keys.end(), key);
    bool inSnapshot = true;
    // Removed from the prefix, or else from the additions; a row known only from a far run is in
    // neither.
    if (it != m_keys.end()) m_keys.erase(it);
    else {
        auto at = std::find(m_added.begin(), m_added.end(), key);
        if (at != m_added.end()) { m_added.erase(at); inSnapshot = false; }
    }
    // The count drops only for a snapshot row already counted.
    if (inSnapshot && m_count > 0) --m_count;
    // positions after it moved up by one; far runs are fetched again when needed
    m_runs.clear();
    const int n = recordCount();
    // The same position now holds the next row, or, when the last row went, the new last one:
    // removing position 9 of 10 moves to 8.
    moveTo(std::min(p, n - 1));
    m_eof = m_curKey < 0;
    m_bof = m_curKey < 0;
    emit rowsReset();
}

static QString storageCompare(const Database* db, const ColumnInfo& c, const QVariant& stored, QVariantList& params)
{
    const QString n = q(c.name);
    if (!stored.isValid() || stored.isNull()) return n + QStringLiteral(" IS NULL");
    if (c.isText() && stored.toString().isEmpty()) return QStringLiteral("ifnull(%1,'') = ''").arg(n);
    params << stored;
    if (c.isText()) return db->textKey(n) + QStringLiteral(" = ") + db->textKey(QStringLiteral("?"));
    return n + QStringLiteral(" = ?");
}

bool Dataset::locate(const QString& fields, const QVariantList& values)
{
    catchUp();
    checkBrowse("locate");
    requireBrowse("locate");
    // Field names separated by ';', with one value for each.
    const QStringList names = fields.split(QLatin1Char(';'));
    if (names.size() != values.size()) throw DbError(QStringLiteral("Arama alanları ve değerleri uyuşmuyor."));
    // the base table's key is kept with every row, also by a query view that does not select it
    const QString keyName = m_table->keyColumn();
    auto column = [&](const QString& name) -> int {
        if (name.compare(keyName, Qt::CaseInsensitive) == 0)
            for (int i = 0; i < m_table->columns.size(); ++i)
                if (m_table->columns[i].name.compare(keyName, Qt::CaseInsensitive) == 0) return i;
        return fieldIndex(name);
    };
    Where w = baseWhere();
    // withAddedRows lets rows appended through this view be found too.
    QStringList conds{withAddedRows(w.sql)};
    for (int i = 0; i < names.size(); ++i) {
        const ColumnInfo& c = m_table->columns[column(names[i].trimmed())];
        QVariant stored;
        // A value that cannot convert to the column's stored form can match no row, so the result
        // is false instead of an error.
        try { stored = toStorage(c, values[i]); } catch (const ConvertError&) { return false; }
        conds << storageCompare(m_db, c, stored, w.params);
    }
    const QString where = conds.join(QStringLiteral(" AND "));
    // Ordering by the view with LIMIT 1 gives the first matching row in view order.
    PreparedStatement st = m_db->prepared(QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY %3 LIMIT 1").arg(q(m_table->name), where, orderBy()));
    st.bindAll(w.params);
    const bool found = st.step();
    const qint64 key = found ? st.integer(0) : -1;
    // Reset at once, so the statement keeps no read open.
    st.reset();
    if (!found) return false;
    m_curKey = key;
    m_pos = -1;    // resolved when somebody asks for the row number
    m_eof = m_bof = false;
    emit currentRowChanged(-1);
    return true;
}

bool Dataset::gotoKey(qint64 key)
{
    catchUp();
    if (key < 0) return false;
    // Locates by the table's key column, which works even when the command does not select it.
    return locate(m_table->keyColumn(), {key});
}

QVariant Dataset::lookup(const QString& keyField, const QVariant& value, const QString& resultFields)
{
    catchUp();
    checkBrowse("lookup");
    // The key field must be visible.
    const ColumnInfo& kc = m_table->columns[fieldIndex(keyField)];
    QVariant stored;
    // A value that cannot convert matches nothing, giving an invalid result.
    try { stored = toStorage(kc, value); } catch (const ConvertError&) { return QVariant(); }
    // Uses baseWhere alone, so rows appended through this view are not searched.
    Where w = baseWhere();
    const QString cond = storageCompare(m_db, kc, stored, w.params);
    QVector<int> cols;
    QStringList sel;
    for (const QString& f : resultFields.split(QLatin1Char(';'))) {
        const int i = fieldIndex(f.trimmed());
        cols << i;
        sel << q(m_table->columns[i].name);
    }
    Statement st(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %4 ORDER BY %5 LIMIT 1")
                                     .arg(sel.join(QLatin1Char(',')), q(m_table->name), w.sql, cond, orderBy()));
    st.bindAll(w.params);
    if (!st.step()) return QVariant();
    // One field gives a single typed value; several give a list in the order named.
    if (cols.size() == 1) return fromStorage(m_table->columns[cols[0]], st.value(0));
    QVariantList out;
    for (int i = 0; i < cols.size(); ++i) out << fromStorage(m_table->columns[cols[i]], st.value(i));
    return out;
}

QString Dataset::countMemoKey(const Where& w) const
{
    // Table, condition text and every parameter with its type id, joined by a control character;
    // integer 5 and text "5" give different keys through their type ids.
    QString k = m_table->name + QLatin1Char('\x1f') + w.sql;
    for (const QVariant& v : w.params) k += QLatin1Char('\x1f') + QString::number(v.typeId()) + QLatin1Char(':') + v.toString();
    return k;
}

QVariantList Dataset::aggregates(const QVector<AggSpec>& specs)
{
    catchUp();
    checkBrowse("aggregate");
    if (specs.isEmpty()) return {};
    Where w = baseWhere();
    // No memo once rows were added through the view, since its base condition does not cover them.
    const QString memoKey = m_added.empty() ? countMemoKey(w) : QString();
    QString where = w.sql;
    if (m_complete && m_keys.size() <= kRememberedKeys) {
        // every row of the view is known: they are taken by key, not found again
        QStringList keys;
        for (qint64 k : m_keys) keys << QString::number(k);
        for (qint64 k : m_added) keys << QString::number(k);
        w.params.clear();
        if (m_db->isServer()) {
            // one statement whatever the keys: the server plans a new text anew each time
            where = QStringLiteral("rowid = ANY(CAST(? AS bigint[]))");
            // The keys go as one array literal parameter, such as {3,7,9}.
            w.params << QVariant(QLatin1Char('{') + keys.join(QLatin1Char(',')) + QLatin1Char('}'));
        } else {
            where = QStringLiteral("rowid IN (%1)").arg(keys.join(QLatin1Char(',')));
        }
    } else {
        where = withAddedRows(where);
    }
    // each answer's expression; a condition narrows only its own answer
    QStringList sel;
    QVariantList selParams;
    int rowCountAt = -1;
    for (int i = 0; i < specs.size(); ++i) {
        const AggSpec& a = specs[i];
        QString cond;
        if (!a.condition.trimmed().isEmpty()) {
            const CompiledFilter f = FilterExpression::compile(*m_table, a.condition, m_db->isServer());
            cond = f.sql;
            // Condition parameters come before the WHERE parameters because the select list comes
            // first in the statement text.
            selParams << f.params;
        }
        // an aggregate over the rows its condition keeps (on the server as a FILTER clause, which
        // spares it a CASE for every row)
        auto over = [&](const char* fn, const QString& value) {
            if (cond.isEmpty()) return QStringLiteral("%1(%2)").arg(QLatin1String(fn), value);
            if (m_db->isServer()) return QStringLiteral("%1(%2) FILTER (WHERE %3)").arg(QLatin1String(fn), value, cond);
            return QStringLiteral("%1(CASE WHEN (%2) THEN %3 END)").arg(QLatin1String(fn), cond, value);
        };
        // A count with no field counts rows.
        if (a.fn == Agg::Count && a.field.isEmpty()) {
            if (cond.isEmpty()) {
                sel << QStringLiteral("count(*)");
                // Remembers which answer is the plain row count, so it can fill the count memo
                // below.
                rowCountAt = i;
            } else {
                sel << over("count", QStringLiteral("1"));
            }
            continue;
        }
        const ColumnInfo& c = m_table->columns[fieldIndex(a.field)];
        const QString col = q(c.name);
        switch (a.fn) {
        case Agg::Count: sel << over("count", col); break;
        case Agg::Sum:
            // Only integer-stored types are summed; coalesce turns the NULL of a sum over no rows
            // into 0.
            if (c.type != ColType::Money && c.type != ColType::Integer && c.type != ColType::AutoNumber)
                throw DbError(QStringLiteral("'%1' alanı toplanamaz.").arg(c.name));
            // integer sums in SQL are exact, and an overflow is an engine error, never a wrap
            sel << QStringLiteral("coalesce(%1,0)").arg(over("sum", col));
            break;
        case Agg::Min:
        case Agg::Max:
            sel << over(a.fn == Agg::Min ? "min" : "max", col);
            break;
        case Agg::SumOfProducts: {
            const ColumnInfo& b = m_table->columns[fieldIndex(a.field2)];
            const bool server = m_db->isServer();
            // The product of both columns in double form, built by
            // FilterExpression::columnDoubleSql; on the embedded engine total() gives 0.0 over no
            // rows, so no coalesce is needed there.
            const QString product = FilterExpression::columnDoubleSql(c, server) + QLatin1Char('*') + FilterExpression::columnDoubleSql(b, server);
            // on the server the built-in sum, which it may split over its workers
            sel << (server ? QStringLiteral("coalesce(%1,0)").arg(over("sum", product)) : over("total", product));
            break;
        }
        }
    }
    PreparedStatement st = m_db->prepared(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(sel.join(QLatin1Char(',')), q(m_table->name), where));
    QVariantList params = selParams;
    params << w.params;
    st.bindAll(params);
    QVariantList raw;
    // One row of answers; without it every answer reads as empty.
    if (st.step())
        for (int i = 0; i < specs.size(); ++i) raw << st.value(i);
    st.reset();
    QVariantList out;
    for (int i = 0; i < specs.size(); ++i) {
        const AggSpec& a = specs[i];
        const QVariant v = i < raw.size() ? raw[i] : QVariant();
        // Counts come back as qint64; a missing one reads as 0.
        if (a.fn == Agg::Count) { out << QVariant(v.toLongLong()); continue; }
        if (a.fn == Agg::SumOfProducts) { out << QVariant(v.toDouble()); continue; }
        const ColumnInfo& c = m_table->columns[fieldIndex(a.field)];
        if (a.fn == Agg::Sum) {
            const qint64 n = v.toLongLong();
            // Sums come back as Money from units, or as a plain integer.
            out << (c.type == ColType::Money ? QVariant::fromValue(Money::fromUnits(n)) : QVariant(n));
            continue;
        }
        // Min and max over no rows are empty; Money is rebuilt from its units.
        if (v.isNull() || !v.isValid()) out << QVariant();
        else if (c.type == ColType::Money) out << QVariant::fromValue(Money::fromUnits(v.toLongLong()));
        else out << fromStorage(c, v);
    }
    // the rows of the view counted here need no second count
    if (rowCountAt >= 0 && !memoKey.isEmpty() && !m_complete) {
        const qint64 n = out[rowCountAt].toLongLong();
        m_db->rememberCount(memoKey, n);
        // Fills m_count only if it was not counted yet.
        if (m_count < 0 && !m_complete) m_count = std::max<int>(int(n), int(m_keys.size()));
    }
    return out;
}

QVariant Dataset::aggregate(Agg fn, const QString& field, const QString& condition)
{
    return aggregates({AggSpec{fn, field, condition, QString()}}).value(0);
}

Money Dataset::sum(const QString& moneyField, const QString& condition)
{
    const ColumnInfo& c = m_table->columns[fieldIndex(moneyField)];
    // Only Money columns; anything else throws before any SQL runs.
    if (c.type != ColType::Money)
        throw DbError(QStringLiteral("'%1' alanı para alanı değil.").arg(c.name));
    return aggregate(Agg::Sum, moneyField, condition).value<Money>();
}

double Dataset::sumOfProducts(const QString& fieldA, const QString& fieldB, const QString& condition)
{
    // The second field travels as the spec's field2.
    return aggregates({AggSpec{Agg::SumOfProducts, fieldA, condition, fieldB}}).value(0).toDouble();
}

QVariant Dataset::total(Total fn, const QString& field)
{
    catchUp();
    const ColumnInfo& c = m_table->columns[fieldIndex(field)];
    // SQL is used only on an open, browsing view, and only for counts or integer-stored columns;
    // every other case goes to RowSource.
    const bool inSql = isOpen() && m_state == State::Browse &&
                       (fn == Total::Count || c.type == ColType::Money || c.type == ColType::Integer ||
                        c.type == ColType::AutoNumber);
    if (!inSql) return RowSource::total(fn, field);
    // With a field given, Total::Count counts the column's non-null values; every other Total asks
    // for Agg::Sum.
    return aggregate(fn == Total::Count ? Agg::Count : Agg::Sum, field);
}
