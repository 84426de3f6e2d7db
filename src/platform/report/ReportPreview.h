/*
 * Declares the preview dialog's interface. Its toolbar buttons and page label are public members,
 * while the report is held by QPointer, so a deleted report leaves m_report null instead of
 * dangling.
 */
#pragma once
#include <QDialog>
#include <QPointer>

class QLabel;
class QScrollArea;
class QToolButton;
class Report;
class PreviewPage;

// The print preview: one page at a time, zoom, paging, print, save as PDF. Shown modally by
// Report::ShowReport.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(Report* report, QWidget* parent = nullptr);

    // Zero-based; the label shows it plus one.
    int currentPage() const { return m_page; }
    int pageCount() const;
    double zoom() const { return m_zoom; }

    QToolButton* buttonPrint = nullptr;
    QToolButton* buttonPdf = nullptr;
    QToolButton* buttonFirst = nullptr;
    QToolButton* buttonPrior = nullptr;
    QToolButton* buttonNext = nullptr;
    QToolButton* buttonLast = nullptr;
    QToolButton* buttonZoomIn = nullptr;
    QToolButton* buttonZoomOut = nullptr;
    QToolButton* buttonFit = nullptr;
    QToolButton* buttonClose = nullptr;
    QLabel* labelPage = nullptr;

public slots:
    void showPage(int page);
    void firstPage() { showPage(0); }
    // These may pass an index past either end; showPage clamps it.
    void priorPage() { showPage(m_page - 1); }
    void nextPage() { showPage(m_page + 1); }
    void lastPage() { showPage(pageCount() - 1); }
    void setZoom(double zoom);
    // Zoom steps by a factor of 1.25, so In then Out returns to the same zoom unless a bound was
    // hit.
    void zoomIn() { setZoom(m_zoom * 1.25); }
    void zoomOut() { setZoom(m_zoom / 1.25); }
    void fitWidth();
    void printPages();
    void saveAsPdf();
    void saveAsPdfTo(const QString& path);   // raises AppError

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void refresh();
    QPointer<Report> m_report;
    QScrollArea* m_scroll = nullptr;
    PreviewPage* m_view = nullptr;
    int m_page = 0;
    double m_zoom = 1.0;
    // Set on the first show, so later shows keep the current zoom.
    bool m_fitted = false;
};
