/*
 * Keeps receipt rows in this program's memory behind the RowSource interface. Column 0 is the
 * running number Kimlik, and columns 1..N are the texts Alan1..AlanN. append and clear change the
 * rows and emit rowsReset. A reader resolves a name once with fieldKey and then reads by that key
 * with valueAtKey.
 */
#include "platform/PrintBuffer.h"
#include "platform/Errors.h"

PrintBuffer::PrintBuffer(int texts, QObject* parent) : RowSource(parent)
{
    m_fields << QStringLiteral("Kimlik");
    for (int i = 1; i <= texts; ++i) m_fields << QStringLiteral("Alan%1").arg(i);
    // Keys are stored in lower case so a name in any case finds its column, and each key equals
    // the field's index in m_fields.
    for (int i = 0; i < m_fields.size(); ++i) m_keys.insert(m_fields[i].toLower(), i);
}

void PrintBuffer::clear()
{
    if (m_rows.isEmpty()) return;
    m_rows.clear();
    m_numbers.clear();
    m_current = -1;
    emit rowsReset();
}

int PrintBuffer::append(const QHash<QString, QString>& texts)
{
    // One slot per text field only: Kimlik is not stored here, so text column k sits at index k -
    // 1 of the row.
    QVector<QString> row(m_fields.size() - 1);
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        // A key of 0 (Kimlik) is refused as well as an unknown name, because the number is
        // assigned by the buffer and never written.
        const int k = m_keys.value(it.key().toLower(), -1);
        // a misspelt field would print an empty cell without a word: caught where it is written
        if (k <= 0) throw AppError(QStringLiteral("Yazdırma tamponunda '%1' alanı yok.").arg(it.key()));
        row[k - 1] = it.value();
    }
    m_rows.push_back(row);
    // m_lastNumber is not reset by clear, so numbers keep rising across clears: two rows, a clear,
    // then one row gives that row Kimlik 3.
    m_numbers.push_back(++m_lastNumber);
    // The new row becomes current; only rowsReset is emitted, not currentRowChanged.
    m_current = int(m_rows.size()) - 1;
    emit rowsReset();
    return m_current;
}

int PrintBuffer::fieldKey(const QString& field) { return m_keys.value(field.toLower(), -1); }

QVariant PrintBuffer::valueAtKey(int row, int key)
{
    if (row < 0 || row >= m_rows.size() || key < 0 || key >= m_fields.size()) return QVariant();
    if (key == 0) return m_numbers[row];
    const QString& t = m_rows[row][key - 1];
    // an empty text reads as an empty value, as a column never written does
    return t.isEmpty() ? QVariant() : QVariant(t);
}

QVariant PrintBuffer::valueAt(int row, const QString& field) { return valueAtKey(row, fieldKey(field)); }

void PrintBuffer::setCurrentRow(int row)
{
    // -1 is accepted and means no current row; setting the row that is already current emits
    // nothing.
    if (row < -1 || row >= m_rows.size() || row == m_current) return;
    m_current = row;
    emit currentRowChanged(row);
}
