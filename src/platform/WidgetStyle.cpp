/*
 * Builds the widgets' looks from pixel fonts and style sheets: labels with a pixel font or a bold
 * caption, and buttons in a solid colour whose appearance comes from a ButtonLook.
 */
#include "platform/WidgetStyle.h"
#include <QLabel>
#include <QPushButton>

namespace WidgetStyle {

// Starts from the widget's current font, so family and other settings stay as they were; only
// pixel size and weight change.
void setPixelFont(QWidget* w, int px, bool bold)
{
    QFont f = w->font();
    f.setPixelSize(px);
    f.setBold(bold);
    w->setFont(f);
}

QLabel* captionLabel(const QString& text, QWidget* parent, int px, bool bold)
{
    auto* l = new QLabel(text, parent);
    setPixelFont(l, px, bold);
    return l;
}

QLabel* boldLabel(const QString& name, const QString& text, QWidget* parent, int px)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    // The size and weight come from a style sheet, not from setFont, so a later setFont on this
    // label has no effect on them.
    l->setStyleSheet(QStringLiteral("font-weight: bold; font-size: %1px;").arg(px));
    return l;
}

QPushButton* colourButton(const QString& name, const QString& text, const QString& colour, QWidget* parent, const ButtonLook& look)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setMinimumSize(look.minimum);
    // Every rule is scoped with the button's object name, so it applies only to this button. A
    // name that several buttons share gives each of them these rules.
    QString css = QStringLiteral("QPushButton#%1 { background: %2; color: white; font-weight: bold; font-size: %3px; border-radius: %4px;")
                      .arg(name, colour)
                      .arg(look.fontPx)
                      .arg(look.radius);
    // An empty padding writes no padding property at all, so the style's own padding stays in
    // effect.
    if (!look.padding.isEmpty())
        css += QStringLiteral(" padding: %1;").arg(look.padding);
    css += QStringLiteral(" }");
    if (look.darkWhilePressed) {
        b->setCursor(Qt::PointingHandCursor);
        css += QStringLiteral("QPushButton#%1:pressed { background: #333; }").arg(name);
    }
    if (look.greyWhenDisabled)
        css += QStringLiteral("QPushButton#%1:disabled { background: #9e9e9e; }").arg(name);
    b->setStyleSheet(css);
    return b;
}

} // namespace WidgetStyle
