#pragma once
// What the past and the cancelled receipts windows share: the search boxes over a list of
// receipts, a date range, the clear and close buttons, and the state of the list.
#include "platform/ToolWindow.h"
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <functional>

class Dataset;
class DataGrid;
class QGridLayout;
class QHBoxLayout;
class QLayout;
class QVBoxLayout;
class Session;

namespace ReceiptList {

// The hourglass for the length of a search or a totals run, however it ends.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// The search text with % on both sides, quoted.
QString pattern(const QString& text);

// The view over a new base query, narrowed by `filter` (empty: no filter), opened.
void run(Dataset* d, const QString& sql, const QString& filter);

} // namespace ReceiptList

class ReceiptListWindow : public ToolWindow {
    Q_OBJECT
public:
    Session* session;

    // Each window captions these in its own words (see its header).
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QDateEdit* tarih1 = nullptr;
    QDateEdit* tarih2 = nullptr;
    QPushButton* Button1 = nullptr;     // "Tarih Filtrele"
    QPushButton* Button4 = nullptr;     // "Temizle"
    DataGrid* DBGrid1 = nullptr;
    QPushButton* Button2 = nullptr;     // "KAPAT"

    // The list's state: one base query and at most one filter (empty: none).
    QString baseQuery() const { return m_base; }
    QString listFilter() const { return m_filter; }

public slots:
    void Button2Click();

protected:
    ReceiptListWindow(Session* session, QWidget* opener);
    ~ReceiptListWindow() override;

    // The view the grid shows; set before the first showList.
    void setListView(Dataset* list) { m_list = list; }
    // The list over a new base query and filter; the state changes once the list is open.
    void showList(const QString& base, const QString& filter);

    // The handler of Enter in a search box, or none (Enter then goes on as usual).
    virtual std::function<void(int)> enterHandler(QObject* box) { Q_UNUSED(box); return {}; }
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Emptying the boxes inside a reset would come back into it through their change
    // handlers: a reset runs once, and change handlers ask resetting() first.
    template <class Reset>
    void resetOnce(Reset&& reset)
    {
        if (m_resetting) return;
        m_resetting = true;
        struct Done { bool& f; ~Done() { f = false; } } done{m_resetting};
        reset();
    }
    bool resetting() const { return m_resetting; }
    // Dates: the last 30 days; search boxes empty.
    void clearSearches();
    void datesToToday();
    // The name box in capitals by the Turkish rule, the cursor at its end.
    void upperCaseNameBox();

    // Controls as both windows draw them.
    QFont bigFont() const;
    QLabel* makeTitle(const QString& text);
    QLabel* makeCaption(const QString& name, const QString& text);
    QLabel* makeEnterHint(const QString& name, const QString& text);
    QPushButton* makeButton(const QString& name, const QString& text);
    QPushButton* makeCloseButton();
    QLineEdit* makeSearchBox(const QString& name);
    QDateEdit* makeDateBox(const QString& name);
    DataGrid* makeGrid();

    // The title beside the search boxes, which take the rest of the width.
    QHBoxLayout* searchRow(QLabel* title, QGridLayout* searches);
    // The list's caption above the grid.
    QVBoxLayout* listColumn(QLabel* caption);
    // The search row above, the list and its side panel below; sized to the screen up to
    // `largest` and centred.
    void placeWindow(QLayout* top, QLayout* middle, QSize largest);

private:
    Dataset* m_list = nullptr;
    QString m_base;
    QString m_filter;
    bool m_resetting = false;
};
