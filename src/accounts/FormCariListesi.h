#pragma once
#include "data/Dataset.h"
#include "platform/ToolWindow.h"
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

class DataGrid;
class IntakePanel;
class Session;

// A label that acts as a button (touch targets of the list windows).
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();
protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// The customer pick list of the intake.
class TFormCARI_LISTESI : public ToolWindow {
    Q_OBJECT
public:
    TFormCARI_LISTESI(Session* session, IntakePanel* intake, QWidget* opener);
    ~TFormCARI_LISTESI() override;

    Dataset* dsetMusteriler = nullptr;
    QLabel* sLabelFX1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* Edit2 = nullptr;
    DataGrid* DBGrid1 = nullptr;
    QFrame* sPanel3 = nullptr;
    ClickLabel* Label3 = nullptr;
    QFrame* sPanel6 = nullptr;
    ClickLabel* Label15 = nullptr;
    QFrame* sPanel2 = nullptr;
    ClickLabel* Label10 = nullptr;
    QFrame* sBitBtn4 = nullptr;
    ClickLabel* Label1 = nullptr;
    QLabel* Label7 = nullptr;

    // screen width used for the title font; tests may set it
    static int screenWidthOverride;

public slots:
    void Edit1Change();
    void Edit1KeyDown(int key);
    void Edit2Change();
    void Edit2KeyDown(int key);
    void Label15Click();   // TEMİZLE
    void Label3Click();    // KLAVYE
    void Label1Click();    // KAPAT
    void Label10Click();   // SEÇ
    void DBGrid1DblClick();

protected:
    void showEvent(QShowEvent* e) override;
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void wireUi();
    void runCommand(const QString& sql);
    void searchByName(const QString& text, const QString& likePrefix);
    void pick();
    QPointer<IntakePanel> m_intake;   // the panel the picked customer is written into
};

extern QPointer<TFormCARI_LISTESI> FormCARI_LISTESI;

// Creates the list for `opener` (the main window), writing picks into `intake`, stores it in
// FormCARI_LISTESI and shows it.
TFormCARI_LISTESI* openCustomerList(Session* session, IntakePanel* intake, QWidget* opener);
