/*
 * Returns the primary screen's width or available height, or a positive override when one is set;
 * with no primary screen, each returns 0.
 */
#include "platform/Screen.h"
#include <QGuiApplication>
#include <QScreen>

namespace Screen {
int widthOverride = 0;

int width()
{
    if (widthOverride > 0) return widthOverride;
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 0;
}

int heightOverride = 0;

int availableHeight()
{
    if (heightOverride > 0) return heightOverride;
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry().height() : 0;
}
} // namespace Screen
