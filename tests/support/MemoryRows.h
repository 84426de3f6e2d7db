/*
 * Serves an in-memory table through RowSource: add() stores each row as a hash keyed by the
 * lowercased field names, and valueAt() matches names case-insensitively and counts every call, so
 * a test can check how often a report read the rows.
 */
#pragma once
#include "platform/RowSource.h"
#include <QHash>
#include <QVector>
#include <stdexcept>

// Rows held in memory, for report tests that need no database.
class MemoryRows : public RowSource {
public:
    explicit MemoryRows(QStringList fields, QObject* parent = nullptr) : RowSource(parent), m_fields(std::move(fields)) {}

    void add(const QVariantList& values) {
        QHash<QString, QVariant> row;
        // Only as many values as there are fields are kept: with fields {"A","B"}, add({1}) stores
        // just "a", and "b" later reads back as an invalid QVariant.
        for (int i = 0; i < m_fields.size() && i < values.size(); ++i) row.insert(m_fields[i].toLower(), values[i]);
        m_rows.push_back(row);
    }
    void set(int row, const QString& field, const QVariant& v) { m_rows[row].insert(field.toLower(), v); }
    int reads() const { return m_reads; }

    int rowCount() override { return m_rows.size(); }
    QVariant valueAt(int row, const QString& field) override {
        ++m_reads;
        // like the database views: a field the rows do not have is an error
        bool known = false;
        for (const QString& f : m_fields) known = known || f.compare(field, Qt::CaseInsensitive) == 0;
        if (!known) throw std::runtime_error("unknown field " + field.toStdString());
        // The field check comes first, so an unknown field throws even on a missing row, while a
        // known field on a missing row gives an empty QVariant.
        if (row < 0 || row >= m_rows.size()) return QVariant();
        return m_rows[row].value(field.toLower());
    }
    int currentRow() override { return m_current; }
    void setCurrentRow(int row) override { m_current = row; }
    QStringList fieldNames() override { return m_fields; }

private:
    QStringList m_fields;
    QVector<QHash<QString, QVariant>> m_rows;
    // Stays -1 until the code under test calls setCurrentRow().
    int m_current = -1;
    int m_reads = 0;
};
