#pragma once
#include <QObject>
#include <QStringList>
#include <QVariant>

// Rows that a grid shows and a report prints: the database views implement it.
// Values come typed: QString for text, Money for money (exact ten-thousandths; see Money.h),
// qint64 for integers, QDateTime for date-times, bool for yes/no, and a null QVariant for an
// empty value. A double is a number that is not money (a ratio, or a value of rows held in
// memory).
class RowSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual int rowCount() = 0;
    virtual QVariant valueAt(int row, const QString& field) = 0;
    virtual int currentRow() = 0;               // 0-based, -1 when there is none
    virtual void setCurrentRow(int row) = 0;
    virtual QStringList fieldNames() = 0;
    virtual bool isMoneyField(const QString& field) { Q_UNUSED(field); return false; }

    // A field named once and read many times (a report prints every row): a source may hand out
    // a number for the name, >= 0, and read values by it; -1 keeps the reader on valueAt by name.
    // A number stays good until the source's fields change (rowsReset).
    virtual int fieldKey(const QString& field) { Q_UNUSED(field); return -1; }
    virtual QVariant valueAtKey(int row, int key) { Q_UNUSED(row); Q_UNUSED(key); return QVariant(); }

    // An answer over all the rows of the source. Count: the number of non-empty values
    // (qint64). Sum: the exact sum as Money (money values, integers and number texts such as
    // "12,5" join it exactly; other texts and empty values add nothing), or a double once a
    // double value is met. This default reads every row; sources over a database override it
    // to ask the database once.
    enum class Total { Count, Sum };
    virtual QVariant total(Total fn, const QString& field);

    // One step of the default Sum, for a sum kept while rows are read one by one.
    static void addToSum(QVariant& sum, const QVariant& value);
    static QVariant emptySum();                 // zero, as Money

    // The rows a grid is about to paint: a source may read them all at once here.
    virtual void prefetch(int firstRow, int count) { Q_UNUSED(firstRow); Q_UNUSED(count); }
signals:
    void rowsReset();                // the set of rows or their order changed
    void currentRowChanged(int row);
    void rowChanged(int row);        // values of one row were stored
};
