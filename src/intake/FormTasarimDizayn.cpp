/*
 * Builds the receipt design window: two large text buttons at fixed positions, scaled to the
 * screen width. One opens the session's intake receipt report in its designer and the other closes
 * the window. openDesignWindow opens it through openToolWindow and then clips it to a rounded
 * region, which depends on the window's final size.
 */
#include "intake/FormTasarimDizayn.h"
#include "data/Session.h"
#include "platform/Guard.h"
#include "platform/Screen.h"
#include "platform/report/Report.h"
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

QPointer<TFormTASARIMDIZAYN> FormTASARIMDIZAYN;

namespace {
// Every button is text-only, 14 pt and bold, at the exact geometry it is given, so the caller
// alone decides the layout.
QToolButton* bigButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setGeometry(geometry);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont f = b->font();
    f.setPointSize(14);
    f.setBold(true);
    b->setFont(f);
    return b;
}
}

TFormTASARIMDIZAYN::TFormTASARIMDIZAYN(Session* session, QWidget* opener)
    : ToolWindow(opener, true), m_session(session) {
    setObjectName(QStringLiteral("FormTASARIMDIZAYN"));
    setWindowTitle(QStringLiteral("TASARIM DIZAYN"));
    resize(420, 200);   // inside the rounded region (7, 7)-(418, 198) the buttons sit evenly
    sSpeedButton17 = bigButton(this, "sSpeedButton17", QStringLiteral("FINDIK \nFİŞ TASARIMI"), QRect(26, 27, 220, 150));
    sSpeedButton6 = bigButton(this, "sSpeedButton6", QStringLiteral("KAPAT"), QRect(262, 27, 136, 150));
    connect(sSpeedButton17, &QToolButton::clicked, this, guarded(this, &TFormTASARIMDIZAYN::sSpeedButton17Click));
    connect(sSpeedButton6, &QToolButton::clicked, this, guarded(this, &TFormTASARIMDIZAYN::sSpeedButton6Click));

    // The fixed positions assume a 1024-pixel-wide screen: at 1280 wide every widget is scaled by
    // 1.25, and a width of zero or less leaves them unscaled.
    const int screenWidth = Screen::width();
    if (screenWidth > 0) ToolWindow::scaleWidgets(this, screenWidth / 1024.0);
    centre();
}

void TFormTASARIMDIZAYN::sSpeedButton17Click() {
    // the designer works on the report object as it is: no template is loaded first
    if (m_session->frxUretimHizmetFormu) m_session->frxUretimHizmetFormu->DesignReport();
}

void TFormTASARIMDIZAYN::sSpeedButton6Click() {
    close();
}

void applyRoundedRegion(QWidget* w) {
    // the rectangle and corner ellipses of a rounded window region, in window pixels
    const QRectF r(7, 7, w->width() - 2 - 7, w->height() - 2 - 7);
    QPainterPath path;
    path.addRoundedRect(r, 27 / 2.0, 27 / 2.0);
    w->setMask(QRegion(path.toFillPolygon().toPolygon()));
    w->update();
}

TFormTASARIMDIZAYN* openDesignWindow(Session* session, QWidget* opener) {
    TFormTASARIMDIZAYN* w = openToolWindow(FormTASARIMDIZAYN, session, opener);
    // The mask is taken from the window's current size, so it is applied only after the
    // constructor has scaled the window.
    applyRoundedRegion(w);
    return w;
}
