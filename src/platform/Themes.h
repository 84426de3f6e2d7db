#pragma once
#include <QString>
#include <QStringList>

// Named looks of the whole application. "0" (or an empty name) is the plain look; every other
// name is one of the built-in style sheets, "TUURKUAZ (internal)" the default.
namespace Themes {
QString defaultName();                 // "TUURKUAZ (internal)"
QString plainName();                   // "0"
QString plainCaption();                // selector entry of the plain look (index 0)
QStringList names();                   // built-in themes, the default first
// What the operator reads for a theme: its name without the "(internal)" that marks the
// built-in ones in the stored setting ("TUURKUAZ (internal)" reads "TUURKUAZ").
QString shownName(const QString& name);
bool isKnown(const QString& name);
QString styleSheet(const QString& name);   // empty for the plain look and unknown names

// Applies the look to the application. An unknown name falls back to the plain look and
// returns false.
bool apply(const QString& name);
QString current();                     // name applied last ("0" when plain)
}
