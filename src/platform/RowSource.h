#pragma once
#include <QObject>
#include <QStringList>
#include <QVariant>

// Rows that a grid shows and a report prints: the database views implement it.
// Values come typed: QString for text, double for money, qint64 for integers, QDateTime for
// date-times, bool for yes/no, and a null QVariant for an empty value.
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
    // The rows a grid is about to paint: a source may read them all at once here.
    virtual void prefetch(int firstRow, int count) { Q_UNUSED(firstRow); Q_UNUSED(count); }
signals:
    void rowsReset();                // the set of rows or their order changed
    void currentRowChanged(int row);
    void rowChanged(int row);        // values of one row were stored
};
