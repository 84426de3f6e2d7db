#pragma once
#include "data/Database.h"
#include "data/Ledger.h"
#include "platform/Money.h"
#include "platform/Scale.h"
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QElapsedTimer>
#include <QTimer>

// The live weight and its mark, painted by itself: twenty readings a second must not re-style
// or re-lay out the intake around it.
class ScaleDisplay : public QWidget {
public:
    explicit ScaleDisplay(QWidget* parent);
    // Repaints only when something shown changed, and at most five times a second: an eye reads
    // no faster, and each repaint costs the GUI thread a flush of the window.
    // `paintMark` false: the mark is said beside the display (a sentence about the line is too
    // long for it) and the display shows the weight alone.
    void showReading(const QString& weight, const QString& mark, const QColor& markColour, bool paintMark = true);
    QString weightText() const { return m_weight; }
    QString markText() const { return m_mark; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QString m_weight = QStringLiteral("---"), m_mark;
    QColor m_markColour;
    bool m_paintMark = true;
    QTimer* m_repaint = nullptr;
    QElapsedTimer m_painted;
};

// The intake's weighing row: the live weight of the scale indicator with its stable/moving mark,
// "TART" (and its function key) that takes a stable weight as the gross, and the sack tare:
// gross - sacks x tare per sack goes into the kilogram box as the operator types. Shown only on a
// desk with a scale or a sack tare set ("Ayarlar" > "Kantar"); without them the intake is as it
// always was. Typing the kilograms by hand always works: it drops the gross, which then no longer
// describes the box.
class ScaleInput : public QFrame {
    Q_OBJECT
public:
    ScaleInput(QLineEdit* kilogramBox, QWidget* parent = nullptr);

    ScaleDisplay* kantarGosterge = nullptr;   // live weight; stable / moving mark, or what is wrong with the line
    QPushButton* btnTart = nullptr;
    QLineEdit* editBrut = nullptr;        // gross kg
    QLineEdit* editCuval = nullptr;       // number of sacks
    QLineEdit* editDara = nullptr;        // tare per sack, kg
    QLabel* lblNetHesap = nullptr;        // gross - sacks x tare = net
    QLabel* kantarDurumu = nullptr;       // what is wrong with the scale's line, whole, under the row
    QShortcut* kisayolTart = nullptr;

    static constexpr auto kTartKey = Qt::Key_F9;

    // The desk's scale settings, as the "Kantar" window stores them.
    static Scale::Config configFromSettings();
    static QByteArray commandBytes(const QString& typed);   // "P\r\n", "\x05" as the bytes they name

    Scale* scale() const { return m_scale; }
    bool active() const;                  // a scale or a sack tare is set for this desk

    // The receipt lines of the weighing when the kilograms saved are its net; none otherwise.
    QVector<Ledger::ReceiptLine> receiptLines(Money savedKilograms) const;
    // One line for the printed receipt ("BRÜT 512,40 kg  ÇUVAL 8 x 1,2 kg  DARA 9,60 kg"), empty
    // when the receipt has no weighing.
    QString printText(Money savedKilograms) const;
    static QString weightsText(Money gross, int sacks, Money tarePerSack);
    // The same line from a stored receipt's weight lines; empty when it has none.
    static QString storedWeightsText(Database* db, qint64 receiptNo);
    // After a save: gross and sacks go, the tare per sack stays for the next purchase.
    void clearAfterSave();

public slots:
    void applySettings();                 // (re)reads the settings and reconnects
    void btnTartClick();

private:
    struct Weighing {
        bool ok = false;
        Money gross, perSack, tare, net;
        int sacks = 0;
        QString problem;
    };
    Weighing weighing() const { return weighing(editBrut->text()); }
    Weighing weighing(const QString& grossText) const;
    void recompute();
    void showReading(const ScaleReading& r, bool stable);
    void showState(Scale::State s, const QString& text);
    void taken(const ScaleReading& r);

    QPointer<QLineEdit> m_kilograms;
    Scale* m_scale = nullptr;
    bool m_writingNet = false;
};
