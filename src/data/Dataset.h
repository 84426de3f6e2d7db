#pragma once
#include "data/Database.h"
#include "platform/Money.h"
#include "platform/RowSource.h"
#include <QDateTime>
#include <QHash>
#include <QVariant>
#include <map>
#include <vector>

class Dataset;

// One column of the current row, read from the database when used.
class Field {
public:
    Field(Dataset* ds, int column) : m_ds(ds), m_col(column) {}
    QString name() const;
    QVariant value() const;            // typed as in RowSource
    bool isNull() const;
    QString asString() const;          // regional texts: 12,5 / 12.12.2026 09:05:00; empty for null
    Money asMoney() const;             // exact; empty reads 0
    qint64 asInteger() const;          // empty reads 0
    QDateTime asDateTime() const;      // empty reads an invalid date-time
    bool asBoolean() const;
    void setValue(const QVariant& v);  // converted to the column's type; raises ConvertError
    void setAsString(const QString& s);
    void setAsMoney(Money v);          // exact; outside ±99.999.999.999,99 raises ConvertError
    void setAsInteger(qint64 v);
    void setAsDateTime(const QDateTime& v);
    void clear();
private:
    Dataset* m_ds;
    int m_col;
};

// A table view or a query view over one table, with filter, sort, cursor, locate, lookup and
// editing. It fixes which rows it holds and their order when opened, filtered or sorted, and
// reads a row's values from the database when they are used. It never loads a table: keys are
// fetched as the cursor reaches them, page by page after the last row known (by its sort values
// and key, never by an offset); counts, sums and locates run in SQL. Values are cached per page
// until the next write on the connection. Moving the cursor while a row is being edited or added
// is an engine error; a rollback on the connection makes the view fix its rows again.
class Dataset : public RowSource, private RollbackListener {
    Q_OBJECT
public:
    enum class Kind { Table, Query };
    enum class State { Inactive, Browse, Edit, Insert };

    // Table view over `table`.
    Dataset(Database* db, const QString& table, QObject* parent = nullptr);
    // Query view: a single-table SELECT (columns, WHERE, ORDER BY).
    static Dataset* query(Database* db, const QString& commandText, QObject* parent = nullptr);

    Kind kind() const { return m_kind; }
    Database* database() const { return m_db; }
    const TableInfo& table() const { return *m_table; }
    QString tableName() const;

    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    void refresh();                                   // close and open, keeping filter and sort
    // refresh() put off until the view is next used, for a view nobody watches: a write that
    // leaves shared views behind needn't list them all again at once. A closed view, one a grid
    // or other listener watches, or one with a row being edited or added is refreshed at once.
    void refreshWhenUsed();
    void refreshKeepingRow();                         // refresh, back on the same row while it exists
    // `columns` of the row `key` were stored by a posting, not through this view. When none of
    // them decides which rows the view lists or in what order, the rows and the cursor stay and
    // that row reads its new values (no recount of where the row stands); otherwise the view is
    // refreshed onto the same row.
    void rowValuesStored(qint64 key, const QStringList& columns);
    void setCommandText(const QString& sql);          // query views: close, set, (caller opens)
    QString commandText() const { return m_command; }

    void setFilter(const QString& expression);        // parsed now; DbError when it can't be
    QString filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    void setSort(const QString& sort);                // "[DetayliTarih] DESC", "" for none
    QString sort() const { return m_sortText; }

    void first();
    void last();
    void next();
    void prior();
    void moveBy(int n);
    bool eof() { catchUp(); return m_eof; }
    bool bof() { catchUp(); return m_bof; }
    int recordCount();
    int recNo();                                      // 1-based; 0 when empty
    void setRecNo(int recNo);
    bool isEmpty() { catchUp(); return !isOpen() || keyAt(0) < 0; }

    // Whole-value, Turkish case-insensitive match on several columns ("AdiSoyadi;TelefonNumarasi").
    bool locate(const QString& fields, const QVariantList& values);
    // Moves to the row with this base-table key when the view holds it.
    bool gotoKey(qint64 key);
    // Values of `resultFields` (";"-joined) of the first row whose `keyField` equals `value`;
    // a null QVariant when none, a QVariantList when several result fields are asked.
    QVariant lookup(const QString& keyField, const QVariant& value, const QString& resultFields);

    void append();
    void edit();
    void post();
    void cancel();
    void remove();                                    // deletes the current row
    State state() const { return m_state; }

    Field fieldByName(const QString& name);
    Field operator[](const QString& name) { return fieldByName(name); }
    bool hasField(const QString& name) const;
    qint64 currentKey();                              // base table key of the current row; -1

    // Aggregates over the rows the view holds, in SQL; `condition` (a filter expression, parsed
    // as setFilter parses it) narrows them further for this one answer. Count gives qint64 (of
    // the rows, or of the non-empty values of `field`); Sum, Min and Max give Money for money
    // fields, qint64 for integers, the column's type otherwise; an empty set sums to 0 and has a
    // null Min and Max.
    enum class Agg { Count, Sum, Min, Max, SumOfProducts };
    QVariant aggregate(Agg fn, const QString& field = QString(), const QString& condition = QString());
    // Several aggregates in one statement (one pass over the rows), answers in the same order
    // and typed as aggregate() gives them. SumOfProducts takes `field` and `field2` and gives a
    // double (kg × yield, for ratios only). A count of every row is remembered as the view's
    // count, so the rows are not counted again.
    struct AggSpec {
        Agg fn;
        QString field;
        QString condition;
        QString field2;
    };
    QVariantList aggregates(const QVector<AggSpec>& specs);
    Money sum(const QString& moneyField, const QString& condition = QString());
    // Sum of the products of two money-typed columns (kg × yield), for ratios only.
    double sumOfProducts(const QString& fieldA, const QString& fieldB, const QString& condition = QString());

    // RowSource
    int rowCount() override { return recordCount(); }
    QVariant valueAt(int row, const QString& field) override;
    int currentRow() override;
    void setCurrentRow(int row) override;
    QStringList fieldNames() override;
    bool isMoneyField(const QString& field) override;
    // In SQL over the rows the view holds (sums of money exact, of integers as qint64); a
    // text column, or a view with an unposted row, reads its rows.
    QVariant total(Total fn, const QString& field) override;
    void prefetch(int firstRow, int count) override;   // one statement for the rows not yet read

    // used by Field
    QVariant columnValue(int col);
    QVariant storedColumnValue(int col);         // the stored form (money as ten-thousandths)
    void setColumnValue(int col, const QVariant& v);
    const ColumnInfo& columnInfo(int col) const { return m_table->columns[col]; }

private:
    struct Where { QString sql; QVariantList params; };
    struct OrderKey { int col; bool desc; };
    // A run of consecutive rows fetched far from the start; its first and last rows' sort values
    // anchor the next fetch next to it.
    struct Run { std::vector<qint64> keys; QVariantList headVals, tailVals; };
    struct Page { std::vector<qint64> keys; std::vector<QVariantList> sortVals; };

    Where baseWhere() const;                    // query condition, filter and snapshot bound
    QString withAddedRows(QString where) const; // the bound widened by the rows added through this view
    QVector<OrderKey> orderKeys() const;
    bool tieDesc() const;
    QString orderBy(bool reversed = false) const;
    QString orderByReversed() const { return orderBy(true); }
    bool naturalOrder() const { return orderKeys().isEmpty(); }
    QStringList keysetSegments(const QVariantList& vals, qint64 key, bool backwards, QList<QVariantList>& params) const;
    Page runPage(bool hasAnchor, const QVariantList& vals, qint64 key, bool backwards, int skip, int limit, bool values);
    void fetchPage(int from, int count, bool values);
    void insertRun(int start, Run run);
    void absorbRuns();
    qint64 knownKey(int index) const;           // -1 out of range, -2 not fetched yet
    QVariantList sortValuesOf(const QVariantList& row) const;
    void resetCursorState();
    void catchUp() { if (m_refreshDue) refresh(); }   // a put-off refresh, before the view is used
    void reapply();                             // filter or sort changed: fix the rows again
    void requireBrowse(const char* op) const;   // raises while a row is being edited or added
    void dropEdit();
    void rolledBack() override;
    void fixSmallSet();
    int snapshotCount();
    int resolvePos();
    void checkLengths() const;
    qint64 keyAt(int index);                    // -1 when out of range
    bool ensureKeys(int count);                 // fetch until `count` keys are known
    bool isNarrowed() const;                    // a query condition or an active filter
    void checkBrowse(const char* op) const;
    void moveTo(int index);
    QVariantList rowValues(qint64 key, int pos = -1);   // stored forms
    void loadRows(const std::vector<qint64>& keys);     // one statement, at most kRowBatch keys
    int fieldIndex(const QString& name) const;   // raises DbError when unknown
    QString columnSql(const ColumnInfo& c) const;
    QString countMemoKey(const Where& w) const;

    Database* m_db;
    const TableInfo* m_table;
    Kind m_kind;
    QString m_command;
    Where m_queryWhere;
    QString m_queryOrder;
    QVector<OrderKey> m_queryKeys;
    QVector<int> m_visible;                     // columns the view exposes (query column list)
    QString m_filterText;
    Where m_filterWhere;
    bool m_filtered = false;
    QString m_sortText;
    QString m_sortSql;
    QVector<OrderKey> m_sortKeys;

    State m_state = State::Inactive;
    qint64 m_bound = 0;                         // highest key when opened (rows added later stay out)
    std::vector<qint64> m_keys;                 // keys fetched from the first row on, in view order
    QVariantList m_tailVals;                    // sort values of the last of them
    std::map<int, Run> m_runs;                  // runs fetched far from the first row, by position
    std::vector<qint64> m_added;                // rows appended through this view, after the rest
    bool m_complete = false;
    int m_count = -1;
    int m_pos = -1;                             // -1 when unknown (after a locate) or no row
    qint64 m_curKey = -1;
    qint64 m_savedKey = -1;
    int m_savedPos = -1;
    bool m_eof = true;
    bool m_bof = true;
    bool m_refreshDue = false;                  // refreshWhenUsed: rows to be fixed anew at the next use

    QHash<qint64, QVariantList> m_rows;         // stored values by key, while m_rowsGen holds
    quint64 m_rowsGen = 0;

    QHash<int, QVariant> m_pending;             // edited values
};
