#pragma once
#include <QSize>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The small building blocks the windows share for their looks: pixel fonts, bold captions and
// the coloured command buttons.
namespace WidgetStyle {

// Pixel size, not points: the windows are laid out in pixels and scaled as a whole.
void setPixelFont(QWidget* w, int px, bool bold = false);
// An unnamed caption in a pixel font.
QLabel* captionLabel(const QString& text, QWidget* parent, int px = 10, bool bold = true);
// A named caption in bold.
QLabel* boldLabel(const QString& name, const QString& text, QWidget* parent, int px);

struct ButtonLook {
    int fontPx = 15;
    QSize minimum{0, 46};
    int radius = 6;
    QString padding = QStringLiteral("4px 14px");   // empty: none
    bool darkWhilePressed = true;                    // with the hand cursor
    bool greyWhenDisabled = false;

    // The account windows' buttons: no shade while pressed, grey while disabled.
    static ButtonLook flat(int fontPx, int height, int paddingX)
    {
        ButtonLook l;
        l.fontPx = fontPx;
        l.minimum = QSize(0, height);
        l.padding = QStringLiteral("4px %1px").arg(paddingX);
        l.darkWhilePressed = false;
        l.greyWhenDisabled = true;
        return l;
    }
};
// A button in a solid colour with bold white text, named `name`.
QPushButton* colourButton(const QString& name, const QString& text, const QString& colour, QWidget* parent,
                          const ButtonLook& look = {});

} // namespace WidgetStyle
