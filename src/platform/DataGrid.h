#pragma once
#include "platform/RowSource.h"
#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QTableView>
#include <functional>

// One column of a grid: which field, its title, how wide and how its values read.
struct GridColumn {
    enum class Format {
        Auto,      // text as is, numbers in their plain form (12,5), date-times as dd.MM.yyyy hh:mm:ss
                   // (a midnight value as the date alone)
        Money,     // 1.234,50
        Date,      // dd.MM.yyyy
        DateTime,  // dd.MM.yyyy hh:mm:ss
        YesNo,     // a flag: 1 reads "Evet", anything else "Hayır"
    };
    QString field;
    QString title;                        // empty: the field name
    double widthPercent = 0;              // of the grid's width; 0 keeps designWidth
    int designWidth = 100;                // pixels
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    Format format = Format::Auto;
    // A text the column always shows whole, however narrow the grid (it then scrolls sideways).
    // Empty: a money column fits kNumber, other columns follow their width alone.
    QString fits = QString();
    static inline const QString kNumber = QStringLiteral("-99.999.999,99");
    static inline const QString kName = QStringLiteral("MEHMET ALİ KARAKOÇOĞLU ŞÜKRÜOĞ");   // 30 letters
};

// Table model over a RowSource: the row count comes from the source, and every cell is asked
// from the source when the view paints it, so only visible rows are ever read.
class DataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataGridModel(QObject* parent = nullptr);
    void setSource(RowSource* source, const QList<GridColumn>& columns);
    RowSource* source() const { return m_source; }
    const QList<GridColumn>& columns() const { return m_columns; }
    QString displayText(int row, int column) const;
    static QString formatValue(const QVariant& value, GridColumn::Format format);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void reset();                         // the source's rows changed

    // Every read of the source that the event loop reaches (painting, selection, the source's
    // signals) goes through here: an error is shown once, when control is back in the event loop,
    // and until the next reset the grid reads nothing more (an empty cell, no current row) rather
    // than raise the same error again at every repaint. True when the read ran and ended normally.
    bool guardedRead(const std::function<void()>& read) const;
    bool readFailed() const { return m_failed; }

private:
    int countRows();

    QPointer<RowSource> m_source;
    QList<GridColumn> m_columns;
    mutable int m_rows = 0;
    mutable bool m_failed = false;
};

// The data-bound grid of every window: read-only, whole-row selection, one current row shared
// with its source both ways, titles RGB(81,168,255) in bold, rows striped by record number, the
// selected row RGB(81,168,255), optional grey rows (a hook decides), mouse wheel moving the
// current row.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    // Columns empty: every field of the source with its name as title.
    void setSource(RowSource* source, const QList<GridColumn>& columns = {});
    RowSource* source() const { return m_model->source(); }
    DataGridModel* gridModel() const { return m_model; }
    const QList<GridColumn>& columns() const { return m_model->columns(); }
    void setColumnWidthPercent(int column, double percent);

    QString displayText(int row, int column) const { return m_model->displayText(row, column); }

    // Rows for which the hook answers true are painted grey, also when selected.
    void setGreyRowHook(std::function<bool(int row)> hook);
    bool isGreyRow(int row) const;

    void setTitleFontPointSize(int points);
    void setCellFontPointSize(int points);

    // Background of a data row as the grid paints it.
    QColor rowBackground(int row) const;
    static QColor titleColor() { return QColor(81, 168, 255); }
    static QColor selectedColor() { return QColor(81, 168, 255); }
    static QColor greyColor() { return QColor(158, 158, 158); }
    static QColor oddRowColor();          // active caption gradient stand-in
    static QColor evenRowColor();         // inactive caption gradient stand-in

signals:
    void rowDoubleClicked(int row);
    void rightButtonReleased(const QPoint& globalPos);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColumnWidths();
    void selectSourceRow();
    void onSourceReset();
    void onSourceRowChanged(int row);
    void onSourceCurrentChanged(int row);
    void onViewCurrentChanged(const QModelIndex& current);
    void updateRowHeight();

    DataGridModel* m_model;
    std::function<bool(int)> m_greyRow;
    QMetaObject::Connection m_resetConn, m_rowConn, m_currentConn;
    bool m_syncing = false;
    int m_titlePoints = 0;   // the headings' letter size, 0: the grid's own
    bool m_titlesWhole = false;
public:
    // Every column at least as wide as its heading (the grid scrolls sideways before a heading
    // is cut).
    void setTitlesWhole(bool on) { m_titlesWhole = on; applyColumnWidths(); }
    // How wide a heading needs its column to be to show whole (its widest line, bold, padded).
    int titleWidth(int column) const;
};
