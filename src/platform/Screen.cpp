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
} // namespace Screen
