/*
 * Shows a RowSource in a table view through a model that reads and formats values on demand, and
 * keeps the view's current row and the source's current row in step in both directions. The model
 * fixes its row count at each reset, and after one guarded read fails it reads nothing more until
 * the next reset or setSource. m_syncing keeps the two sync directions from echoing each other. A
 * delegate paints every cell in the grid's own row colours, and column widths are shared out from
 * percentages or design widths without going below what each column must show whole.
 */
#include "platform/DataGrid.h"
#include "platform/Money.h"
#include "platform/Guard.h"
#include "platform/Regional.h"
#include <QApplication>
#include <QFontMetrics>
#include <QGestureEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTapAndHoldGesture>
#include <QWheelEvent>

// ---------------------------------------------------------------- model

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Without given columns, every source field becomes a column, in field order, with default
// settings. The failed flag is cleared before counting, so a new source gets a fresh try.
void DataGridModel::setSource(RowSource* source, const QList<GridColumn>& columns)
{
    beginResetModel();
    m_source = source;
    m_columns = columns;
    if (m_columns.isEmpty() && source) {
        for (const QString& f : source->fieldNames()) {
            GridColumn c;
            c.field = f;
            m_columns << c;
        }
    }
    m_failed = false;
    m_rows = countRows();
    endResetModel();
}

void DataGridModel::reset()
{
    beginResetModel();
    m_failed = false;
    m_rows = countRows();
    endResetModel();   // also when the count failed: a reset begun is always ended
}

int DataGridModel::countRows()
{
    int n = 0;
    // A failed count leaves 0 rows, and a negative count from the source becomes 0.
    if (m_source) guardedRead([&] { n = qMax(0, m_source->rowCount()); });
    return n;
}

// Once a read has failed, every later read returns false without calling the source until a reset
// clears m_failed, so a broken source is not asked again for every cell.
bool DataGridModel::guardedRead(const std::function<void()>& read) const
{
    if (m_failed) return false;
    if (Guard::runDeferred(read)) return true;
    m_failed = true;
    return false;
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    // The count is fixed at each reset so the view's idea of the rows never disagrees with ours.
    return parent.isValid() ? 0 : m_rows;
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString DataGridModel::formatValue(const QVariant& value, GridColumn::Format format)
{
    // YesNo is decided before the null check, so a null or empty flag reads as not set; only the
    // text 1, after trimming, counts as yes.
    if (format == GridColumn::Format::YesNo)   // an empty flag is not set
        return value.toString().trimmed() == QLatin1String("1") ? QStringLiteral("Evet") : QStringLiteral("Hayır");
    if (!value.isValid() || value.isNull())
        return QString();
    const int type = value.metaType().id();
    const bool isMoney = type == qMetaTypeId<Money>();
    switch (format) {
    case GridColumn::Format::Money: {
        // Money values and parsable strings print as money text, and an unparsable string shows as
        // it is. Dates and values that cannot become a double fall through to the Auto formatting
        // below.
        if (isMoney) return value.value<Money>().text();
        if (type == QMetaType::QString) {
            Money m;
            return Money::tryParse(value.toString(), &m) ? m.text() : value.toString();
        }
        if (!value.canConvert<double>() || type == QMetaType::QDateTime || type == QMetaType::QDate) break;
        // integers exactly; a double is a number that is not money
        QVariant sum = RowSource::emptySum();
        RowSource::addToSum(sum, value);
        if (sum.typeId() == qMetaTypeId<Money>()) return sum.value<Money>().text();
        return Regional::grouped(sum.toDouble(), 2);
    }
    case GridColumn::Format::Date:
        // A Date column takes the date part; a value of any type other than QDate goes through
        // toDateTime.
        return Regional::dateText(type == QMetaType::QDate ? value.toDate() : value.toDateTime().date());
    case GridColumn::Format::DateTime:
        return Regional::dateTimeText(value.toDateTime());
    case GridColumn::Format::Auto:
    case GridColumn::Format::YesNo:
        break;
    }
    // In Auto, Money uses its plainText, booleans print True or False, and every type not listed
    // uses toString.
    if (isMoney) return value.value<Money>().plainText();
    switch (type) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // a value without a time of day reads as the date alone
        return dt.time() == QTime(0, 0) ? Regional::dateText(dt.date()) : Regional::dateTimeText(dt);
    }
    case QMetaType::QDate:
        return Regional::dateText(value.toDate());
    case QMetaType::Double:
    case QMetaType::Float:
        return Regional::plain(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

QString DataGridModel::displayText(int row, int column) const
{
    // Cells outside the counted rows or the columns, cells with no source, and cells whose read
    // fails are all blank.
    if (!m_source || column < 0 || column >= m_columns.size() || row < 0 || row >= m_rows)
        return QString();
    const GridColumn& c = m_columns[column];
    QVariant value;
    if (!guardedRead([&] { value = m_source->valueAt(row, c.field); })) return QString();
    return formatValue(value, c.format);
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole)
        return displayText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[index.column()].alignment);
    return QVariant();
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QVariant();
    const GridColumn& c = m_columns[section];
    if (role == Qt::DisplayRole)
        return c.title.isEmpty() ? c.field : c.title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c.titleAlignment);
    return QVariant();
}

// ---------------------------------------------------------------- painting

namespace {

// Paints the whole cell itself so that the row colours hold under any application style sheet.
class DataGridDelegate : public QStyledItemDelegate {
public:
    explicit DataGridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // Fills the cell with rowBackground, so the grey, current and striped rows come from the grid
    // rather than the style or the selection palette. Text is always black, padded 5 px on each
    // side, and elided on a single line.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        p->fillRect(option.rect, m_grid->rowBackground(index.row()));
        QFont f = option.font;
        p->setFont(f);
        p->setPen(QColor(Qt::black));
        const QRect r = option.rect.adjusted(5, 0, -5, 0);
        const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                           Qt::ElideRight, r.width());
        p->drawText(r, int(align | Qt::TextSingleLine), text);
        p->restore();
    }

private:
    DataGrid* m_grid;
};

} // namespace

// ---------------------------------------------------------------- grid

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_model(new DataGridModel(this))
{
    // Single-row selection, no editing, no vertical header and a header that ignores clicks; row
    // height follows the cell font through updateRowHeight.
    setModel(m_model);
    setItemDelegate(new DataGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setAlternatingRowColors(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    // Size 0 leaves out the header's font-size rule but still builds the header colours.
    setTitleFontPointSize(0);
    updateRowHeight();
    // A current row chosen in the view is pushed to the source by onViewCurrentChanged.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { onViewCurrentChanged(current); });
    // a long press (touch screens) opens the same menu as the right mouse button
    viewport()->grabGesture(Qt::TapAndHoldGesture);
    viewport()->installEventFilter(this);
}

QColor DataGrid::oddRowColor() { return QColor(185, 209, 234); }
QColor DataGrid::evenRowColor() { return QColor(215, 228, 242); }

void DataGrid::setSource(RowSource* source, const QList<GridColumn>& columns)
{
    // The old source's connections are dropped first, so a replaced source can no longer reset or
    // move this grid.
    disconnect(m_resetConn);
    disconnect(m_rowConn);
    disconnect(m_currentConn);
    m_model->setSource(source, columns);
    if (source) {
        m_resetConn = connect(source, &RowSource::rowsReset, this, [this] { onSourceReset(); });
        m_rowConn = connect(source, &RowSource::rowChanged, this, [this](int row) { onSourceRowChanged(row); });
        // the row number in the signal may be unknown (-1 after a locate): ask the source
        m_currentConn = connect(source, &RowSource::currentRowChanged, this,
                                [this](int) { selectSourceRow(); });
    }
    applyColumnWidths();
    // The view starts on the source's current row.
    selectSourceRow();
}

void DataGrid::setColumnWidthPercent(int column, double percent)
{
    if (column < 0 || column >= m_model->columns().size())
        return;
    // Changing one width rebuilds the model with the same source, which resets it. The source's
    // current row is read before the rebuild and selected again after, because the reset loses the
    // view's current index.
    auto cols = m_model->columns();
    cols[column].widthPercent = percent;
    // same source, same rows: only the column description changes
    RowSource* src = source();
    int current = -1;
    if (src) m_model->guardedRead([&] { current = src->currentRow(); });
    m_model->setSource(src, cols);
    applyColumnWidths();
    if (current >= 0)
        onSourceCurrentChanged(current);
}

void DataGrid::setGreyRowHook(std::function<bool(int)> hook)
{
    m_greyRow = std::move(hook);
    viewport()->update();
}

bool DataGrid::isGreyRow(int row) const
{
    // the hook reads the row's values while the row is painted
    bool grey = false;
    // A hook whose read fails counts as not grey.
    if (m_greyRow) m_model->guardedRead([&] { grey = m_greyRow(row); });
    return grey;
}

void DataGrid::setTitleFontPointSize(int points)
{
    m_titlePoints = points;
    // Header text uses the even-row colour on the title colour, with dividing borders in a darker
    // shade of the title colour.
    const QString size = points > 0 ? QStringLiteral("font-size: %1pt;").arg(points) : QString();
    const QColor bg = titleColor();
    const QColor fg = evenRowColor();
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; color: %2; font-weight: bold; %3"
                       " padding: 5px 4px; border: none; border-right: 1px solid %4;"
                       " border-bottom: 1px solid %4; }")
            .arg(bg.name(), fg.name(), size, bg.darker(125).name()));
}

void DataGrid::setCellFontPointSize(int points)
{
    // A zero or negative size keeps the current font size, but row height and column widths are
    // still recomputed.
    QFont f = font();
    if (points > 0)
        f.setPointSize(points);
    setFont(f);
    updateRowHeight();
    applyColumnWidths();   // what a column must fit grows with the font
}

void DataGrid::updateRowHeight()
{
    // generous rows: fingers, not mouse pointers
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 14);
}

QColor DataGrid::rowBackground(int row) const
{
    // Grey wins over the current row, which wins over the stripes. Example: row 0 is record 1 and
    // gets the odd colour; row 1 gets the even one.
    if (isGreyRow(row))
        return greyColor();
    if (currentIndex().isValid() && currentIndex().row() == row)
        return selectedColor();
    // striped by record number (1-based): odd records one colour, even the other
    return ((row + 1) % 2 == 1) ? oddRowColor() : evenRowColor();
}

void DataGrid::applyColumnWidths()
{
    const auto& cols = m_model->columns();
    QVector<int> want(cols.size()), least(cols.size());
    int total = 0, slack = 0;
    for (int i = 0; i < cols.size(); ++i) {
        // Each column wants its percentage of the grid's width or, without one, its design width.
        // It never goes below its least: its fits text plus 16 px and, when headings are kept
        // whole, its heading. A Money column with no fits text uses GridColumn::kNumber.
        int w = cols[i].widthPercent > 0 ? qRound(width() * cols[i].widthPercent / 100.0)
                                         : cols[i].designWidth;
        QString fits = !cols[i].fits.isEmpty() ? cols[i].fits
                       : cols[i].format == GridColumn::Format::Money ? GridColumn::kNumber : QString();
        // a grid that keeps its headings whole keeps its dates whole too
        if (fits.isEmpty() && m_titlesWhole && cols[i].format == GridColumn::Format::DateTime) fits = QStringLiteral("30.12.2026 23:59:59");
        if (fits.isEmpty() && m_titlesWhole && cols[i].format == GridColumn::Format::Date) fits = QStringLiteral("30.12.2026");
        // what the column must show whole: its figures and its heading
        int m = m_titlesWhole ? titleWidth(i) : 0;
        if (!fits.isEmpty()) m = std::max(m, QFontMetrics(font()).horizontalAdvance(fits) + 16);   // cell padding
        least[i] = m;
        want[i] = std::max(w, m);
        total += want[i];
        slack += want[i] - m;
    }
    // more than the grid holds: the columns wider than they must be give up room first, so that
    // every column stays in sight while it can; only then does the grid scroll sideways
    const int room = viewport()->width() > 0 ? viewport()->width() : width();
    const int over = total - room;
    if (over > 0 && slack > 0) {
        // Example: wants of 300 and 200, each with a least of 100, in a room of 400: over is 100,
        // slack 300, keep 2/3, so the widths are 233 and 166. When over is at least slack, keep is
        // 0, every column sits at its least, and the grid scrolls.
        const double keep = std::max(0.0, 1.0 - double(over) / slack);
        for (int i = 0; i < cols.size(); ++i) want[i] = least[i] + int((want[i] - least[i]) * keep);
    }
    for (int i = 0; i < cols.size(); ++i) setColumnWidth(i, want[i]);
}

int DataGrid::titleWidth(int column) const
{
    // Measures the widest line of a multi-line heading in the header font, made bold and sized as
    // setTitleFontPointSize sets it.
    QFont f = horizontalHeader()->font();
    f.setBold(true);
    if (m_titlePoints > 0) f.setPointSize(m_titlePoints);
    const QFontMetrics fm(f);
    int widest = 0;
    for (const QString& line : m_model->headerData(column, Qt::Horizontal).toString().split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest + 16;   // the heading's padding and its dividing line
}

void DataGrid::selectSourceRow()
{
    int row = -1;
    // With no source, or a failed read, the row stays -1 and the selection is cleared.
    if (RowSource* src = source()) m_model->guardedRead([&] { row = src->currentRow(); });
    onSourceCurrentChanged(row);
}

void DataGrid::onSourceReset()
{
    // m_syncing is held during the reset so the selection changes it causes are not pushed to the
    // source as a move; afterwards the source's row is selected again.
    m_syncing = true;
    m_model->reset();
    m_syncing = false;
    selectSourceRow();
}

void DataGrid::onSourceRowChanged(int row)
{
    RowSource* src = source();
    if (!src)
        return;
    int count = 0;
    if (!m_model->guardedRead([&] { count = src->rowCount(); }))
        return;
    // A changed count means rows came or went, so the grid does a full reset. Otherwise only that
    // row's cells are repainted. A failed count does nothing.
    if (count != m_model->rowCount()) {
        onSourceReset();
        return;
    }
    if (row >= 0 && row < m_model->rowCount())
        emit m_model->dataChanged(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
}

void DataGrid::onSourceCurrentChanged(int row)
{
    if (m_syncing)
        return;
    // The count is read again only when the wanted row lies past the model's rows.
    if (row >= m_model->rowCount() && source()) {
        int count = m_model->rowCount();
        m_model->guardedRead([&] { count = source()->rowCount(); });
        if (count != m_model->rowCount()) {
            onSourceReset();   // a row appended through the source
            return;
        }
    }
    m_syncing = true;
    // An out-of-range row, or a model with no columns, clears the current index and selection;
    // otherwise the current column is kept and the row is scrolled into view.
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
    } else {
        const int col = qMax(0, currentIndex().column());
        const QModelIndex idx = m_model->index(row, col);
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    }
    m_syncing = false;
    viewport()->update();
}

void DataGrid::onViewCurrentChanged(const QModelIndex& current)
{
    if (m_syncing || !source() || !current.isValid())
        return;
    m_syncing = true;
    // the source may refuse (a row being edited): the error is shown and the grid goes back
    const bool moved = Guard::run([&] { source()->setCurrentRow(current.row()); });
    m_syncing = false;
    if (!moved)
        QMetaObject::invokeMethod(this, [this] { selectSourceRow(); }, Qt::QueuedConnection);
}

void DataGrid::paintEvent(QPaintEvent* e)
{
    // the rows about to be painted are read in one go, not one query per cell or row
    if (RowSource* src = source(); src && m_model->rowCount() > 0) {
        const int first = rowAt(0);
        if (first >= 0) {
            // A viewport that ends below the last row gives -1 here, so the prefetch runs to the
            // last row.
            int last = rowAt(viewport()->height() - 1);
            if (last < 0)
                last = m_model->rowCount() - 1;
            try {
                src->prefetch(first, last - first + 1);
            } catch (...) {
                // the cells read their rows one by one: their reads report what failed
            }
        }
    }
    QTableView::paintEvent(e);
}

void DataGrid::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    applyColumnWidths();
}

void DataGrid::wheelEvent(QWheelEvent* e)
{
    // The event is always accepted so the view never scrolls by itself. The wheel moves the
    // source's current row by the system's scroll-lines setting, clamped to the rows. Example:
    // current row 10, three lines, wheel away from the user gives row 7. After a failed read the
    // wheel does nothing.
    e->accept();
    const int delta = e->angleDelta().y();
    RowSource* src = source();
    if (delta == 0 || !src || m_model->readFailed())
        return;
    Guard::run([&] {
        const int count = src->rowCount();
        if (count <= 0)
            return;
        const int n = QApplication::wheelScrollLines();
        const int cur = src->currentRow();
        // away from the user goes back towards the first row
        src->setCurrentRow(qBound(0, delta > 0 ? cur - n : cur + n, count - 1));
    });
    selectSourceRow();
}

void DataGrid::mouseReleaseEvent(QMouseEvent* e)
{
    QTableView::mouseReleaseEvent(e);
    // The right-button release is reported with its global position, for the caller's menu.
    if (e->button() == Qt::RightButton)
        emit rightButtonReleased(e->globalPosition().toPoint());
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableView::mouseDoubleClickEvent(e);
    const QModelIndex idx = indexAt(e->position().toPoint());
    // Only a left double click on a row emits, with that row's number.
    if (e->button() == Qt::LeftButton && idx.isValid())
        emit rowDoubleClicked(idx.row());
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    // A finished long press makes the row under the finger current and emits the same signal as a
    // right-button release, with the gesture's global position. The filter returns true for every
    // tap-and-hold gesture event, so the view itself never receives it.
    if (watched == viewport() && event->type() == QEvent::Gesture) {
        auto* ge = static_cast<QGestureEvent*>(event);
        if (auto* g = static_cast<QTapAndHoldGesture*>(ge->gesture(Qt::TapAndHoldGesture))) {
            ge->accept(g);
            if (g->state() == Qt::GestureFinished) {
                const QPoint local = viewport()->mapFromGlobal(g->position().toPoint());
                const QModelIndex idx = indexAt(local);
                if (idx.isValid())
                    setCurrentIndex(idx);
                emit rightButtonReleased(g->position().toPoint());
            }
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}
