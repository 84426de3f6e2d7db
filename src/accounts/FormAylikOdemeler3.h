#pragma once
#include "data/Dataset.h"
#include "platform/ToolWindow.h"
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

class DataGrid;
class Session;

// One window of each kind at a time: set while a collection, payment or statement window exists.
extern bool tahsilatAcik;
extern bool odemeAcik;
extern bool ekstreAcik;

// The customer finance window: customers, their balance and movements, quick add and edit,
// blacklist, and the way into collections, payments and the account statement.
class TformAylikOdemeler3 : public ToolWindow {
    Q_OBJECT
public:
    void activated() override;
    TformAylikOdemeler3(Session* session, QWidget* opener);
    ~TformAylikOdemeler3() override;

    Session* session() const { return m_session; }
    // The selected customer's balance into lBorc.
    void showBalance();

    Dataset* dSetMusteriler = nullptr;
    Dataset* tableCariHareketleri = nullptr;
    Dataset* tableOdemeler = nullptr;

    QLabel* Label1 = nullptr;          // "Cari Adı :"
    QLineEdit* musteriAdi = nullptr;
    QLabel* Label2 = nullptr;          // "Cari Tel :"
    QLineEdit* Edit4 = nullptr;
    QPushButton* BitBtn10 = nullptr;   // Temizle
    DataGrid* DBGrid1 = nullptr;
    QLabel* Label3 = nullptr;          // balance heading
    QLabel* lBorc = nullptr;
    DataGrid* DBGrid2 = nullptr;
    QLabel* Label9 = nullptr;          // the note under the grid
    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* EditTCKimlik = nullptr; // the producer's TC kimlik number, optional
    QPushButton* Button1 = nullptr;    // Kaydet / Güncelle
    QPushButton* Button2 = nullptr;    // Yeni Cari
    QPushButton* Button8 = nullptr;    // Klavye
    QLabel* Label10 = nullptr;         // customer number being edited (hidden)
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn6 = nullptr;
    QPushButton* BitBtn7 = nullptr;
    QPushButton* BitBtn5 = nullptr;    // EXCEL
    QPushButton* BitBtn1 = nullptr;
    QPushButton* kapat = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* K1 = nullptr;
    QAction* K2 = nullptr;
    QAction* C1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* F1 = nullptr;

    // screen width used for scaling; tests may set it
    static int screenWidthOverride;

public slots:
    void dSetMusterilerAfterScroll();
    void musteriAdiChange();
    void Edit4Change();
    void BitBtn10Click();
    void BitBtn5Click();
    void Button2Click();
    void C1Click();
    void Button1Click();
    void BitBtn1Click();
    void K1Click();
    void K2Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn6Click();
    void DBGrid1DblClick();
    void BitBtn7Click();
    void F1Click();
    void Button8Click();
    void kapatClick();

protected:
    void FormClose() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    quint64 m_seenChanges = 0;          // the other desks' commits the lists were read after
    void buildUi();
    void wireUi();
    void runCommand(const QString& sql);
    void setBlacklist(bool on);
    void openStatement();
    bool hasCustomers();

    Session* m_session;
};

extern QPointer<TformAylikOdemeler3> formAylikOdemeler3;

// Creates the finance window for `opener` (the main window), keeps it in formAylikOdemeler3
// and shows it.
TformAylikOdemeler3* openFinanceWindow(Session* session, QWidget* opener);

// The money text of a stored balance: 1.234,50 (an empty balance reads 0).
QString balanceText(const Field& f);
