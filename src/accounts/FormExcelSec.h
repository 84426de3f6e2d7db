#pragma once
#include "platform/ToolWindow.h"
#include <QPointer>

class QPushButton;
class Session;

// The finance window's "EXCEL" choice: export every customer, open the import, close.
class TFormExcelSec : public ToolWindow {
    Q_OBJECT
public:
    TFormExcelSec(Session* session, QWidget* opener);
    ~TFormExcelSec() override;

    QPushButton* sButton1 = nullptr;   // export
    QPushButton* sButton2 = nullptr;   // import
    QPushButton* sButton3 = nullptr;   // KAPAT

public slots:
    void sButton1Click();
    void sButton2Click();
    void sButton3Click();

signals:
    // An import stored customers: the finance window reopens its customer list.
    void customersImported();

private:
    Session* m_session;
};

extern QPointer<TFormExcelSec> FormExcelSec;

// Opens the choice window over `opener` (the finance window), which it disables while open.
TFormExcelSec* openExcelChoiceWindow(Session* session, QWidget* opener);

// Writes every customer of the session's customer view (whatever filter it has) into a new
// workbook: title, headings, one row per customer, the total line under the last one. Returns
// the saved file, or an empty text (after the operator's message) when there are no customers.
QString exportCustomersWorkbook(Session* session, const QString& path);
