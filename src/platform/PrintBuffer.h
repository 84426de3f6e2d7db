#pragma once
#include "platform/RowSource.h"
#include <QHash>
#include <QVector>

// The rows a receipt prints from, held in this program's memory. A buffer kept in a table of the
// shared database would be emptied and filled by every desk printing at the same moment, and one
// desk could print another's receipt; these rows are seen by their own desk only. The fields are
// named as the print buffer tables name their columns, so layouts and templates read them alike.
class PrintBuffer : public RowSource {
    Q_OBJECT
public:
    // `texts` fields Alan1 .. AlanN after the automatic number Kimlik
    PrintBuffer(int texts, QObject* parent = nullptr);

    void clear();
    // A new last row with the given texts (field name → text, any case); fields not named stay
    // empty. Returns its row number.
    int append(const QHash<QString, QString>& texts);

    int rowCount() override { return int(m_rows.size()); }
    QVariant valueAt(int row, const QString& field) override;
    int fieldKey(const QString& field) override;
    QVariant valueAtKey(int row, int key) override;
    int currentRow() override { return m_current; }
    void setCurrentRow(int row) override;
    QStringList fieldNames() override { return m_fields; }

private:
    QStringList m_fields;                 // Kimlik, Alan1, ...
    QHash<QString, int> m_keys;           // lower-case name → column
    QVector<QVector<QString>> m_rows;     // texts of Alan1 .. AlanN
    QVector<qint64> m_numbers;            // Kimlik of each row
    qint64 m_lastNumber = 0;
    int m_current = -1;
};
