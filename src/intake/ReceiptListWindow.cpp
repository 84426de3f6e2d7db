/*
 * Holds the shared base of the past and cancelled receipts windows: the `ReceiptList` helpers that
 * swap a dataset's query and filter and reopen it, a wait cursor tied to an object's lifetime, and
 * the window's control factories and layout builders. A derived window makes its controls with the
 * make* methods, joins them with searchRow, listColumn and placeWindow, then calls setListView
 * before its first showList. showList stores the base query and filter only after `run` returns.
 * eventFilter sends Enter in a search box to the handler the derived window's enterHandler
 * supplies.
 */
#include "intake/ReceiptListWindow.h"
#include "data/Dataset.h"
#include "platform/Clock.h"
#include "platform/DataGrid.h"
#include "platform/Guard.h"
#include "platform/Regional.h"
#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QScreen>

namespace ReceiptList {

// Qt keeps override cursors on a stack, so nested BusyPointer objects each take back only the
// cursor they pushed.
BusyPointer::BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyPointer::~BusyPointer() { QApplication::restoreOverrideCursor(); }

// For example "ali" becomes "%ali%" before it goes to quoted.
QString pattern(const QString& text) { return quoted(QStringLiteral("%") + text + QStringLiteral("%")); }

void run(Dataset* d, const QString& sql, const QString& filter)
{
    // The dataset is closed first so the new command text and filter are set on a closed view and
    // only take effect at open.
    d->close();
    d->setCommandText(sql);
    if (!filter.isEmpty()) {
        d->setFilter(filter);
        d->setFiltered(true);
    } else {
        // An empty filter turns filtering off outright, so a filter from an earlier run no longer
        // narrows the new query.
        d->setFiltered(false);
    }
    d->open();
}

} // namespace ReceiptList

ReceiptListWindow::ReceiptListWindow(Session* s, QWidget* opener) : ToolWindow(opener, true), session(s) {}

ReceiptListWindow::~ReceiptListWindow() = default;

void ReceiptListWindow::Button2Click() { close(); }

// The stored base and filter are assigned after run, so baseQuery and listFilter describe the list
// that was last opened.
void ReceiptListWindow::showList(const QString& base, const QString& filter)
{
    ReceiptList::run(m_list, base, filter);
    m_base = base;
    m_filter = filter;
}

// Only a Return or Enter press on an object with a handler is consumed; returning true keeps the
// key from the box, and every other event goes on to ToolWindow.
bool ReceiptListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (const auto handler = enterHandler(watched)) {
                Guard::run([&] { handler(key); });
                return true;
            }
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

void ReceiptListWindow::clearSearches()
{
    // The range runs from 30 days before today to today, e.g. 01.03 to 31.03.
    tarih1->setDate(Clock::today().addDays(-30));
    tarih2->setDate(Clock::today());
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
}

// Both ends set to today give a one-day range.
void ReceiptListWindow::datesToToday()
{
    tarih1->setDate(Clock::today());
    tarih2->setDate(Clock::today());
}

void ReceiptListWindow::upperCaseNameBox()
{
    const QString up = TurkceBuyukHarf(Edit2->text());
    if (up != Edit2->text()) Edit2->setText(up);   // re-enters once with text that no longer changes
    // The caret goes to the end so typing continues after the last letter.
    Edit2->setCursorPosition(Edit2->text().size());
}

// A copy of the window font at 17 pixels, shared by the search and date boxes.
QFont ReceiptListWindow::bigFont() const
{
    QFont big = font();
    big.setPixelSize(17);
    return big;
}

QLabel* ReceiptListWindow::makeTitle(const QString& text)
{
    auto* title = new QLabel(text, this);
    title->setObjectName(QStringLiteral("sLabelFX1"));
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
    return title;
}

QLabel* ReceiptListWindow::makeCaption(const QString& name, const QString& text)
{
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return l;
}

QLabel* ReceiptListWindow::makeEnterHint(const QString& name, const QString& text)
{
    QLabel* l = makeCaption(name, text);
    // The style sheet replaces the caption's, which is why bold is repeated beside the red colour.
    l->setStyleSheet(QStringLiteral("color: #c62828; font-weight: bold;"));
    return l;
}

QPushButton* ReceiptListWindow::makeButton(const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setMinimumHeight(48);
    b->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    return b;
}

QPushButton* ReceiptListWindow::makeCloseButton()
{
    QPushButton* b = makeButton(QStringLiteral("Button2"), QStringLiteral("KAPAT"));
    // This replaces makeButton's style sheet, so the bold weight and 14 px size are written again
    // with the red background.
    b->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px; background: #d32f2f; color: white;"));
    connect(b, &QPushButton::clicked, this, guarded(this, &ReceiptListWindow::Button2Click));
    return b;
}

QLineEdit* ReceiptListWindow::makeSearchBox(const QString& name)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setMinimumHeight(38);
    e->setFont(bigFont());
    // Installing the window as event filter is what lets eventFilter see Enter here; a box made
    // some other way gets no Enter handling.
    e->installEventFilter(this);
    return e;
}

QDateEdit* ReceiptListWindow::makeDateBox(const QString& name)
{
    auto* d = new QDateEdit(this);
    d->setObjectName(name);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setCalendarPopup(true);
    d->setMinimumHeight(36);
    d->setFont(bigFont());
    return d;
}

DataGrid* ReceiptListWindow::makeGrid()
{
    auto* grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setTitlesWhole(true);   // no heading cut to a few letters
    return grid;
}

// The three search columns share the spare width in the ratio 2:4:3, e.g. 900 pixels split into
// about 200, 400 and 300.
QHBoxLayout* ReceiptListWindow::searchRow(QLabel* title, QGridLayout* searches)
{
    searches->setColumnStretch(0, 2);
    searches->setColumnStretch(1, 4);
    searches->setColumnStretch(2, 3);
    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addSpacing(16);
    top->addLayout(searches, 1);
    return top;
}

QVBoxLayout* ReceiptListWindow::listColumn(QLabel* caption)
{
    auto* listBox = new QVBoxLayout;
    listBox->addWidget(caption);
    // DBGrid1 must already exist; stretch 1 gives it all the spare height under the caption.
    listBox->addWidget(DBGrid1, 1);
    return listBox;
}

void ReceiptListWindow::placeWindow(QLayout* top, QLayout* middle, QSize largest)
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(14, 12, 14, 12);
    lay->addLayout(top);
    lay->addLayout(middle, 1);
    // Without a primary screen the size falls back to 1280 by 1024. With largest 1400 by 900 and
    // 1366 by 728 available, the window becomes min(1400, 1346) by min(900, 688), that is 1346 by
    // 688.
    QScreen* s = QGuiApplication::primaryScreen();
    const QSize avail = s ? s->availableGeometry().size() : QSize(1280, 1024);
    resize(std::min(largest.width(), avail.width() - 20), std::min(largest.height(), avail.height() - 40));
    centre();
}
