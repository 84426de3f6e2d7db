/*
 * Provides the modal print-preview dialog for a Report: a toolbar of paging, zoom, print and PDF
 * buttons above a scroll area that holds one PreviewPage. Each page or zoom change ends in
 * refresh, which rewrites the page label, enables the buttons that suit the current position and
 * hands the prepared report, page and zoom to PreviewPage. PreviewPage sizes itself from the
 * page's millimetre size and the zoom. It renders the page through ReportPainter on its first
 * paint and keeps that image until the next setPage. The print and PDF slots catch AppError and
 * show it as a message.
 */
#include "platform/report/ReportPreview.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPainter.h"
#include <QDir>
#include "platform/FileDialogs.h"
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The page on screen: rendered once per page and zoom, at the screen's pixel density.
class PreviewPage : public QWidget {
public:
    explicit PreviewPage(QWidget* parent) : QWidget(parent) { setObjectName("previewPage"); }

    // Only a pointer is stored, so the prepared report must stay alive while shown. Dropping the
    // image forces a new render. The widget's size is the page at screen DPI times zoom plus a 16
    // px border per side: a 210 mm page at 96 dpi and zoom 1 is 794 px, or 826 px with borders.
    void setPage(const PreparedReport* report, int page, double zoom) {
        m_report = report;
        m_page = page;
        m_zoom = zoom;
        m_image = QImage();
        const double k = logicalDpiX() / 25.4 * zoom;
        const QSize size(qRound(report->pageWidth * k), qRound(report->pageHeight * k));
        setFixedSize(size + QSize(2 * kBorder, 2 * kBorder));
        update();
    }
    // Renders at logical DPI x zoom x device pixel ratio, for one image pixel per physical pixel.
    // Tagging the image with the ratio makes drawImage treat it at its logical size. At 96 dpi,
    // zoom 1 on a 2x display, this renders at 192 dpi.
    const QImage& image() {
        if (m_image.isNull() && m_report) {
            const double ratio = devicePixelRatioF();
            m_image = ReportPainter::renderPage(*m_report, m_page, logicalDpiX() * m_zoom * ratio);
            m_image.setDevicePixelRatio(ratio);
        }
        return m_image;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        // Without a report or pages, only the grey background is shown.
        if (!m_report || m_report->pages.isEmpty()) return;
        const QImage& img = image();
        const QRect page(kBorder, kBorder, width() - 2 * kBorder, height() - 2 * kBorder);
        // The dark rectangle offset 4 px down and right is the page's drop shadow.
        p.fillRect(page.translated(4, 4), QColor(60, 60, 60));
        p.drawImage(page, img);
    }

private:
    static constexpr int kBorder = 16;
    const PreparedReport* m_report = nullptr;
    int m_page = 0;
    double m_zoom = 1;
    QImage m_image;
};

namespace {
// Builds a text-only tool button with a finger-sized minimum of 44x40 px and an 11 pt font. A
// non-empty key becomes its shortcut.
QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text, const QKeySequence& key = {}) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumHeight(40);
    b->setMinimumWidth(44);
    QFont f = b->font();
    f.setPointSize(11);
    b->setFont(f);
    if (!key.isEmpty()) b->setShortcut(key);
    return b;
}
}

ReportPreview::ReportPreview(Report* report, QWidget* parent)
    : QDialog(parent), m_report(report) {
    setObjectName("ReportPreview");
    setWindowTitle(QStringLiteral("Önizleme"));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowTitleHint);
    setModal(true);

    auto* bar = new QWidget(this);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 4, 4, 4);
    buttonPrint = toolButton(bar, "buttonPrint", QStringLiteral("Yazdır"), QKeySequence::Print);
    buttonPdf = toolButton(bar, "buttonPdf", QStringLiteral("PDF Kaydet"), QKeySequence::Save);
    buttonFirst = toolButton(bar, "buttonFirst", QStringLiteral("|◀"));
    buttonPrior = toolButton(bar, "buttonPrior", QStringLiteral("◀"));
    labelPage = new QLabel(bar);
    labelPage->setObjectName("labelPage");
    labelPage->setMinimumWidth(120);
    labelPage->setAlignment(Qt::AlignCenter);
    QFont lf = labelPage->font();
    lf.setPointSize(11);
    labelPage->setFont(lf);
    buttonNext = toolButton(bar, "buttonNext", QStringLiteral("▶"));
    buttonLast = toolButton(bar, "buttonLast", QStringLiteral("▶|"));
    buttonZoomOut = toolButton(bar, "buttonZoomOut", QStringLiteral("−"), QKeySequence::ZoomOut);
    buttonZoomIn = toolButton(bar, "buttonZoomIn", QStringLiteral("+"), QKeySequence::ZoomIn);
    buttonFit = toolButton(bar, "buttonFit", QStringLiteral("Sayfa Genişliği"));
    buttonClose = toolButton(bar, "buttonClose", QStringLiteral("Kapat"));
    // The close button is added after the stretch, so it sits alone at the right end of the bar.
    for (QWidget* w : std::initializer_list<QWidget*>{buttonPrint, buttonPdf, buttonFirst, buttonPrior, labelPage,
                                                      buttonNext, buttonLast, buttonZoomOut, buttonZoomIn, buttonFit})
        h->addWidget(w);
    h->addStretch();
    h->addWidget(buttonClose);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName("previewScroll");
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PreviewPage(m_scroll);
    m_scroll->setWidget(m_view);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(bar);
    v->addWidget(m_scroll, 1);

    connect(buttonPrint, &QToolButton::clicked, this, &ReportPreview::printPages);
    connect(buttonPdf, &QToolButton::clicked, this, &ReportPreview::saveAsPdf);
    connect(buttonFirst, &QToolButton::clicked, this, &ReportPreview::firstPage);
    connect(buttonPrior, &QToolButton::clicked, this, &ReportPreview::priorPage);
    connect(buttonNext, &QToolButton::clicked, this, &ReportPreview::nextPage);
    connect(buttonLast, &QToolButton::clicked, this, &ReportPreview::lastPage);
    connect(buttonZoomIn, &QToolButton::clicked, this, &ReportPreview::zoomIn);
    connect(buttonZoomOut, &QToolButton::clicked, this, &ReportPreview::zoomOut);
    connect(buttonFit, &QToolButton::clicked, this, &ReportPreview::fitWidth);
    connect(buttonClose, &QToolButton::clicked, this, &QDialog::accept);

    // Takes 80% by 85% of the primary screen's available area and centres on it. Without a screen
    // it falls back to 1000x800.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        resize(int(g.width() * 0.8), int(g.height() * 0.85));
        move(g.center() - rect().center());
    } else {
        resize(1000, 800);
    }
    // Fills the label and buttons before the first show. Fitting to width waits for showEvent,
    // when sizes are real.
    refresh();
}

int ReportPreview::pageCount() const {
    // m_report is a QPointer, so a deleted report reads as null and counts as no pages.
    return m_report ? m_report->prepared().pageCount() : 0;
}

void ReportPreview::showPage(int page) {
    const int n = pageCount();
    // With no pages, the index resets to 0. Otherwise the request is clamped, so Prior on the
    // first page or Next on the last page stays put.
    if (n == 0) { m_page = 0; refresh(); return; }
    m_page = std::clamp(page, 0, n - 1);
    refresh();
    // Each new page is shown from its top.
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::setZoom(double zoom) {
    // Zoom stays between 25% and 500%. Repeated 1.25 steps stop at those bounds.
    m_zoom = std::clamp(zoom, 0.25, 5.0);
    refresh();
}

void ReportPreview::fitWidth() {
    if (!m_report) return;
    const double k = m_view->logicalDpiX() / 25.4;
    // leave room for the vertical scroll bar that a fitted page usually brings
    const QScrollBar* vbar = m_scroll->verticalScrollBar();
    // When the vertical bar is not shown yet, its width is reserved anyway, because fitting
    // usually makes the page taller than the viewport. The extra 40 px cover the page's two 16 px
    // borders plus slack.
    const int bar = vbar->isVisible() ? 0 : vbar->sizeHint().width();
    const double avail = m_scroll->viewport()->width() - bar - 40;
    // A viewport of 100 px or less leaves the zoom alone. Otherwise, 1000 px available for a 210
    // mm page at 96 dpi (793.7 px) gives zoom of about 1.26.
    if (avail > 100) setZoom(avail / (m_report->prepared().pageWidth * k));
}

void ReportPreview::refresh() {
    const int n = pageCount();
    labelPage->setText(n == 0 ? QStringLiteral("Sayfa yok")
                              : QStringLiteral("Sayfa %1 / %2").arg(m_page + 1).arg(n));
    // First and Prior are disabled on page 0, and Next and Last on the last page. With no pages,
    // all four plus Print and PDF are off.
    buttonFirst->setEnabled(m_page > 0);
    buttonPrior->setEnabled(m_page > 0);
    buttonNext->setEnabled(m_page + 1 < n);
    buttonLast->setEnabled(m_page + 1 < n);
    buttonPrint->setEnabled(n > 0);
    buttonPdf->setEnabled(n > 0);
    // Without a report, the view keeps what it last showed.
    if (m_report) m_view->setPage(&m_report->prepared(), m_page, m_zoom);
}

void ReportPreview::printPages() {
    if (!m_report || pageCount() == 0) return;
    try {
        m_report->printPrepared(true, 1);
    } catch (const AppError& e) {
        Messages::error(e.text(), QString(), e.details());
    }
}

void ReportPreview::saveAsPdf() {
    if (!m_report) return;
    const QString name = FileDialogs::saveFileName(this, QStringLiteral("PDF olarak kaydet"),
                                                   QDir::current().filePath(documentFileName(m_report->prepared(), QStringLiteral(".pdf"))),
                                                   QStringLiteral("PDF dosyası (*.pdf)"));
    if (name.isEmpty()) return;
    try {
        // Appends .pdf unless the name already ends with it in any letter case: "Rapor" becomes
        // "Rapor.pdf", while "X.PDF" stays as it is.
        saveAsPdfTo(name.endsWith(".pdf", Qt::CaseInsensitive) ? name : name + ".pdf");
    } catch (const AppError& e) {
        Messages::error(e.text(), QString(), e.details());
    }
}

void ReportPreview::saveAsPdfTo(const QString& path) {
    if (!m_report) return;
    // Errors are not caught here. saveAsPdf catches them for the button, and a direct caller
    // receives the AppError.
    ReportPainter::writePdf(m_report->prepared(), path, 1);
}

void ReportPreview::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    // Page Down and Page Up always turn pages.
    case Qt::Key_PageDown: nextPage(); return;
    case Qt::Key_PageUp: priorPage(); return;
    case Qt::Key_Home:
        // Home and End turn to the first or last page only with Ctrl. Without Ctrl, they go on to
        // QDialog like every other key.
        if (e->modifiers() & Qt::ControlModifier) { firstPage(); return; }
        break;
    case Qt::Key_End:
        if (e->modifiers() & Qt::ControlModifier) { lastPage(); return; }
        break;
    default: break;
    }
    QDialog::keyPressEvent(e);
}

void ReportPreview::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Fitting happens on the first show only, so a zoom the user chose survives hiding and showing
    // again. The queued second call runs after the pending layout events, when the viewport has
    // its final width.
    if (!m_fitted) {
        m_fitted = true;
        fitWidth();
        // again once the window has its final size
        QTimer::singleShot(0, this, &ReportPreview::fitWidth);
    }
}
