#pragma once
#include "data/Dataset.h"
#include "platform/Money.h"
#include "platform/ToolWindow.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

class PrintBuffer;
class Report;
class Session;
class TformAylikOdemeler3;
class TFormCariHesapEkstresi3;

// The twin windows that post money received from (collection) or given to (payment) the
// customer selected in the finance window, and that rewrite or delete such a movement when the
// statement window opens them in edit mode. What differs between the two is decided by kind().
class TCashWindow : public ToolWindow {
    Q_OBJECT
public:
    enum class Kind { Collection, Payment };
    Kind kind() const { return m_kind; }

    // common controls (the subclasses also give them their own names)
    QLabel* Label8 = nullptr;          // heading
    QLabel* sLabelFX3 = nullptr;
    QLabel* sLabelFX2 = nullptr;
    QLabel* Label5 = nullptr;          // customer name
    QLabel* sLabelFX1 = nullptr;
    QLabel* sLabelFX5 = nullptr;
    QComboBox* TahsilatTipi = nullptr;
    QLabel* sLabelFX4 = nullptr;
    QPlainTextEdit* Aciklama = nullptr;
    QPushButton* yenile = nullptr;
    QPushButton* BitBtn2 = nullptr;    // Sil (edit mode)
    QPushButton* BitBtn3 = nullptr;    // KAPAT
    QLabel* Label6 = nullptr;          // balance when opened (hidden)
    PrintBuffer* YEDEK1_TABLO = nullptr;   // the receipt's print buffer ("YEDEK_1"), this window's own

    QLineEdit* amountBox() const { return m_amount; }
    QLineEdit* discountBox() const { return m_discount; }
    QPushButton* saveButton() const { return m_save; }
    QCheckBox* editCheck() const { return m_editCheck; }
    QLabel* numberLabel() const { return m_number; }
    Dataset* finansView() const { return m_finans; }
    Report* receiptReport() const { return m_report; }

public slots:
    void saveClick();
    void yenileClick();
    void BitBtn2Click();
    void BitBtn3Click();

protected:
    TCashWindow(Kind kind, Session* session, TformAylikOdemeler3* finance, QWidget* opener);
    void build();
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void editModeSetup();

    Kind m_kind;
    Session* m_session;
    QPointer<TformAylikOdemeler3> m_finance;
    QPointer<TFormCariHesapEkstresi3> m_statement;
    QLineEdit* m_amount = nullptr;
    QLineEdit* m_discount = nullptr;
    QPushButton* m_save = nullptr;
    QCheckBox* m_editCheck = nullptr;
    QCheckBox* m_fromFinance = nullptr;
    QLabel* m_number = nullptr;
    Dataset* m_finans = nullptr;
    Report* m_report = nullptr;
    // the database's write count when the finance window last listed what is stored (-1: never)
    qint64 m_financeShownAt = -1;

private:
    void buildUi();
    void wireUi();
    bool amountKey(QLineEdit* box, QKeyEvent* e, bool enterMovesOn);
    bool readInputs(Money* amount, Money* discount);
    void postNew(Money amount, Money discount);
    void postEdit(Money amount);
    void printReceipt(const QString& documentNo, const QString& note);
    bool locateFinans(Dataset* finans);
    void afterPosting();                // the views show the stored rows after a posting
    void selectType(const QString& type);
    QString text(const char* collection, const char* payment) const;

    qint64 m_customerNo = -1;
    QString m_customerName;
    qint64 m_ledgerKey = -1;           // edit mode: the movement being edited
    qint64 m_finansKey = -1;           // edit mode: its Finans row, -1 when it can't be found
    Money m_storedDiscount;            // edit mode: the discount stored with the collection
};

class TFormTahsilat3 : public TCashWindow {
    Q_OBJECT
public:
    TFormTahsilat3(Session* session, TformAylikOdemeler3* finance, QWidget* opener = nullptr);
    QLineEdit* tahsilatMiktari = nullptr;
    QLabel* sLabelFX6 = nullptr;
    QLineEdit* Edit1 = nullptr;        // discount
    QPushButton* kaydet = nullptr;
    QLabel* Label11 = nullptr;         // FinansNo of the movement being edited (hidden)
    QCheckBox* duzenletahsilat = nullptr;
    QCheckBox* gizliaylikodeme = nullptr;
    Dataset* tableTahsilat = nullptr;
    Report* frxTAHSILAT = nullptr;
};

class TFormOdeme3 : public TCashWindow {
    Q_OBJECT
public:
    TFormOdeme3(Session* session, TformAylikOdemeler3* finance, QWidget* opener = nullptr);
    QLineEdit* odemeMiktari = nullptr;
    QPushButton* BitBtn1 = nullptr;    // Kaydet
    QLabel* Label9 = nullptr;          // FinansNo of the movement being edited (hidden)
    QCheckBox* duzenleodeme = nullptr;
    Dataset* tabelOdeme = nullptr;
    Report* frxODEME = nullptr;
};

extern QPointer<TFormTahsilat3> FormTahsilat3;
extern QPointer<TFormOdeme3> FormOdeme3;
