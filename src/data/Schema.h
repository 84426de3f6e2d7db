#pragma once
#include <QString>
#include <QVector>

enum class ColType { AutoNumber, Integer, Text, Memo, Money, DateTime, YesNo };

struct ColumnInfo {
    QString name;
    ColType type;
    int maxLength = 0;     // text(N); 0 for other types
    bool isText() const { return type == ColType::Text || type == ColType::Memo; }
};

struct TableInfo {
    QString name;
    QVector<ColumnInfo> columns;
    QVector<QStringList> indexes;        // column lists that get an index
    QVector<QStringList> uniqueIndexes;  // column lists whose values never repeat
    int since = 1;                       // the layout version that added the table
    int columnIndex(const QString& name) const;   // case-insensitive; -1 when unknown
    const ColumnInfo* column(const QString& name) const;
    QString keyColumn() const;           // the auto-number column
};

// The stored layout of the database: every table and column in stored order.
namespace Schema {
const QVector<TableInfo>& tables();
const TableInfo* table(const QString& name);   // case-insensitive
QStringList createStatements();                // tables, indexes and the shipped rows
int version();
QString createTableStatement(const TableInfo& t);
// Tables a file of an older layout version lacks, created on open before it is marked current.
QStringList upgradeStatements(int fromVersion);
// every index, each created only when missing (a file made by an older version gets the new ones)
QStringList indexStatements();
// the unique indexes, each created only when missing; a file whose rows already break one can't
// get it (the database check tool names those rows)
QStringList uniqueIndexStatements();
// the plain indexes a unique index replaced: dropped once it exists
QStringList replacedIndexStatements();
}
