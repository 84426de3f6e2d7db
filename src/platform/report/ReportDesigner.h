#pragma once
#include "platform/report/ReportLayout.h"
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class Report;
class DesignCanvas;

// The visual designer of a report's layout: select an item with the mouse, move it by dragging
// or with the arrow keys, resize it by its handles or with Shift+arrows, and edit its text,
// font, frame, alignment, colours and number format in the panel. Edits go straight into the
// report's layout; the layout can be saved as a template file and a template opened.
// Shown modally by Report::DesignReport.
class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    explicit ReportDesigner(Report* report, QWidget* parent = nullptr);

    Report* report() const { return m_report; }
    ReportLayout& layout();

    // Selection: indexes into layout().bands and that band's items; -1 when none.
    int selectedBand() const { return m_band; }
    int selectedItemIndex() const { return m_item; }
    ReportItem* selectedItem();
    bool selectItem(const QString& name);
    void select(int band, int item);

    // Template files; both raise AppError when the file can't be written or read.
    void saveTemplate(const QString& path);
    bool openTemplate(const QString& path);   // false when the file is missing
    QString fileName() const { return m_fileName; }
    bool isModified() const { return m_modified; }

    // Keys of the page: arrows move (Ctrl: finely), Shift+arrows resize, Delete removes,
    // Enter or F2 edits the text. True when the key was used.
    bool pageKey(QKeyEvent* e);

    DesignCanvas* canvas = nullptr;
    // tool bar
    QToolButton* buttonOpen = nullptr;
    QToolButton* buttonSave = nullptr;
    QToolButton* buttonSaveAs = nullptr;
    QToolButton* buttonAddText = nullptr;
    QComboBox* comboField = nullptr;
    QToolButton* buttonDelete = nullptr;
    QToolButton* buttonPreview = nullptr;
    QToolButton* buttonZoomIn = nullptr;
    QToolButton* buttonZoomOut = nullptr;
    QToolButton* buttonClose = nullptr;
    // property panel
    QLabel* labelItem = nullptr;
    QPlainTextEdit* editText = nullptr;
    QDoubleSpinBox* spinX = nullptr;
    QDoubleSpinBox* spinY = nullptr;
    QDoubleSpinBox* spinW = nullptr;
    QDoubleSpinBox* spinH = nullptr;
    QFontComboBox* comboFont = nullptr;
    QDoubleSpinBox* spinFontSize = nullptr;
    QCheckBox* checkBold = nullptr;
    QCheckBox* checkItalic = nullptr;
    QCheckBox* checkFrame = nullptr;
    QComboBox* comboAlign = nullptr;
    QComboBox* comboVAlign = nullptr;
    QComboBox* comboFormat = nullptr;
    QToolButton* buttonTextColor = nullptr;
    QToolButton* buttonFill = nullptr;
    QCheckBox* checkFill = nullptr;
    QCheckBox* checkStretch = nullptr;
    QDoubleSpinBox* spinBandHeight = nullptr;

public slots:
    void moveSelected(double dx, double dy);
    void resizeSelected(double dw, double dh);
    void setSelectedRect(const QRectF& rect);
    void deleteSelected();
    void addTextItem(const QString& text = QString());
    void save();
    void saveAs();
    void open();
    void preview();

signals:
    void selectionChanged();
    void layoutEdited();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
    void loadPanel();
    void applyPanel();
    void edited();
    void chooseColor(bool fill);
    void fillFieldCombo();
    QString uniqueName(const QString& base) const;

    QPointer<Report> m_report;
    int m_band = -1;
    int m_item = -1;
    bool m_loading = false;
    bool m_modified = false;
    QString m_fileName;
    QScrollArea* m_scroll = nullptr;
    bool m_fitted = false;
};

// The page as the designer draws it: the bands one under the other, each under a caption
// strip, with its items; further copies of a page printed side by side are drawn faded.
class DesignCanvas : public QWidget {
    Q_OBJECT
public:
    DesignCanvas(ReportDesigner* designer, QWidget* parent);

    static constexpr double kCaption = 4.5;   // mm of the caption strip above each band
    static constexpr int kBorder = 20;        // px around the sheet

    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    void relayout();
    // Geometry, design millimetres: where a band's content starts, where an item is drawn.
    double bandTop(int band) const;
    QRectF itemRect(int band, int item) const;          // first copy
    QPointF toScreen(const QPointF& mm) const;          // widget pixels
    QPointF toMm(const QPointF& px) const;
    QRect itemScreenRect(int band, int item) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    enum Handle { None = -1, Move = 8 };   // 0..7: corners and edges clockwise from top-left
    QVector<int> bandOrder() const;
    int handleAt(const QPointF& px) const;
    double scale() const;                              // px per mm
    double sheetHeight() const;

    ReportDesigner* m_designer;
    double m_zoom = 1.5;
    int m_drag = None;
    QPointF m_pressMm;
    QRectF m_startRect;
};
