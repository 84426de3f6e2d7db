#include "data/Dataset.h"
#include "data/FilterExpression.h"
#include "platform/Regional.h"
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

QString q(const QString& ident) { return QLatin1Char('"') + ident + QLatin1Char('"'); }

// Position of a keyword outside quotes and brackets, as a whole word; -1 when absent.
int findKeyword(const QString& s, const QString& word, int from = 0)
{
    bool inQuote = false, inBracket = false;
    const int n = s.size(), w = word.size();
    for (int i = from; i < n; ++i) {
        const QChar c = s.at(i);
        if (inQuote) { if (c == u'\'') inQuote = false; continue; }
        if (inBracket) { if (c == u']') inBracket = false; continue; }
        if (c == u'\'') { inQuote = true; continue; }
        if (c == u'[') { inBracket = true; continue; }
        if (i + w <= n && s.mid(i, w).compare(word, Qt::CaseInsensitive) == 0) {
            const bool startOk = i == 0 || !(s.at(i - 1).isLetterOrNumber() || s.at(i - 1) == u'_');
            const bool endOk = i + w == n || !(s.at(i + w).isLetterOrNumber() || s.at(i + w) == u'_');
            if (startOk && endOk) return i;
        }
    }
    return -1;
}

// "[A] DESC, B" -> "\"A\" DESC, \"B\" ASC" checked against the table.
QString compileOrder(const TableInfo& t, const QString& text)
{
    QStringList parts;
    for (QString item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item.isEmpty()) continue;
        QString dir = QStringLiteral("ASC");
        static const QRegularExpression re(QStringLiteral("^\\[?([^\\]\\s]+)\\]?\\s*(asc|desc)?$"), QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(item);
        if (!m.hasMatch()) throw DbError(QStringLiteral("Sıralama anlaşılamadı: %1").arg(text));
        const ColumnInfo* c = t.column(m.captured(1));
        if (!c) throw DbError(QStringLiteral("Sıralama alanı yok: %1").arg(m.captured(1)));
        if (m.captured(2).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0) dir = QStringLiteral("DESC");
        parts << q(c->name) + QLatin1Char(' ') + dir;
    }
    return parts.join(QStringLiteral(", "));
}

QString reverseOrder(const QString& order)
{
    QStringList out;
    for (const QString& p : order.split(QStringLiteral(", "))) {
        if (p.endsWith(QLatin1String(" ASC"))) out << p.left(p.size() - 4) + QStringLiteral(" DESC");
        else if (p.endsWith(QLatin1String(" DESC"))) out << p.left(p.size() - 5) + QStringLiteral(" ASC");
        else out << p;
    }
    return out.join(QStringLiteral(", "));
}

// Stored form -> the typed value the program sees.
QVariant fromStorage(const ColumnInfo& c, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QVariant();
    switch (c.type) {
    case ColType::Money: return QVariant::fromValue(Money::fromUnits(v.toLongLong()));
    case ColType::AutoNumber:
    case ColType::Integer: return QVariant(v.toLongLong());
    case ColType::YesNo: return QVariant(v.toLongLong() != 0);
    case ColType::DateTime: {
        // fixed stored form yyyy-MM-dd HH:mm:ss, parsed by hand: this runs for every row shown
        const QString t = v.toString();
        if (t.size() < 19) return QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        auto num = [&](int from, int len) {
            int n = 0;
            for (int i = from; i < from + len; ++i) n = n * 10 + (t.at(i).unicode() - '0');
            return n;
        };
        return QDateTime(QDate(num(0, 4), num(5, 2), num(8, 2)), QTime(num(11, 2), num(14, 2), num(17, 2)));
    }
    case ColType::Text:
    case ColType::Memo: return v.toString();
    }
    return v;
}

// A binary number for an integer column: refused when it has no integer twin.
qint64 integerOf(double d)
{
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
        throw ConvertError(QStringLiteral("'%1' geçerli bir tam sayı değil.").arg(Regional::plain(d)));
    return std::llround(d);
}

[[noreturn]] void moneyTooLarge(const QString& shown)
{
    throw ConvertError(QStringLiteral("'%1' çok büyük: bir tutar en fazla 99.999.999.999,99 olabilir.").arg(shown));
}

// A binary number for a money column (a double given through setValue): within the range or
// refused, never wrapped.
qint64 moneyUnitsOf(double d)
{
    if (std::isnan(d)) throw ConvertError(QStringLiteral("'%1' geçerli bir sayı değil.").arg(d));
    if (std::fabs(d) > double(Money::kMaxUnits) / Money::kScale)
        moneyTooLarge(std::fabs(d) < 1e16 ? Regional::plain(d) : QString::number(d, 'g', 6).replace(QLatin1Char('.'), QLatin1Char(',')));
    return Money::fromUnits(std::llround(d * Money::kScale)).checkedRange().units();
}

// A value given by the program -> the stored form of the column; raises ConvertError.
QVariant toStorage(const ColumnInfo& c, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QVariant();
    const int t = v.typeId();
    const bool isStr = t == QMetaType::QString;
    const bool isDt = t == QMetaType::QDateTime || t == QMetaType::QDate;
    const bool isReal = t == QMetaType::Double || t == QMetaType::Float;
    const bool isBool = t == QMetaType::Bool;
    const bool isInt = t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::UInt ||
                       t == QMetaType::ULongLong || t == QMetaType::Long || t == QMetaType::ULong ||
                       t == QMetaType::Short || t == QMetaType::UShort;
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
        if (isStr) return v.toString();
        if (isReal) return Regional::plain(v.toDouble());
        if (isBool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (t == QMetaType::QDate) return Regional::dateText(v.toDate());
        if (isDt) return Regional::dateTimeText(v.toDateTime());
        return v.toString();
    case ColType::AutoNumber:
    case ColType::Integer:
        if (isStr) {
            if (v.toString().trimmed().isEmpty()) return QVariant();
            return Regional::toInteger(v.toString());
        }
        if (isReal) return integerOf(v.toDouble());
        return v.toLongLong();
    case ColType::YesNo:
        if (isStr) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty()) return QVariant();
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return qint64(1);
            if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return qint64(0);
            return Regional::toInteger(s) != 0 ? qint64(1) : qint64(0);
        }
        return v.toDouble() != 0 ? qint64(1) : qint64(0);
    case ColType::Money:
        if (isStr) {
            if (v.toString().trimmed().isEmpty()) return QVariant();
            return Money::parse(v.toString()).units();
        }
        if (isBool) return qint64(v.toBool() ? Money::kScale : 0);
        if (isReal) return moneyUnitsOf(v.toDouble());
        if (isInt) {
            if ((t == QMetaType::ULongLong || t == QMetaType::ULong) && v.toULongLong() > quint64(Money::kMaxWhole))
                moneyTooLarge(QString::number(v.toULongLong()));
            return Money::fromWhole(v.toLongLong()).units();
        }
        throw ConvertError(QStringLiteral("'%1' alanına bu değer yazılamaz.").arg(c.name));
    case ColType::DateTime: {
        QDateTime dt;
        if (t == QMetaType::QDate) dt = QDateTime(v.toDate(), QTime(0, 0));
        else if (isDt) dt = v.toDateTime();
        else if (isStr) {
            if (v.toString().trimmed().isEmpty()) return QVariant();
            dt = Regional::toDateTime(v.toString());
        } else throw ConvertError(QStringLiteral("'%1' geçerli bir tarih değil.").arg(v.toString()));
        if (!dt.isValid()) return QVariant();
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    }
    return v;
}

} // namespace

// --- Field ---------------------------------------------------------------------------------------

QString Field::name() const { return m_ds->columnInfo(m_col).name; }
QVariant Field::value() const { return m_ds->columnValue(m_col); }
bool Field::isNull() const { return !value().isValid() || value().isNull(); }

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


qint64 Field::asInteger() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull()) return 0;
    if (v.typeId() == QMetaType::QString) return v.toString().isEmpty() ? 0 : Regional::toInteger(v.toString());
    if (v.typeId() == qMetaTypeId<Money>()) return v.value<Money>().rounded();
    if (v.typeId() == QMetaType::Double) return integerOf(v.toDouble());
    return v.toLongLong();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull()) return QDateTime();
    if (v.typeId() == QMetaType::QString) return v.toString().isEmpty() ? QDateTime() : Regional::toDateTime(v.toString());
    return v.toDateTime();
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull()) return false;
    if (v.typeId() == QMetaType::QString) return v.toString() == QLatin1String("1") || v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (v.typeId() == qMetaTypeId<Money>()) return !v.value<Money>().isZero();
    return v.toDouble() != 0;
}

void Field::setValue(const QVariant& v) { m_ds->setColumnValue(m_col, v); }
void Field::setAsString(const QString& s) { m_ds->setColumnValue(m_col, s); }
void Field::setAsMoney(Money v) { m_ds->setColumnValue(m_col, QVariant::fromValue(v)); }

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
void Field::clear() { m_ds->setColumnValue(m_col, QVariant()); }

// --- Dataset -------------------------------------------------------------------------------------

Dataset::Dataset(Database* db, const QString& table, QObject* parent)
    : RowSource(parent), m_db(db), m_table(Schema::table(table)), m_kind(Kind::Table)
{
    if (!m_table) throw DbError(QStringLiteral("'%1' tablosu yok.").arg(table));
    for (int i = 0; i < m_table->columns.size(); ++i) m_visible << i;
}

Dataset* Dataset::query(Database* db, const QString& commandText, QObject* parent)
{
    // the table is known only after parsing; start on the command's table
    const int from = findKeyword(commandText, QStringLiteral("from"));
    if (from < 0) throw DbError(QStringLiteral("Sorgu anlaşılamadı: %1").arg(commandText));
    static const QRegularExpression tableRe(QStringLiteral("^\\s*\\[?([\\w]+)\\]?"), QRegularExpression::UseUnicodePropertiesOption);
    const auto m = tableRe.match(commandText.mid(from + 4));
    if (!m.hasMatch()) throw DbError(QStringLiteral("Sorgu anlaşılamadı: %1").arg(commandText));
    auto* d = new Dataset(db, m.captured(1), parent);
    d->m_kind = Kind::Query;
    d->setCommandText(commandText);
    return d;
}

QString Dataset::tableName() const { return m_table->name; }

void Dataset::setCommandText(const QString& sql)
{
    if (m_kind != Kind::Query) throw DbError(QStringLiteral("Tablo görünümünün komutu değiştirilemez."));
    if (isOpen()) close();
    const int sel = findKeyword(sql, QStringLiteral("select"));
    const int from = findKeyword(sql, QStringLiteral("from"));
    if (sel < 0 || from < 0 || from < sel) throw DbError(QStringLiteral("Sorgu anlaşılamadı: %1").arg(sql));
    const int where = findKeyword(sql, QStringLiteral("where"), from);
    int order = findKeyword(sql, QStringLiteral("order"), from);
    while (order >= 0 && findKeyword(sql.mid(order + 5).trimmed(), QStringLiteral("by")) != 0)
        order = findKeyword(sql, QStringLiteral("order"), order + 5);
    static const QRegularExpression tableRe(QStringLiteral("^\\s*\\[?([\\w]+)\\]?\\s*$"), QRegularExpression::UseUnicodePropertiesOption);
    const int tableEnd = where >= 0 ? where : (order >= 0 ? order : sql.size());
    const auto tm = tableRe.match(sql.mid(from + 4, tableEnd - from - 4));
    if (!tm.hasMatch()) throw DbError(QStringLiteral("Sorgu anlaşılamadı: %1").arg(sql));
    const TableInfo* t = Schema::table(tm.captured(1));
    if (!t) throw DbError(QStringLiteral("'%1' tablosu yok.").arg(tm.captured(1)));

    QVector<int> visible;
    const QString cols = sql.mid(sel + 6, from - sel - 6).trimmed();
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
        const CompiledFilter f = FilterExpression::compile(*t, sql.mid(where + 5, end - where - 5));
        w = {f.sql, f.params};
    }
    QString ord;
    if (order >= 0) {
        const int by = findKeyword(sql, QStringLiteral("by"), order);
        ord = compileOrder(*t, sql.mid(by + 2));
    }
    m_table = t;
    m_visible = visible;
    m_queryWhere = w;
    m_queryOrder = ord;
    m_command = sql;
    // a filter written for another table no longer applies
    m_filterWhere = {};
    m_filterText.clear();
    m_sortSql.clear();
    m_sortText.clear();
}

Dataset::Where Dataset::baseWhere() const
{
    Where w;
    QStringList parts;
    if (!m_queryWhere.sql.isEmpty()) { parts << m_queryWhere.sql; w.params << m_queryWhere.params; }
    if (m_filtered && !m_filterWhere.sql.isEmpty()) { parts << m_filterWhere.sql; w.params << m_filterWhere.params; }
    parts << QStringLiteral("+rowid <= ?");
    w.params << m_bound;
    w.sql = parts.join(QStringLiteral(" AND "));
    return w;
}

QString Dataset::orderBy() const
{
    const QString main = !m_sortSql.isEmpty() ? m_sortSql : m_queryOrder;
    if (main.isEmpty()) return QStringLiteral("rowid ASC");
    // ties keep the direction of the last sort key
    return main + (main.endsWith(QLatin1String(" DESC")) ? QStringLiteral(", rowid DESC") : QStringLiteral(", rowid ASC"));
}

QString Dataset::orderByReversed() const { return reverseOrder(orderBy()); }

void Dataset::resetCursorState()
{
    m_keys.clear();
    m_added.clear();
    m_sparse.clear();
    m_complete = false;
    m_count = -1;
    m_pos = -1;
    m_curKey = -1;
    m_eof = m_bof = true;
    m_pending.clear();
    m_cacheKey = -1;
}

void Dataset::open()
{
    if (isOpen()) return;
    resetCursorState();
    m_bound = m_db->scalar(QStringLiteral("SELECT ifnull(max(rowid),0) FROM %1").arg(q(m_table->name))).toLongLong();
    m_state = State::Browse;
    fixSmallSet();
    first();
    emit rowsReset();
}

bool Dataset::isNarrowed() const
{
    return !m_queryWhere.sql.isEmpty() || (m_filtered && !m_filterWhere.sql.isEmpty());
}

void Dataset::fixSmallSet()
{
    // A narrowed set is usually small: its rows are fixed completely at once, so edits made
    // while walking it cannot move rows in or out. A whole table is fetched as the cursor walks.
    ensureKeys(isNarrowed() ? 1000 : 1);
}

void Dataset::close()
{
    if (!isOpen()) return;
    resetCursorState();
    m_state = State::Inactive;
    emit rowsReset();
}

void Dataset::refresh()
{
    close();
    open();
}

void Dataset::reapply()
{
    if (!isOpen()) return;
    if (m_state == State::Edit || m_state == State::Insert) cancel();
    resetCursorState();
    // a new filter or sort takes the rows as they are stored now, own additions included
    m_bound = m_db->scalar(QStringLiteral("SELECT ifnull(max(rowid),0) FROM %1").arg(q(m_table->name))).toLongLong();
    fixSmallSet();
    first();
    emit rowsReset();
}

void Dataset::setFilter(const QString& expression)
{
    const CompiledFilter f = FilterExpression::compile(*m_table, expression);
    m_filterText = expression;
    m_filterWhere = {f.sql, f.params};
    if (m_filtered) reapply();
}

void Dataset::setFiltered(bool on)
{
    if (m_filtered == on) return;
    m_filtered = on;
    reapply();
}

void Dataset::setSort(const QString& sort)
{
    m_sortSql = sort.trimmed().isEmpty() ? QString() : compileOrder(*m_table, sort);
    m_sortText = sort;
    reapply();
}

bool Dataset::ensureKeys(int count)
{
    // Keys come in batches, each read by one statement run to its end: no read stays open
    // between calls (an open read would keep the write-ahead log from being reset).
    while (int(m_keys.size()) < count && !m_complete) {
        // batches grow with what is known, so a long walk in a sorted order costs no more
        // than one pass over its offsets
        const int known = int(m_keys.size());
        const int want = std::max(count - known, std::clamp(known, 256, 262144));
        Where w = baseWhere();
        const bool natural = m_sortSql.isEmpty() && m_queryOrder.isEmpty();
        QString sql;
        if (natural) {
            // stored order: continue after the last key, whatever happened before it
            // a narrowed set is found through its condition's index, a whole table by its keys
            sql = QStringLiteral("SELECT rowid FROM %1 WHERE %2 AND %3 > ? ORDER BY rowid ASC LIMIT ?")
                      .arg(q(m_table->name), w.sql, isNarrowed() ? QStringLiteral("+rowid") : QStringLiteral("rowid"));
            w.params << (m_keys.empty() ? qint64(-1) : m_keys.back()) << want;
        } else {
            sql = QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY %3 LIMIT ? OFFSET ?").arg(q(m_table->name), w.sql, orderBy());
            w.params << want << qint64(m_keys.size());
        }
        Statement& st = m_db->prepared(sql);
        st.bindAll(w.params);
        int got = 0;
        try {
            while (st.step()) {
                ++got;
                const qint64 k = st.integer(0);
                // rows removed elsewhere may shift an offset walk back onto known rows
                const size_t look = std::min<size_t>(m_keys.size(), 64);
                if (std::find(m_keys.end() - look, m_keys.end(), k) == m_keys.end()) m_keys.push_back(k);
            }
        } catch (...) {
            st.reset();
            throw;
        }
        st.reset();
        if (got < want) m_complete = true;
    }
    return int(m_keys.size()) >= count;
}

int Dataset::snapshotCount()
{
    if (m_complete) return int(m_keys.size());
    if (m_count < 0) {
        Where w = baseWhere();
        m_count = m_db->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(q(m_table->name), w.sql), w.params).toInt();
        m_count = std::max<int>(m_count, int(m_keys.size()));
    }
    return m_count;
}

int Dataset::recordCount()
{
    if (!isOpen()) return 0;
    return snapshotCount() + int(m_added.size());
}

qint64 Dataset::keyAt(int index)
{
    if (index < 0) return -1;
    if (index < int(m_keys.size())) return m_keys[size_t(index)];
    if (!m_complete && index < int(m_keys.size()) + 5000) ensureKeys(index + 1);
    if (index < int(m_keys.size())) return m_keys[size_t(index)];
    if (m_complete) {
        const size_t a = size_t(index) - m_keys.size();
        return a < m_added.size() ? m_added[a] : -1;
    }
    const int snap = snapshotCount();
    if (index >= snap) {
        const size_t a = size_t(index - snap);
        return a < m_added.size() ? m_added[a] : -1;
    }
    auto it = m_sparse.find(index);
    if (it != m_sparse.end()) return it->second;
    const Where w = baseWhere();
    const bool fromEnd = index > snap / 2;
    Statement st(m_db->handle(), QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY %3 LIMIT 1 OFFSET %4")
                                     .arg(q(m_table->name), w.sql, fromEnd ? orderByReversed() : orderBy())
                                     .arg(fromEnd ? snap - 1 - index : index));
    st.bindAll(w.params);
    const qint64 k = st.step() ? st.integer(0) : -1;
    if (k >= 0) m_sparse[index] = k;
    return k;
}

int Dataset::resolvePos()
{
    if (m_pos >= 0 || m_curKey < 0) return m_pos;
    auto it = std::find(m_keys.begin(), m_keys.end(), m_curKey);
    if (it != m_keys.end()) return m_pos = int(it - m_keys.begin());
    auto at = std::find(m_added.begin(), m_added.end(), m_curKey);
    if (at != m_added.end()) return m_pos = snapshotCount() + int(at - m_added.begin());
    if (m_sortSql.isEmpty() && m_queryOrder.isEmpty()) {
        // stored order: the rows before it are those with a smaller key
        Where w = baseWhere();
        w.params << m_curKey;
        return m_pos = m_db->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 AND rowid < ?").arg(q(m_table->name), w.sql), w.params).toInt();
    }
    while (!m_complete) {
        ensureKeys(int(m_keys.size()) + 4096);
        it = std::find(m_keys.begin(), m_keys.end(), m_curKey);
        if (it != m_keys.end()) return m_pos = int(it - m_keys.begin());
    }
    return m_pos;
}

void Dataset::moveTo(int index)
{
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
    if (!isOpen()) throw DbError(QStringLiteral("Görünüm açık değil (%1): %2").arg(QString::fromLatin1(op), m_table->name));
}

void Dataset::leaveEditing()
{
    if (m_state == State::Edit || m_state == State::Insert) cancel();
}

void Dataset::first()
{
    checkBrowse("first");
    leaveEditing();
    moveTo(0);
    m_bof = true;
    m_eof = m_curKey < 0;
}

void Dataset::last()
{
    checkBrowse("last");
    leaveEditing();
    const int n = recordCount();
    moveTo(n - 1);
    m_eof = true;
    m_bof = m_curKey < 0;
}

void Dataset::next()
{
    checkBrowse("next");
    leaveEditing();
    if (m_curKey < 0) { m_eof = true; return; }
    const int p = resolvePos();
    if (keyAt(p + 1) >= 0) {
        moveTo(p + 1);
        m_eof = m_bof = false;
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    checkBrowse("prior");
    leaveEditing();
    if (m_curKey < 0) { m_bof = true; return; }
    const int p = resolvePos();
    if (p > 0) {
        moveTo(p - 1);
        m_eof = m_bof = false;
    } else {
        m_bof = true;
    }
}

void Dataset::moveBy(int n)
{
    if (n > 0) for (int i = 0; i < n && !m_eof; ++i) next();
    else for (int i = 0; i < -n && !m_bof; ++i) prior();
}

int Dataset::recNo()
{
    return m_curKey < 0 ? 0 : resolvePos() + 1;
}

void Dataset::setRecNo(int recNo)
{
    checkBrowse("recno");
    leaveEditing();
    moveTo(recNo - 1);
    m_eof = m_bof = m_curKey < 0;
}

void Dataset::setCurrentRow(int row)
{
    if (!isOpen() || row == m_pos) return;
    setRecNo(row + 1);
}

int Dataset::currentRow() { return m_curKey < 0 ? -1 : resolvePos(); }

qint64 Dataset::currentKey() { return m_curKey; }

int Dataset::fieldIndex(const QString& name) const
{
    for (int i : m_visible)
        if (m_table->columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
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
    for (int i : m_visible) l << m_table->columns[i].name;
    return l;
}

bool Dataset::isMoneyField(const QString& field)
{
    const ColumnInfo* c = m_table->column(field);
    return c && c->type == ColType::Money;
}

const QVariantList& Dataset::rowValues(qint64 key)
{
    if (key == m_cacheKey && m_cacheGen == m_db->generation()) return m_cache;
    if (!m_rowStmt || m_rowStmtTable != m_table) {
        QStringList cols;
        for (const auto& c : m_table->columns) cols << q(c.name);
        m_rowStmt = std::make_unique<Statement>(m_db->handle(), QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(cols.join(QLatin1Char(',')), q(m_table->name)));
        m_rowStmtTable = m_table;
    }
    Statement& st = *m_rowStmt;
    st.reset();
    st.bind(1, key);
    m_cache.clear();
    m_cache.reserve(m_table->columns.size());
    const bool found = st.step();
    for (int i = 0; i < m_table->columns.size(); ++i) m_cache << (found ? st.value(i) : QVariant());
    st.reset();
    m_cacheKey = key;
    m_cacheGen = m_db->generation();
    return m_cache;
}

QVariant Dataset::columnValue(int col)
{
    if (m_state == State::Edit || m_state == State::Insert) {
        auto it = m_pending.find(col);
        if (it != m_pending.end()) return fromStorage(m_table->columns[col], it.value());
        if (m_state == State::Insert) return QVariant();
    }
    if (!isOpen() || m_curKey < 0) return QVariant();
    return fromStorage(m_table->columns[col], rowValues(m_curKey).value(col));
}

void Dataset::setColumnValue(int col, const QVariant& v)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(QStringLiteral("Kayıt düzenleme ya da ekleme durumunda değil (%1).").arg(m_table->name));
    const ColumnInfo& c = m_table->columns[col];
    if (c.type == ColType::AutoNumber)
        throw DbError(QStringLiteral("'%1' alanı otomatik numaradır, değiştirilemez.").arg(c.name));
    m_pending[col] = toStorage(c, v);
}

QVariant Dataset::storedColumnValue(int col)
{
    if (m_state == State::Edit || m_state == State::Insert) {
        auto it = m_pending.find(col);
        if (it != m_pending.end()) return it.value();
        if (m_state == State::Insert) return QVariant();
    }
    if (!isOpen() || m_curKey < 0) return QVariant();
    return rowValues(m_curKey).value(col);
}

QVariant Dataset::valueAt(int row, const QString& field)
{
    const int col = fieldIndex(field);
    if (row == m_pos && (m_state == State::Edit || m_state == State::Insert)) return columnValue(col);
    const qint64 k = keyAt(row);
    if (k < 0) return QVariant();
    return fromStorage(m_table->columns[col], rowValues(k).value(col));
}

void Dataset::append()
{
    checkBrowse("append");
    leaveEditing();
    m_savedKey = m_curKey;
    m_savedPos = m_pos;
    m_pending.clear();
    m_state = State::Insert;
}

void Dataset::edit()
{
    checkBrowse("edit");
    if (m_state == State::Edit) return;
    leaveEditing();
    if (m_curKey < 0) throw DbError(QStringLiteral("Düzenlenecek kayıt yok (%1).").arg(m_table->name));
    m_pending.clear();
    m_state = State::Edit;
}

void Dataset::cancel()
{
    if (m_state == State::Insert) { m_curKey = m_savedKey; m_pos = m_savedPos; }
    if (m_state == State::Edit || m_state == State::Insert) m_state = State::Browse;
    m_pending.clear();
}

void Dataset::checkLengths() const
{
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        const ColumnInfo& c = m_table->columns[it.key()];
        if (c.type == ColType::Text && it.value().isValid() && it.value().toString().size() > c.maxLength)
            throw DbError(QStringLiteral("'%1' alanına en fazla %2 karakter girilebilir; girilen %3 karakter.")
                              .arg(c.name).arg(c.maxLength).arg(it.value().toString().size()));
    }
}

void Dataset::post()
{
    if (m_state == State::Edit) {
        checkLengths();
        if (!m_pending.isEmpty()) {
            QStringList sets;
            QVariantList params;
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
                sets << q(m_table->columns[it.key()].name) + QStringLiteral(" = ?");
                params << it.value();
            }
            params << m_curKey;
            m_db->exec(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(q(m_table->name), sets.join(QStringLiteral(", "))), params);
        }
        m_pending.clear();
        m_state = State::Browse;
        emit rowChanged(m_pos);
        return;
    }
    if (m_state == State::Insert) {
        checkLengths();
        QStringList cols, marks;
        QVariantList params;
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            cols << q(m_table->columns[it.key()].name);
            marks << QStringLiteral("?");
            params << it.value();
        }
        if (cols.isEmpty())
            m_db->exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(q(m_table->name)));
        else
            m_db->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(q(m_table->name), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))), params);
        const qint64 key = m_db->lastInsertId();
        m_added.push_back(key);
        m_pending.clear();
        m_state = State::Browse;
        m_curKey = key;
        m_pos = (m_complete || m_count >= 0) ? snapshotCount() + int(m_added.size()) - 1 : -1;
        m_eof = m_bof = false;
        emit rowsReset();
        emit currentRowChanged(m_pos);
        return;
    }
    checkBrowse("post");
}

void Dataset::remove()
{
    checkBrowse("delete");
    leaveEditing();
    if (m_curKey < 0) throw DbError(QStringLiteral("Silinecek kayıt yok (%1).").arg(m_table->name));
    const int p = resolvePos();
    const qint64 key = m_curKey;
    m_db->exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(q(m_table->name)), {key});
    auto it = std::find(m_keys.begin(), m_keys.end(), key);
    bool inSnapshot = true;
    if (it != m_keys.end()) m_keys.erase(it);
    else {
        auto at = std::find(m_added.begin(), m_added.end(), key);
        if (at != m_added.end()) { m_added.erase(at); inSnapshot = false; }
    }
    if (inSnapshot && m_count > 0) --m_count;
    m_sparse.clear();
    const int n = recordCount();
    moveTo(std::min(p, n - 1));
    m_eof = m_curKey < 0;
    m_bof = m_curKey < 0;
    emit rowsReset();
}

static QString storageCompare(const ColumnInfo& c, const QVariant& stored, QVariantList& params)
{
    const QString n = q(c.name);
    if (!stored.isValid() || stored.isNull()) return n + QStringLiteral(" IS NULL");
    if (c.isText() && stored.toString().isEmpty()) return QStringLiteral("ifnull(%1,'') = ''").arg(n);
    params << stored;
    return n + QStringLiteral(" = ?");
}

bool Dataset::locate(const QString& fields, const QVariantList& values)
{
    checkBrowse("locate");
    leaveEditing();
    const QStringList names = fields.split(QLatin1Char(';'));
    if (names.size() != values.size()) throw DbError(QStringLiteral("Arama alanları ve değerleri uyuşmuyor."));
    Where w = baseWhere();
    QStringList conds{w.sql};
    for (int i = 0; i < names.size(); ++i) {
        const ColumnInfo& c = m_table->columns[fieldIndex(names[i].trimmed())];
        QVariant stored;
        try { stored = toStorage(c, values[i]); } catch (const ConvertError&) { return false; }
        conds << storageCompare(c, stored, w.params);
    }
    // rows appended through this view lie above the snapshot bound
    QString where = conds.join(QStringLiteral(" AND "));
    if (!m_added.empty()) {
        QStringList extra;
        for (qint64 k : m_added) extra << QString::number(k);
        where.replace(QStringLiteral("+rowid <= ?"), QStringLiteral("(+rowid <= ? OR rowid IN (%1))").arg(extra.join(QLatin1Char(','))));
    }
    Statement& st = m_db->prepared(QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY %3 LIMIT 1").arg(q(m_table->name), where, orderBy()));
    st.bindAll(w.params);
    const bool found = st.step();
    const qint64 key = found ? st.integer(0) : -1;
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
    if (key < 0) return false;
    return locate(m_table->keyColumn(), {key});
}

QVariant Dataset::lookup(const QString& keyField, const QVariant& value, const QString& resultFields)
{
    checkBrowse("lookup");
    const ColumnInfo& kc = m_table->columns[fieldIndex(keyField)];
    QVariant stored;
    try { stored = toStorage(kc, value); } catch (const ConvertError&) { return QVariant(); }
    Where w = baseWhere();
    const QString cond = storageCompare(kc, stored, w.params);
    QVector<int> cols;
    QStringList sel;
    for (const QString& f : resultFields.split(QLatin1Char(';'))) {
        const int i = fieldIndex(f.trimmed());
        cols << i;
        sel << q(m_table->columns[i].name);
    }
    Statement st(m_db->handle(), QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %4 ORDER BY %5 LIMIT 1")
                                     .arg(sel.join(QLatin1Char(',')), q(m_table->name), w.sql, cond, orderBy()));
    st.bindAll(w.params);
    if (!st.step()) return QVariant();
    if (cols.size() == 1) return fromStorage(m_table->columns[cols[0]], st.value(0));
    QVariantList out;
    for (int i = 0; i < cols.size(); ++i) out << fromStorage(m_table->columns[cols[i]], st.value(i));
    return out;
}

QVariant Dataset::aggregateRow(const QString& selectSql, const QString& condition)
{
    checkBrowse("aggregate");
    Where w = baseWhere();
    QString where = w.sql;
    if (!m_added.empty()) {
        QStringList extra;
        for (qint64 k : m_added) extra << QString::number(k);
        where.replace(QStringLiteral("+rowid <= ?"), QStringLiteral("(+rowid <= ? OR rowid IN (%1))").arg(extra.join(QLatin1Char(','))));
    }
    if (!condition.trimmed().isEmpty()) {
        const CompiledFilter f = FilterExpression::compile(*m_table, condition);
        where += QStringLiteral(" AND (%1)").arg(f.sql);
        w.params << f.params;
    }
    Statement& st = m_db->prepared(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(selectSql, q(m_table->name), where));
    st.bindAll(w.params);
    QVariant out;
    if (st.step()) out = st.value(0);
    st.reset();
    return out;
}

QVariant Dataset::aggregate(Agg fn, const QString& field, const QString& condition)
{
    if (fn == Agg::Count && field.isEmpty())
        return aggregateRow(QStringLiteral("count(*)"), condition).toLongLong();
    const ColumnInfo& c = m_table->columns[fieldIndex(field)];
    const QString col = q(c.name);
    switch (fn) {
    case Agg::Count:
        return aggregateRow(QStringLiteral("count(%1)").arg(col), condition).toLongLong();
    case Agg::Sum: {
        if (c.type != ColType::Money && c.type != ColType::Integer && c.type != ColType::AutoNumber)
            throw DbError(QStringLiteral("'%1' alanı toplanamaz.").arg(c.name));
        // integer sums in SQL are exact, and an overflow is an engine error, never a wrap
        const qint64 v = aggregateRow(QStringLiteral("coalesce(sum(%1),0)").arg(col), condition).toLongLong();
        return c.type == ColType::Money ? QVariant::fromValue(Money::fromUnits(v)) : QVariant(v);
    }
    case Agg::Min:
    case Agg::Max: {
        const QVariant v = aggregateRow(QStringLiteral("%1(%2)").arg(fn == Agg::Min ? QStringLiteral("min") : QStringLiteral("max"), col), condition);
        if (v.isNull() || !v.isValid()) return QVariant();
        if (c.type == ColType::Money) return QVariant::fromValue(Money::fromUnits(v.toLongLong()));
        return fromStorage(c, v);
    }
    }
    return QVariant();
}

Money Dataset::sum(const QString& moneyField, const QString& condition)
{
    const ColumnInfo& c = m_table->columns[fieldIndex(moneyField)];
    if (c.type != ColType::Money)
        throw DbError(QStringLiteral("'%1' alanı para alanı değil.").arg(c.name));
    return aggregate(Agg::Sum, moneyField, condition).value<Money>();
}

double Dataset::sumOfProducts(const QString& fieldA, const QString& fieldB, const QString& condition)
{
    const ColumnInfo& a = m_table->columns[fieldIndex(fieldA)];
    const ColumnInfo& b = m_table->columns[fieldIndex(fieldB)];
    return aggregateRow(QStringLiteral("total(%1*%2)").arg(FilterExpression::columnValueSql(a), FilterExpression::columnValueSql(b)),
                        condition).toDouble();
}

QVariant Dataset::total(Total fn, const QString& field)
{
    const ColumnInfo& c = m_table->columns[fieldIndex(field)];
    const bool inSql = isOpen() && m_state == State::Browse &&
                       (fn == Total::Count || c.type == ColType::Money || c.type == ColType::Integer ||
                        c.type == ColType::AutoNumber);
    if (!inSql) return RowSource::total(fn, field);
    return aggregate(fn == Total::Count ? Agg::Count : Agg::Sum, field);
}
