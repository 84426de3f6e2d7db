#pragma once
#include "data/Pricing.h"
#include "platform/RowSource.h"
#include <QPointer>
#include <optional>

class Database;

// The intake receipt's print buffer with the receipt's price and deductions beside its texts:
// fields read from the lines stored under the receipt number (Alan5), for the designer to place
// and the built-in receipt to print. All of them are empty for a receipt without lines.
//   BirimFiyat, BrutTutar, NetTutar, ToplamKesinti      money
//   Kesinti1Adi .. Kesinti5Adi, Kesinti1Oran .., Kesinti1Tutar ..
//   KesintiDokumu   one line per deduction: "Gelir Vergisi Stopajı (%2): 2,48"
//   FiyatDokumu     the whole breakdown, as the built-in receipt prints it
class ReceiptPriceRows : public RowSource {
    Q_OBJECT
public:
    ReceiptPriceRows(RowSource* buffer, Database* db, QObject* parent);
    static constexpr int kNamedDeductions = 5;
    static QStringList priceFields();

    int rowCount() override;
    QVariant valueAt(int row, const QString& field) override;
    int currentRow() override;
    void setCurrentRow(int row) override;
    QStringList fieldNames() override;
    bool isMoneyField(const QString& field) override;
    QVariant total(Total fn, const QString& field) override;

private:
    const std::optional<Pricing::Breakdown>& breakdownOf(int row);
    QPointer<RowSource> m_buffer;
    Database* m_db;
    QString m_cachedNo;
    quint64 m_cachedGeneration = 0;
    std::optional<Pricing::Breakdown> m_cached;
};
