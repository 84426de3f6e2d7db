/*
 * A modal editor for a Report's layout, with a page canvas and a property panel. DesignCanvas
 * stacks the layout's bands in a fixed type order, each under a caption strip, and paints their
 * items through ReportPainter with placeholder texts shortened. It turns mouse drags on an item or
 * one of its eight handles into rectangles for the designer's setSelectedRect. ReportDesigner
 * keeps the selection as a band index and an item index. loadPanel copies the selected item into
 * the panel and applyPanel writes panel edits back; m_loading stops the panel's own change signals
 * from writing back while loadPanel fills it. Every change ends in edited(), which marks the
 * layout modified, resizes the canvas and emits layoutEdited.
 */
#include "platform/report/ReportDesigner.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/RowSource.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include "platform/FileDialogs.h"
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Moves, resizes and panel-free edits all end on this grid, through snap().
constexpr double kGrid = 0.1;       // mm: positions snap to it
constexpr double kStep = 0.5;       // mm per arrow key
constexpr double kFineStep = 0.1;   // mm per arrow key with Ctrl
constexpr double kMinSize = 1.0;    // mm

// Rounds to the nearest grid step: snap(1.26) is round(12.6) * 0.1 = 1.3, and snap(-0.04) is 0.
double snap(double v) { return std::round(v / kGrid) * kGrid; }

// Placeholders as the page shows them: "{TABLO3.Alan5}" as "[Alan5]", "{sum(X.Borc)}" as
// "[sum(Borc)]", so that a narrow cell still tells what it prints.
QString designText(const QString& text) {
    // Matches a single-level brace group; the inner text may not hold braces itself.
    static const QRegularExpression placeholder(QStringLiteral("\\{([^{}]*)\\}"));
    // A word followed by a dot and a field; the replacement below keeps only the field, so
    // "X.Borc" becomes "Borc" wherever it stands inside the group.
    static const QRegularExpression dataset(QStringLiteral("[\\w]+\\.(\\w+)"));
    QString out;
    int last = 0;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // A group opened by a doubled brace ("{{x}}") is skipped, and `last` is not advanced, so
        // that text reaches the output unchanged through the tail copy below.
        if (m.capturedStart() > 0 && text.at(m.capturedStart() - 1) == QLatin1Char('{')) continue;
        out += text.mid(last, m.capturedStart() - last);
        QString inner = m.captured(1);
        inner.replace(dataset, QStringLiteral("\\1"));
        // simplified() trims and collapses inner whitespace and line breaks, keeping the shown
        // cell text on one line.
        out += QLatin1Char('[') + inner.simplified() + QLatin1Char(']');
        last = m.capturedEnd();
    }
    // Copies whatever follows the last converted group, including any skipped doubled-brace
    // groups.
    out += text.mid(last);
    return out;
}

// The caption strip's text per band type; a data band with no dataset name shows "(yok)".
QString bandCaption(const ReportBand& b) {
    switch (b.type) {
    case BandType::Title: return QStringLiteral("Rapor başlığı");
    case BandType::PageHeader: return QStringLiteral("Sayfa üstü");
    case BandType::MasterData:
        return QStringLiteral("Veri: ") + (b.dataset.isEmpty() ? QStringLiteral("(yok)") : b.dataset);
    case BandType::Summary: return QStringLiteral("Özet");
    case BandType::PageFooter: return QStringLiteral("Sayfa altı");
    }
    return QString();
}

QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setMinimumHeight(36);
    QFont f = b->font();
    f.setPointSize(10);
    b->setFont(f);
    return b;
}

void setButtonColor(QToolButton* b, const QColor& c) {
    // An invalid colour clears the style sheet. Otherwise the label is white on a dark colour
    // (lightness below 128) and black on a light one.
    b->setStyleSheet(c.isValid() ? QStringLiteral("background-color: %1; color: %2;")
                                       .arg(c.name(), c.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black"))
                                 : QString());
}

} // namespace

// ---------------------------------------------------------------------------------------------

DesignCanvas::DesignCanvas(ReportDesigner* designer, QWidget* parent)
    : QWidget(parent), m_designer(designer) {
    // Mouse tracking lets hover change the cursor over handles with no button down; strong focus
    // lets the canvas receive the arrow keys.
    setObjectName("designCanvas");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    relayout();
}

// Pixels per design millimetre: at 96 logical dpi and zoom 1 this is 96 / 25.4, about 3.78 px/mm.
double DesignCanvas::scale() const { return logicalDpiX() / 25.4 * m_zoom; }

void DesignCanvas::setZoom(double zoom) {
    // Zoom is kept between 0.5 and 5, so the zoom buttons stop at those limits.
    m_zoom = std::clamp(zoom, 0.5, 5.0);
    relayout();
}

// Band indices in drawing order: by type (title, page header, data, summary, page footer), and
// within one type in layout order. Painting, hit testing and bandTop all use this order, so a band
// whose type is none of these five is never drawn or hit.
QVector<int> DesignCanvas::bandOrder() const {
    QVector<int> order;
    const ReportLayout& l = m_designer->layout();
    for (BandType t : {BandType::Title, BandType::PageHeader, BandType::MasterData, BandType::Summary,
                       BandType::PageFooter})
        for (int i = 0; i < l.bands.size(); ++i)
            if (l.bands[i].type == t) order.push_back(i);
    return order;
}

// Each band in drawing order is preceded by a kCaption-high strip, so a band's content top is the
// top margin plus every earlier strip and band height plus its own strip. Example: margin 10,
// bands of 20 and 15 mm: the second band starts at 10 + kCaption + 20 + kCaption. A band not in
// the order gets the bottom of the last band.
double DesignCanvas::bandTop(int band) const {
    const ReportLayout& l = m_designer->layout();
    double y = l.marginTop;
    for (int i : bandOrder()) {
        y += kCaption;
        if (i == band) return y;
        y += l.bands[i].height;
    }
    return y;
}

// The sheet is at least the page height and grows when the stacked bands and strips run past it.
double DesignCanvas::sheetHeight() const {
    const ReportLayout& l = m_designer->layout();
    double y = l.marginTop;
    for (int i : bandOrder()) y += kCaption + l.bands[i].height;
    return std::max(l.pageHeight, y + l.marginBottom);
}

// Item rectangles are stored relative to their band; this adds the left margin, the first copy's
// offset (0 when there are no offsets) and the band's top to give sheet millimetres.
QRectF DesignCanvas::itemRect(int band, int item) const {
    const ReportLayout& l = m_designer->layout();
    const ReportItem& it = l.bands[band].items[item];
    const double offset = l.copyOffsets.isEmpty() ? 0 : l.copyOffsets.first();
    return it.rect.translated(l.marginLeft + offset, bandTop(band));
}

QPointF DesignCanvas::toScreen(const QPointF& mm) const {
    // kBorder is a fixed pixel margin of grey around the sheet; toMm below is its exact inverse.
    return QPointF(kBorder + mm.x() * scale(), kBorder + mm.y() * scale());
}

QPointF DesignCanvas::toMm(const QPointF& px) const {
    return QPointF((px.x() - kBorder) / scale(), (px.y() - kBorder) / scale());
}

QRect DesignCanvas::itemScreenRect(int band, int item) const {
    // normalized() turns a line drawn right-to-left or upward into a rectangle with positive
    // extents, so its screen box and handles are not inverted.
    const QRectF r = itemRect(band, item).normalized();
    return QRectF(toScreen(r.topLeft()), toScreen(r.bottomRight())).toAlignedRect();
}

void DesignCanvas::relayout() {
    const ReportLayout& l = m_designer->layout();
    // A fixed size makes the enclosing scroll area scroll. This must run after any change to page
    // size, band heights or zoom, which is why edited() and setZoom call it.
    setFixedSize(int(l.pageWidth * scale()) + 2 * kBorder, int(sheetHeight() * scale()) + 2 * kBorder);
    update();
}

void DesignCanvas::paintEvent(QPaintEvent*) {
    const ReportLayout& l = m_designer->layout();
    QPainter p(this);
    p.fillRect(rect(), QColor(150, 150, 150));
    const double s = scale();
    const QRectF sheet(toScreen(QPointF(0, 0)), QSizeF(l.pageWidth * s, sheetHeight() * s));
    p.fillRect(sheet, Qt::white);

    // the items as they print, with their template texts; page coordinates are design mm
    PreparedReport design;
    design.pageWidth = l.pageWidth;
    design.pageHeight = sheetHeight();
    // Items of the first copy go on page 0, those of every further copy offset on page 1, which is
    // painted faded below.
    design.pages.resize(2);   // 0: first copy, 1: further copies
    for (int b : bandOrder()) {
        const ReportBand& band = l.bands[b];
        for (const ReportItem& it : band.items) {
            // Each item gets its own style entry; all copies of that item share the index.
            const int style = design.styles.size();
            design.styles.push_back(ReportEngine::styleFor(it));
            for (int c = 0; c < l.copyOffsets.size(); ++c) {
                PreparedItem pi;
                pi.kind = it.kind;
                pi.style = style;
                // Each copy sits at its own horizontal offset from the left margin, in the same
                // band position.
                pi.rect = it.rect.translated(l.marginLeft + l.copyOffsets[c], bandTop(b));
                // The placeholder texts appear in short form, as designText builds them.
                pi.text = designText(it.text);
                design.pages[c == 0 ? 0 : 1].items.push_back(pi);
            }
        }
    }

    // caption strips and band outlines
    QFont captionFont = font();
    captionFont.setPointSizeF(8);
    p.setFont(captionFont);
    for (int b : bandOrder()) {
        const ReportBand& band = l.bands[b];
        const double top = bandTop(b);
        // The caption strip occupies the kCaption millimetres just above the band's content top.
        const QRectF caption(toScreen(QPointF(0, top - kCaption)), QSizeF(l.pageWidth * s, kCaption * s));
        // The selected band's strip is drawn in a stronger colour and with white text.
        const bool current = b == m_designer->selectedBand();
        p.fillRect(caption, current ? QColor(81, 168, 255) : QColor(214, 226, 240));
        p.setPen(current ? Qt::white : QColor(40, 40, 40));
        p.drawText(caption.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   bandCaption(band) + QStringLiteral("  (%1 mm)").arg(band.height, 0, 'f', 1));
        // The dashed outline spans the printable width from the left margin, not the full page
        // width.
        const QRectF area(toScreen(QPointF(l.marginLeft, top)),
                          QSizeF(l.printableWidth() * s, band.height * s));
        p.setPen(QPen(QColor(180, 180, 180), 1, Qt::DashLine));
        p.drawRect(area);
    }

    p.save();
    p.translate(toScreen(QPointF(0, 0)));
    // Only the zoom is applied here; the millimetre-to-pixel part of scale() is left to paintPage.
    p.scale(m_zoom, m_zoom);
    ReportPainter::paintPage(p, design, 0);
    // Further copies are drawn at 35% opacity so the first copy reads as the one being edited.
    p.setOpacity(0.35);
    ReportPainter::paintPage(p, design, 1);
    p.restore();

    // selection handles
    if (m_designer->selectedItem()) {
        const QRectF r = QRectF(itemScreenRect(m_designer->selectedBand(), m_designer->selectedItemIndex()));
        p.setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        // Handle numbering starts at the top-left and runs clockwise to the left middle; handleAt,
        // the cursor table and the drag switch all rely on this order.
        const QPointF pts[8] = {r.topLeft(), QPointF(r.center().x(), r.top()), r.topRight(),
                                QPointF(r.right(), r.center().y()), r.bottomRight(),
                                QPointF(r.center().x(), r.bottom()), r.bottomLeft(),
                                QPointF(r.left(), r.center().y())};
        p.setPen(QColor(0, 90, 200));
        p.setBrush(Qt::white);
        for (const QPointF& pt : pts) p.drawRect(QRectF(pt - QPointF(3.5, 3.5), QSizeF(7, 7)));
    }
}

// Returns the first handle whose centre lies within 5 px on both axes of the point, or None when
// nothing is selected or no handle is hit.
int DesignCanvas::handleAt(const QPointF& px) const {
    if (!m_designer->selectedItem()) return None;
    const QRectF r = QRectF(itemScreenRect(m_designer->selectedBand(), m_designer->selectedItemIndex()));
    const QPointF pts[8] = {r.topLeft(), QPointF(r.center().x(), r.top()), r.topRight(),
                            QPointF(r.right(), r.center().y()), r.bottomRight(),
                            QPointF(r.center().x(), r.bottom()), r.bottomLeft(),
                            QPointF(r.left(), r.center().y())};
    for (int i = 0; i < 8; ++i)
        if (std::abs(px.x() - pts[i].x()) <= 5 && std::abs(px.y() - pts[i].y()) <= 5) return i;
    return None;
}

void DesignCanvas::mousePressEvent(QMouseEvent* e) {
    setFocus();
    if (e->button() != Qt::LeftButton) return;
    const QPointF px = e->position();
    // The press point in millimetres; drag deltas are measured from it, not from the previous
    // move.
    m_pressMm = toMm(px);
    const int handle = handleAt(px);
    if (handle != None) {
        m_drag = handle;
        // The band-relative rectangle at the press; each move recomputes from it plus the total
        // delta, so snapping errors do not pile up.
        m_startRect = m_designer->selectedItem()->rect;
        return;
    }
    // topmost item under the pointer, in the bands as drawn
    const ReportLayout& l = m_designer->layout();
    const QVector<int> order = bandOrder();
    // Searched in reverse drawing order, so the item drawn last (on top) wins. The 3 px margin
    // makes thin items such as lines clickable.
    for (int oi = order.size() - 1; oi >= 0; --oi) {
        const int b = order[oi];
        for (int i = l.bands[b].items.size() - 1; i >= 0; --i) {
            const QRectF r = QRectF(itemScreenRect(b, i)).adjusted(-3, -3, 3, 3);
            if (r.contains(px)) {
                m_designer->select(b, i);
                m_drag = Move;
                m_startRect = l.bands[b].items[i].rect;
                return;
            }
        }
    }
    // an empty spot selects the band under it
    for (int b : order) {
        const double top = bandTop(b);
        if (m_pressMm.y() >= top - kCaption && m_pressMm.y() < top + l.bands[b].height) {
            m_designer->select(b, -1);
            m_drag = None;
            return;
        }
    }
    // A click outside every band clears both band and item selection.
    m_designer->select(-1, -1);
    m_drag = None;
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e) {
    // With no drag in progress this only updates the cursor to match the handle under the pointer.
    if (m_drag == None || !(e->buttons() & Qt::LeftButton) || !m_designer->selectedItem()) {
        const int h = handleAt(e->position());
        static const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                  Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                  Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        setCursor(h == None ? Qt::ArrowCursor : shapes[h]);
        return;
    }
    const QPointF mm = toMm(e->position());
    // The total offset from the press point, snapped to the grid before it is applied.
    const double dx = snap(mm.x() - m_pressMm.x());
    const double dy = snap(mm.y() - m_pressMm.y());
    QRectF r = m_startRect;
    if (m_drag == Move) {
        r.translate(dx, dy);
    } else {
        double left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
        switch (m_drag) {
        // Each handle moves only the edges it touches: corners two edges, side handles one.
        case 0: left += dx; top += dy; break;
        case 1: top += dy; break;
        case 2: right += dx; top += dy; break;
        case 3: right += dx; break;
        case 4: right += dx; bottom += dy; break;
        case 5: bottom += dy; break;
        case 6: left += dx; bottom += dy; break;
        case 7: left += dx; break;
        }
        const bool line = m_designer->selectedItem()->kind == ItemKind::Line;
        if (!line) {
            // Boxes keep at least kMinSize on each axis by pushing back the edge being dragged.
            // Example: a 5 mm wide box dragged by the right handle by -4.5 mm would be 0.5 mm
            // wide, so right becomes left + 1. Lines skip this and may reach zero or negative
            // extents.
            if (right - left < kMinSize) { if (m_drag == 0 || m_drag == 6 || m_drag == 7) left = right - kMinSize; else right = left + kMinSize; }
            if (bottom - top < kMinSize) { if (m_drag <= 2) top = bottom - kMinSize; else bottom = top + kMinSize; }
        }
        r = QRectF(QPointF(left, top), QPointF(right, bottom));
    }
    // setSelectedRect snaps again, refreshes the panel and marks the layout edited.
    m_designer->setSelectedRect(r);
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent*) { m_drag = None; }

// Selection goes through the press handler; clearing the drag afterwards keeps a following move
// from shifting the item. A text item then puts the caret in the panel's text box.
void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
    mousePressEvent(e);
    m_drag = None;
    if (m_designer->selectedItem() && m_designer->selectedItem()->kind == ItemKind::Text) {
        m_designer->editText->setFocus();
        m_designer->editText->selectAll();
    }
}

// ---------------------------------------------------------------------------------------------

ReportDesigner::ReportDesigner(Report* report, QWidget* parent) : QDialog(parent), m_report(report) {
    setObjectName("ReportDesigner");
    setWindowTitle(QStringLiteral("Rapor Tasarımı - ") + (report ? report->objectName() : QString()));
    // The designer stays above other windows and has no help or minimize button.
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowTitleHint);
    setModal(true);
    buildUi();
    loadPanel();
}

ReportLayout& ReportDesigner::layout() {
    // Without a report, edits go to a shared static layout so the rest of the code needs no null
    // checks. The report's non-const layout() drops its prepared pages on every call, so any
    // designer access makes the next print or preview prepare anew.
    static ReportLayout empty;
    return m_report ? m_report->layout() : empty;
}

// Null for a band-only selection (item -1), for no selection, or when the stored indices no longer
// fit the layout, as after a template is loaded.
ReportItem* ReportDesigner::selectedItem() {
    ReportLayout& l = layout();
    if (m_band < 0 || m_band >= l.bands.size()) return nullptr;
    if (m_item < 0 || m_item >= l.bands[m_band].items.size()) return nullptr;
    return &l.bands[m_band].items[m_item];
}

// Selects the first item with that exact name, searching bands in layout order; false when no item
// has it.
bool ReportDesigner::selectItem(const QString& name) {
    const ReportLayout& l = layout();
    for (int b = 0; b < l.bands.size(); ++b)
        for (int i = 0; i < l.bands[b].items.size(); ++i)
            if (l.bands[b].items[i].name == name) {
                select(b, i);
                return true;
            }
    return false;
}

void ReportDesigner::select(int band, int item) {
    m_band = band;
    // A negative band forces the item to -1; an item of -1 selects only the band.
    m_item = band < 0 ? -1 : item;
    loadPanel();
    canvas->update();
    if (ReportItem* it = selectedItem()) {
        const QRect r = canvas->itemScreenRect(m_band, m_item);
        // Scrolls so that the item's centre is in view, with half its size plus 20 px of room
        // around it.
        m_scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 20, r.height() / 2 + 20);
        Q_UNUSED(it);
    }
    emit selectionChanged();
}

void ReportDesigner::edited() {
    // Every change reaches here: it marks the layout modified, resizes the canvas for changed band
    // heights and tells listeners.
    m_modified = true;
    canvas->relayout();
    emit layoutEdited();
}

void ReportDesigner::setSelectedRect(const QRectF& rect) {
    ReportItem* it = selectedItem();
    if (!it) return;
    // Position and size are each snapped, so a rectangle from the arrow keys, a drag or the canvas
    // always lands on the 0.1 mm grid.
    it->rect = QRectF(snap(rect.x()), snap(rect.y()), snap(rect.width()), snap(rect.height()));
    loadPanel();
    edited();
}

void ReportDesigner::moveSelected(double dx, double dy) {
    if (ReportItem* it = selectedItem()) setSelectedRect(it->rect.translated(dx, dy));
}

// Boxes cannot shrink below kMinSize; lines may take any width or height, including negative.
void ReportDesigner::resizeSelected(double dw, double dh) {
    ReportItem* it = selectedItem();
    if (!it) return;
    QRectF r = it->rect;
    const bool line = it->kind == ItemKind::Line;
    r.setWidth(line ? r.width() + dw : std::max(kMinSize, r.width() + dw));
    r.setHeight(line ? r.height() + dh : std::max(kMinSize, r.height() + dh));
    setSelectedRect(r);
}

void ReportDesigner::deleteSelected() {
    if (!selectedItem()) return;
    // The band stays selected after the item is removed, so a following Delete does nothing until
    // another item is chosen.
    layout().bands[m_band].items.removeAt(m_item);
    m_item = -1;
    loadPanel();
    edited();
}

// The lowest number not yet used by any item name in any band: "Metin1", or "Metin2" when that is
// taken, and so on.
QString ReportDesigner::uniqueName(const QString& base) const {
    const ReportLayout& l = const_cast<ReportDesigner*>(this)->layout();
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        bool used = false;
        for (const auto& b : l.bands)
            for (const auto& it : b.items)
                if (it.name == name) used = true;
        if (!used) return name;
    }
}

void ReportDesigner::addTextItem(const QString& text) {
    ReportLayout& l = layout();
    int band = m_band;
    // Without a valid selected band the item goes to the last data band, and when there is none a
    // data band is added. This relies on ensureBand placing the new band at the end of the list.
    if (band < 0 || band >= l.bands.size()) {
        band = -1;
        for (int i = 0; i < l.bands.size(); ++i)
            if (l.bands[i].type == BandType::MasterData) band = i;
        if (band < 0) {
            l.ensureBand(BandType::MasterData);
            band = l.bands.size() - 1;
        }
    }
    // A new text cell sits 2 mm from the band's left and 1 mm from its top, 40 by 6 mm; an empty
    // text becomes "Metin".
    ReportItem it = textCell(uniqueName(QStringLiteral("Metin")), 2, 1, 40, 6,
                             text.isEmpty() ? QStringLiteral("Metin") : text);
    l.bands[band].items.push_back(it);
    m_band = band;
    m_item = l.bands[band].items.size() - 1;
    loadPanel();
    edited();
    emit selectionChanged();
}

void ReportDesigner::saveTemplate(const QString& path) {
    if (!m_report) return;
    // SaveToFile raises AppError on failure, and then the file name and the modified flag stay as
    // they were.
    m_report->SaveToFile(path);
    m_fileName = path;
    m_modified = false;
}

bool ReportDesigner::openTemplate(const QString& path) {
    // A missing file returns false without a message; a file that is not a template raises
    // AppError to the caller.
    if (!m_report || !m_report->LoadFromFile(path)) return false;
    m_fileName = path;
    m_modified = false;
    // The old indices may not fit the new layout, so the selection is cleared. The field list is
    // rebuilt because the new layout may spell dataset names differently.
    m_band = m_item = -1;
    fillFieldCombo();
    loadPanel();
    canvas->relayout();
    emit selectionChanged();
    return true;
}

void ReportDesigner::save() {
    // With no file yet, saving asks for a name first.
    if (m_fileName.isEmpty()) {
        saveAs();
        return;
    }
    try {
        saveTemplate(m_fileName);
    } catch (const AppError& e) {
        Messages::error(e.text(), QString(), e.details());
    }
}

void ReportDesigner::saveAs() {
    // The suggested name is the report's object name with ".fr3" in the current folder, unless a
    // file is already known.
    QString name = FileDialogs::saveFileName(
        this, QStringLiteral("Şablonu kaydet"),
        m_fileName.isEmpty() ? QDir::current().filePath(m_report->objectName() + ".fr3") : m_fileName,
        QStringLiteral("Rapor şablonu (*.fr3)"));
    if (name.isEmpty()) return;
    // A name typed without any suffix gets ".fr3"; a name with another suffix is kept as typed.
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".fr3");
    try {
        saveTemplate(name);
    } catch (const AppError& e) {
        Messages::error(e.text(), QString(), e.details());
    }
}

void ReportDesigner::open() {
    const QString name = FileDialogs::openFileName(this, QStringLiteral("Şablon aç"), QDir::currentPath(),
                                                   QStringLiteral("Rapor şablonu (*.fr3)"));
    if (name.isEmpty()) return;
    try {
        openTemplate(name);
    } catch (const AppError& e) {
        Messages::error(e.text(), QString(), e.details());
    }
}

void ReportDesigner::preview() {
    if (!m_report) return;
    try {
        // The preview shows the layout as it is in the designer, because the report holds the
        // layout being edited.
        m_report->ShowReport();
    } catch (const AppError& e) {
        Messages::error(e.text(), QString(), e.details());
    }
}

void DesignCanvas::keyPressEvent(QKeyEvent* e) {
    // handled here: the scroll area around the page would take the arrow keys for scrolling
    if (!m_designer->pageKey(e)) QWidget::keyPressEvent(e);
}

void ReportDesigner::keyPressEvent(QKeyEvent* e) {
    // arrow keys belong to the page unless a box of the panel has the focus
    QWidget* f = focusWidget();
    // Arrow keys and the other page keys act on the page only when the canvas, the dialog itself
    // or nothing has the focus; a panel box with focus keeps its own editing keys.
    const bool onPage = !f || f == canvas || f == this;
    if (onPage && pageKey(e)) return;
    // Swallowed so that Enter never triggers a default button and closes the dialog.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;   // no default button
    QDialog::keyPressEvent(e);
}

// Returns true when the key was used. Ctrl picks the 0.1 mm step instead of 0.5 mm, and Shift
// resizes instead of moving; both together resize by 0.1 mm. With no item selected no key is used.
bool ReportDesigner::pageKey(QKeyEvent* e) {
    if (selectedItem()) {
        const double step = (e->modifiers() & Qt::ControlModifier) ? kFineStep : kStep;
        const bool resize = e->modifiers() & Qt::ShiftModifier;
        double dx = 0, dy = 0;
        switch (e->key()) {
        case Qt::Key_Left: dx = -step; break;
        case Qt::Key_Right: dx = step; break;
        case Qt::Key_Up: dy = -step; break;
        case Qt::Key_Down: dy = step; break;
        case Qt::Key_Delete: deleteSelected(); return true;
        case Qt::Key_F2:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // F2 and Enter are consumed for any selected item, but only a text item moves the
            // focus to the text box.
            if (selectedItem()->kind == ItemKind::Text) {
                editText->setFocus();
                editText->selectAll();
            }
            return true;
        default: break;
        }
        if (dx != 0 || dy != 0) {
            if (resize) resizeSelected(dx, dy);
            else moveSelected(dx, dy);
            return true;
        }
    }
    return false;
}

void ReportDesigner::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Fitting happens once, on the first show, so later shows keep the operator's zoom.
    if (m_fitted) return;
    m_fitted = true;
    // the whole page width in view at first
    const double pageWidthPx = layout().pageWidth * canvas->logicalDpiX() / 25.4;
    const double avail = m_scroll->viewport()->width() - 2 * DesignCanvas::kBorder - 4;
    // Fits the page width into the viewport. Example: a 210 mm page at 96 dpi is about 794 px, and
    // a 1000 px viewport gives a zoom of about (1000 − 2·kBorder − 4) / 794, still clamped by
    // setZoom. A viewport of 200 px or less leaves the zoom alone.
    if (pageWidthPx > 0 && avail > 200) canvas->setZoom(avail / pageWidthPx);
}

void ReportDesigner::chooseColor(bool fill) {
    ReportItem* it = selectedItem();
    if (!it) return;
    // The fill dialog starts from white when the item has no fill yet.
    const QColor start = fill ? (it->fill.isValid() ? it->fill : QColor(Qt::white)) : it->textColor;
    const QColor c = QColorDialog::getColor(start, this, fill ? QStringLiteral("Dolgu rengi") : QStringLiteral("Yazı rengi"));
    // A cancelled dialog returns an invalid colour and changes nothing.
    if (!c.isValid()) return;
    if (fill) it->fill = c;
    else it->textColor = c;
    loadPanel();
    edited();
}

void ReportDesigner::fillFieldCombo() {
    comboField->clear();
    // Entry 0 is the prompt; the activation handler ignores it.
    comboField->addItem(QStringLiteral("Alan ekle..."));
    if (!m_report) return;
    QStringList names = m_report->datasetNames();
    names.sort();
    for (const QString& ds : names) {
        RowSource* rows = m_report->dataset(ds);
        // Names with no rows bound are left out, since their fields cannot be listed.
        if (!rows) continue;
        // the dataset's name as the layout writes it
        QString shown = ds;
        for (const auto& b : layout().bands)
            if (b.dataset.compare(ds, Qt::CaseInsensitive) == 0) shown = b.dataset;
        // Each entry reads "Dataset.Field", which the activation handler wraps in braces as a
        // placeholder.
        for (const QString& f : rows->fieldNames()) comboField->addItem(shown + "." + f);
    }
}

void ReportDesigner::buildUi() {
    auto* bar = new QWidget(this);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 4, 4, 4);
    buttonOpen = toolButton(bar, "buttonOpen", QStringLiteral("Aç"));
    buttonSave = toolButton(bar, "buttonSave", QStringLiteral("Kaydet"));
    buttonSaveAs = toolButton(bar, "buttonSaveAs", QStringLiteral("Farklı Kaydet"));
    buttonAddText = toolButton(bar, "buttonAddText", QStringLiteral("Metin Ekle"));
    comboField = new QComboBox(bar);
    comboField->setObjectName("comboField");
    comboField->setMinimumHeight(36);
    buttonDelete = toolButton(bar, "buttonDelete", QStringLiteral("Sil"));
    buttonPreview = toolButton(bar, "buttonPreview", QStringLiteral("Önizleme"));
    buttonZoomOut = toolButton(bar, "buttonZoomOut", QStringLiteral("−"));
    buttonZoomIn = toolButton(bar, "buttonZoomIn", QStringLiteral("+"));
    buttonClose = toolButton(bar, "buttonClose", QStringLiteral("Kapat"));
    for (QWidget* w : std::initializer_list<QWidget*>{buttonOpen, buttonSave, buttonSaveAs, buttonAddText, comboField,
                                                      buttonDelete, buttonPreview, buttonZoomOut, buttonZoomIn})
        h->addWidget(w);
    h->addStretch();
    h->addWidget(buttonClose);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName("designScroll");
    m_scroll->setBackgroundRole(QPalette::Dark);
    canvas = new DesignCanvas(this, m_scroll);
    m_scroll->setWidget(canvas);

    auto* panel = new QWidget;
    panel->setObjectName("designPanel");
    auto* form = new QFormLayout(panel);
    labelItem = new QLabel(panel);
    labelItem->setObjectName("labelItem");
    editText = new QPlainTextEdit(panel);
    editText->setObjectName("editText");
    editText->setMaximumHeight(80);
    editText->setTabChangesFocus(true);
    // Millimetre boxes with one decimal and a 0.5 mm step, from `min` up to 1000 mm; band height
    // alone starts at 0.
    auto mmSpin = [panel](const char* name, double min) {
        auto* s = new QDoubleSpinBox(panel);
        s->setObjectName(name);
        s->setRange(min, 1000);
        s->setDecimals(1);
        s->setSingleStep(0.5);
        s->setSuffix(QStringLiteral(" mm"));
        return s;
    };
    spinX = mmSpin("spinX", -1000);
    spinY = mmSpin("spinY", -1000);
    spinW = mmSpin("spinW", -1000);
    spinH = mmSpin("spinH", -1000);
    comboFont = new QFontComboBox(panel);
    comboFont->setObjectName("comboFont");
    spinFontSize = new QDoubleSpinBox(panel);
    spinFontSize->setObjectName("spinFontSize");
    spinFontSize->setRange(4, 96);
    spinFontSize->setDecimals(1);
    spinFontSize->setSuffix(QStringLiteral(" pt"));
    checkBold = new QCheckBox(QStringLiteral("Kalın"), panel);
    checkBold->setObjectName("checkBold");
    checkItalic = new QCheckBox(QStringLiteral("İtalik"), panel);
    checkItalic->setObjectName("checkItalic");
    checkFrame = new QCheckBox(QStringLiteral("Çerçeve"), panel);
    checkFrame->setObjectName("checkFrame");
    comboAlign = new QComboBox(panel);
    comboAlign->setObjectName("comboAlign");
    comboAlign->addItems({QStringLiteral("Sola"), QStringLiteral("Ortaya"), QStringLiteral("Sağa")});
    comboVAlign = new QComboBox(panel);
    comboVAlign->setObjectName("comboVAlign");
    comboVAlign->addItems({QStringLiteral("Üste"), QStringLiteral("Ortaya"), QStringLiteral("Alta")});
    comboFormat = new QComboBox(panel);
    comboFormat->setObjectName("comboFormat");
    comboFormat->addItems({QStringLiteral("Genel"), QStringLiteral("Para (1.234,50)"), QStringLiteral("Tarih"),
                           QStringLiteral("Saat"), QStringLiteral("Tarih ve saat")});
    buttonTextColor = toolButton(panel, "buttonTextColor", QStringLiteral("Yazı rengi"));
    buttonFill = toolButton(panel, "buttonFill", QStringLiteral("Dolgu rengi"));
    checkFill = new QCheckBox(QStringLiteral("Dolgulu"), panel);
    checkFill->setObjectName("checkFill");
    checkStretch = new QCheckBox(QStringLiteral("Metinle uzar"), panel);
    checkStretch->setObjectName("checkStretch");
    spinBandHeight = mmSpin("spinBandHeight", 0);

    auto* styleRow = new QHBoxLayout;
    styleRow->addWidget(checkBold);
    styleRow->addWidget(checkItalic);
    styleRow->addWidget(checkFrame);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(buttonTextColor);
    colorRow->addWidget(checkFill);
    colorRow->addWidget(buttonFill);

    form->addRow(QStringLiteral("Öğe"), labelItem);
    form->addRow(QStringLiteral("Metin"), editText);
    form->addRow(QStringLiteral("Sol"), spinX);
    form->addRow(QStringLiteral("Üst"), spinY);
    form->addRow(QStringLiteral("Genişlik"), spinW);
    form->addRow(QStringLiteral("Yükseklik"), spinH);
    form->addRow(QStringLiteral("Yazı tipi"), comboFont);
    form->addRow(QStringLiteral("Boyut"), spinFontSize);
    form->addRow(QString(), styleRow);
    form->addRow(QStringLiteral("Yatay hizalama"), comboAlign);
    form->addRow(QStringLiteral("Dikey hizalama"), comboVAlign);
    form->addRow(QStringLiteral("Sayı biçimi"), comboFormat);
    form->addRow(QStringLiteral("Renkler"), colorRow);
    form->addRow(QString(), checkStretch);
    form->addRow(QStringLiteral("Bant yüksekliği"), spinBandHeight);
    panel->setMinimumWidth(330);
    auto* panelHolder = new QWidget(this);
    auto* panelColumn = new QVBoxLayout(panelHolder);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->addWidget(panel);
    panelColumn->addStretch(1);

    auto* split = new QSplitter(this);
    split->addWidget(m_scroll);
    split->addWidget(panelHolder);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(bar);
    v->addWidget(split, 1);

    connect(buttonOpen, &QToolButton::clicked, this, &ReportDesigner::open);
    connect(buttonSave, &QToolButton::clicked, this, &ReportDesigner::save);
    connect(buttonSaveAs, &QToolButton::clicked, this, &ReportDesigner::saveAs);
    connect(buttonAddText, &QToolButton::clicked, this, [this] { addTextItem(); });
    connect(comboField, &QComboBox::activated, this, [this](int index) {
        // Choosing a field inserts "{Dataset.Field}" as a new text item, then the combo goes back
        // to the prompt.
        if (index <= 0) return;
        addTextItem(QStringLiteral("{") + comboField->itemText(index) + QStringLiteral("}"));
        comboField->setCurrentIndex(0);
    });
    connect(buttonDelete, &QToolButton::clicked, this, &ReportDesigner::deleteSelected);
    connect(buttonPreview, &QToolButton::clicked, this, &ReportDesigner::preview);
    // Each click zooms by a factor of 1.25; setZoom keeps the result within its limits.
    connect(buttonZoomIn, &QToolButton::clicked, this, [this] { canvas->setZoom(canvas->zoom() * 1.25); });
    connect(buttonZoomOut, &QToolButton::clicked, this, [this] { canvas->setZoom(canvas->zoom() / 1.25); });
    connect(buttonClose, &QToolButton::clicked, this, &QDialog::accept);
    connect(buttonTextColor, &QToolButton::clicked, this, [this] { chooseColor(false); });
    connect(buttonFill, &QToolButton::clicked, this, [this] { chooseColor(true); });

    // Every panel change ends in applyPanel, which rewrites the whole selected item from the
    // panel, not just the changed field.
    connect(editText, &QPlainTextEdit::textChanged, this, &ReportDesigner::applyPanel);
    for (QDoubleSpinBox* s : {spinX, spinY, spinW, spinH, spinFontSize, spinBandHeight})
        connect(s, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyPanel);
    // only a family the operator picks is stored: the list shows what the machine has, and a
    // layout's family may be a name the machine replaces by another
    connect(comboFont, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        if (m_loading) return;
        ReportItem* it = selectedItem();
        if (!it || it->kind != ItemKind::Text) return;
        it->fontFamily = f.family();
        edited();
    });
    for (QCheckBox* c : {checkBold, checkItalic, checkFrame, checkFill, checkStretch})
        connect(c, &QCheckBox::toggled, this, &ReportDesigner::applyPanel);
    for (QComboBox* c : {comboAlign, comboVAlign, comboFormat})
        connect(c, &QComboBox::currentIndexChanged, this, &ReportDesigner::applyPanel);

    fillFieldCombo();
    // The dialog takes 90% of the primary screen's free area, centred on it.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        resize(int(g.width() * 0.9), int(g.height() * 0.9));
        move(g.center() - rect().center());
    } else {
        resize(1200, 800);
    }
    canvas->setFocus();
}

void ReportDesigner::loadPanel() {
    // While set, the change signals fired by filling the boxes below do not write back into the
    // layout.
    m_loading = true;
    ReportItem* it = selectedItem();
    const bool text = it && it->kind == ItemKind::Text;
    // Font, text, alignment and format controls work only for text items; position and size work
    // for any item; frame and fill work for any item but a line.
    for (QWidget* w : std::initializer_list<QWidget*>{editText, comboFont, spinFontSize, checkBold, checkItalic,
                                                      comboAlign, comboVAlign, comboFormat, buttonTextColor, checkStretch})
        w->setEnabled(text);
    for (QWidget* w : std::initializer_list<QWidget*>{spinX, spinY, spinW, spinH, buttonDelete})
        w->setEnabled(it != nullptr);
    checkFrame->setEnabled(it && it->kind != ItemKind::Line);
    checkFill->setEnabled(it && it->kind != ItemKind::Line);
    buttonFill->setEnabled(it && it->kind != ItemKind::Line);
    const ReportLayout& l = layout();
    // Band height is editable whenever the selected band index is valid, with or without a
    // selected item.
    spinBandHeight->setEnabled(m_band >= 0 && m_band < l.bands.size());
    if (m_band >= 0 && m_band < l.bands.size()) spinBandHeight->setValue(l.bands[m_band].height);
    if (it) {
        labelItem->setText(it->name);
        // The text is rewritten only when it differs, so the box keeps its caret and selection
        // when its text already matches the item.
        if (editText->toPlainText() != it->text) editText->setPlainText(it->text);
        spinX->setValue(it->rect.x());
        spinY->setValue(it->rect.y());
        spinW->setValue(it->rect.width());
        spinH->setValue(it->rect.height());
        // This may emit currentFontChanged, but m_loading keeps that from storing the family.
        comboFont->setCurrentFont(QFont(it->fontFamily));
        spinFontSize->setValue(it->fontSize);
        checkBold->setChecked(it->bold);
        checkItalic->setChecked(it->italic);
        // The frame box shows as checked only when all four sides are framed.
        checkFrame->setChecked(it->frame.all());
        // The combo indices are the enum values, so the entry order of each combo must match
        // HAlign, VAlign and ValueFormat.
        comboAlign->setCurrentIndex(int(it->hAlign));
        comboVAlign->setCurrentIndex(int(it->vAlign));
        comboFormat->setCurrentIndex(int(it->format));
        checkFill->setChecked(it->fill.isValid());
        checkStretch->setChecked(it->stretch);
        setButtonColor(buttonTextColor, it->textColor);
        setButtonColor(buttonFill, it->fill);
    } else {
        labelItem->setText(m_band >= 0 && m_band < l.bands.size() ? bandCaption(l.bands[m_band]) : QString());
        editText->setPlainText(QString());
        setButtonColor(buttonTextColor, QColor());
        setButtonColor(buttonFill, QColor());
    }
    m_loading = false;
}

void ReportDesigner::applyPanel() {
    // Ignored while loadPanel fills the panel; otherwise every setValue there would write the
    // half-filled panel back into the item.
    if (m_loading) return;
    ReportLayout& l = layout();
    if (m_band >= 0 && m_band < l.bands.size()) l.bands[m_band].height = spinBandHeight->value();
    if (ReportItem* it = selectedItem()) {
        // The rectangle is taken from the boxes as they are, without snapping; the boxes' one
        // decimal keeps it on 0.1 mm steps.
        it->rect = QRectF(spinX->value(), spinY->value(), spinW->value(), spinH->value());
        if (it->kind == ItemKind::Text) {
            it->text = editText->toPlainText();
            it->fontSize = spinFontSize->value();
            it->bold = checkBold->isChecked();
            it->italic = checkItalic->isChecked();
            it->hAlign = HAlign(comboAlign->currentIndex());
            it->vAlign = VAlign(comboVAlign->currentIndex());
            it->format = ValueFormat(comboFormat->currentIndex());
            it->stretch = checkStretch->isChecked();
        }
        // Lines have neither frame nor fill, so those boxes are not applied to them.
        if (it->kind != ItemKind::Line) {
            // the frame box is all four sides; a partly framed cell keeps its sides until toggled
            if (checkFrame->isChecked() != it->frame.all()) {
                const double w = it->frame.width;
                const QColor c = it->frame.color;
                // Toggling replaces all four sides at once, keeping the frame's width and colour.
                it->frame = checkFrame->isChecked() ? ReportFrame::box() : ReportFrame();
                it->frame.width = w;
                it->frame.color = c;
            }
            if (checkFill->isChecked() != it->fill.isValid())
                it->fill = checkFill->isChecked() ? QColor(Qt::lightGray) : QColor();
            setButtonColor(buttonFill, it->fill);
        }
        labelItem->setText(it->name);
    }
    // Marks the layout edited even when nothing is selected and only the band height was applied.
    edited();
}
