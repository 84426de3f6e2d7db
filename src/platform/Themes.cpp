/*
 * Builds the program's colour themes. Each scheme is a fixed set of colour strings poured into a
 * single style sheet template, and applying one resets the application's palette to the style's
 * standard one and installs that sheet. Lookup is by exact name, " (internal)" suffix included;
 * shownName() strips that suffix for display. A name that matches no scheme gets the plain look,
 * an empty sheet, and the file-level current name then records the plain name, "0".
 */
#include "platform/Themes.h"
#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QVector>

// the images live in the library; a program linking it statically registers them here
static void initImages() { Q_INIT_RESOURCE(themes); }

namespace {

// The colours a theme is made of; one style sheet template turns them into the look.
struct Scheme {
    // The lookup key, compared exactly with the caller's string, case and suffix included.
    const char* name;
    const char* window;      // window background
    const char* surface;     // group boxes, cards, menus
    const char* card;        // day box and customer box
    const char* text;        // ordinary text
    const char* muted;       // secondary text and borders
    const char* primary;     // bars, titles, buttons (gradient top)
    const char* primaryDark; // gradient bottom, pressed, borders
    const char* onPrimary;   // text on primary
    const char* accent;      // the save button
    const char* accentDark;
    const char* input;       // edit background
    const char* inputText;
    const char* focus;       // focused edit border
};

// Each row's strings follow Scheme's field order, so a colour put in the wrong place shifts every
// role after it. names() lists the rows in this order, and defaultName() must stay equal to the
// first row's name.
const Scheme kSchemes[] = {
    {"TUURKUAZ (internal)", "#e6f4f5", "#ffffff", "#f2fbfb", "#17373c", "#8fb9bd",
     "#19b3c0", "#0b7c87", "#ffffff", "#ff8a3d", "#d9631a", "#ffffff", "#10292c", "#ff8a3d"},
    {"GECE MAVİSİ (internal)", "#151b2b", "#1f2740", "#26304d", "#e4eaf6", "#4a5a80",
     "#3f73e0", "#2449a6", "#ffffff", "#21b36b", "#168150", "#0f1424", "#f2f5fb", "#5aa0ff"},
    {"ZÜMRÜT (internal)", "#eaf6ee", "#ffffff", "#f3fbf5", "#173b25", "#8fc3a1",
     "#2fa463", "#1d7544", "#ffffff", "#f0a81c", "#c68408", "#ffffff", "#0f2a19", "#f0a81c"},
    {"FINDIK (internal)", "#f5ede3", "#fffaf4", "#fbf3e8", "#3b2616", "#c7a585",
     "#9a6533", "#6b421d", "#ffffff", "#4f9a3e", "#35722a", "#ffffff", "#2e1d10", "#d9892f"},
    {"GÜN BATIMI (internal)", "#fdf0e8", "#ffffff", "#fff6f0", "#3d1f12", "#e0ab8f",
     "#ea6b3d", "#b8461f", "#ffffff", "#2c7ed6", "#1b5ca6", "#ffffff", "#2b140a", "#2c7ed6"},
    {"GRAFİT (internal)", "#262a31", "#30353e", "#383e49", "#e8ecf1", "#59616e",
     "#56606e", "#3a414c", "#ffffff", "#ff9f1c", "#d17f0a", "#1d2026", "#f4f6f8", "#ff9f1c"},
    {"LAVANTA (internal)", "#f1edf8", "#ffffff", "#f7f4fc", "#2b2140", "#b7a8d6",
     "#7b5cc4", "#563b99", "#ffffff", "#1fa88a", "#147a64", "#ffffff", "#1f1730", "#1fa88a"},
};

// Starts as the plain name, matching plainName(), until apply() records a choice.
QString g_current = QStringLiteral("0");

// A linear search by exact string. The empty name and "0" match no row and give nullptr, just as
// an unknown name does.
const Scheme* find(const QString& name)
{
    for (const Scheme& s : kSchemes)
        if (name == QString::fromUtf8(s.name))
            return &s;
    return nullptr;
}

// No font sizes or weights here: windows size their own fonts (screen scaling), and a font in a
// style sheet would override them.
QString render(const Scheme& s)
{
    // @name placeholders are replaced in the order below, and the #names match widgets by object
    // name. The colour strings go in verbatim, so each must be text that a style sheet accepts.
    QString css = QStringLiteral(R"(
QMainWindow, QDialog, ToolWindow { background: @window; color: @text; }
QWidget { color: @text; }
QLabel { background: transparent; }
QToolTip { background: @surface; color: @text; border: 1px solid @muted; padding: 4px; }
QToolButton { background: @surface; color: @text; border: 1px solid @muted; border-radius: 6px; padding: 6px 10px; }
QToolButton:hover { border-color: @focus; }
QToolButton:pressed, QToolButton:checked { background: @muted; }
QToolButton:disabled { color: @muted; }
QFileDialog QToolButton { background: transparent; border: none; padding: 2px; }

#sPanel2 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @surface, stop:1 @window);
           border-bottom: 1px solid @muted; }
#sPanel4 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @primary, stop:1 @primaryDark);
           border-top: 1px solid @primaryDark; border-bottom: 2px solid @primaryDark; }
#sPanel4 QScrollArea, #sPanel4 QScrollArea > QWidget > QWidget { background: transparent; border: none; }
#sPanel4 QToolButton { background: transparent; color: @onPrimary; border: 1px solid transparent;
                       border-radius: 8px; padding: 2px 6px; }
#sPanel4 QToolButton:hover { background: rgba(255,255,255,40); border-color: rgba(255,255,255,90); }
#sPanel4 QToolButton:pressed, #sPanel4 QToolButton:checked { background: rgba(0,0,0,50); }
#sPanel4 QToolButton::menu-indicator { subcontrol-position: bottom center; subcontrol-origin: padding; }
#sPanel1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @primary, stop:1 @primaryDark);
           border: none; }
#sPanel1 QLabel { color: @onPrimary; }

QGroupBox { background: @surface; border: 2px solid @primary; border-radius: 12px; margin-top: 14px;
            padding-top: 10px; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top center; padding: 3px 18px;
                   color: @onPrimary; border-radius: 8px;
                   background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @primary, stop:1 @primaryDark); }

QPushButton { color: @onPrimary; border: 1px solid @primaryDark; border-radius: 9px; padding: 4px 10px;
              background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @primary, stop:1 @primaryDark); }
QPushButton:hover { border: 2px solid @focus; }
QPushButton:pressed { background: @primaryDark; padding-top: 6px; }
QPushButton:disabled { background: @muted; border-color: @muted; color: @window; }
QPushButton#Button3 { border: 1px solid @accentDark;
                      background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @accent, stop:1 @accentDark); }
QPushButton#Button3:pressed { background: @accentDark; }
QPushButton#Button3:disabled { background: @muted; border-color: @muted; }

QLineEdit, QComboBox, QDateEdit, QDateTimeEdit, QSpinBox, QDoubleSpinBox, QPlainTextEdit, QTextEdit {
    background: @input; color: @inputText; border: 2px solid @muted; border-radius: 7px; padding: 1px 4px;
    selection-background-color: @primary; selection-color: @onPrimary; }
QLineEdit:focus, QComboBox:focus, QDateEdit:focus, QDateTimeEdit:focus, QSpinBox:focus,
QDoubleSpinBox:focus, QPlainTextEdit:focus, QTextEdit:focus { border-color: @focus; }
QLineEdit:disabled, QComboBox:disabled { color: @muted; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 22px; border: none; }
QComboBox::down-arrow { image: url(@arrowDown); width: 12px; height: 8px; }
QAbstractSpinBox { padding-right: 24px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: border; width: 24px; border: none;
                                                             background: transparent; }
QAbstractSpinBox::up-button { subcontrol-position: top right; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; }
QAbstractSpinBox::up-button:pressed, QAbstractSpinBox::down-button:pressed { background: @muted; }
QAbstractSpinBox::up-arrow { image: url(@arrowUp); width: 10px; height: 7px; }
QAbstractSpinBox::down-arrow { image: url(@arrowDown); width: 10px; height: 7px; }
QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid @muted; border-radius: 4px; background: @input; }
QCheckBox::indicator:checked { background: @primary; border-color: @primaryDark; image: url(:/themes/images/check.png); }
QCheckBox::indicator:disabled { background: @window; }
QRadioButton::indicator { width: 18px; height: 18px; border: 2px solid @muted; border-radius: 11px; background: @input; }
QRadioButton::indicator:checked { border-color: @primaryDark;
    background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 @primary, stop:0.5 @primary,
                                stop:0.6 @input, stop:1 @input); }
QRadioButton::indicator:disabled { background: @window; }
QComboBox QAbstractItemView { background: @surface; color: @text; selection-background-color: @primary;
                              selection-color: @onPrimary; border: 1px solid @muted; }

#Panel26, #Panel28 { background: @card; border: 2px solid @primary; border-radius: 12px; }
#Panel26 QLabel, #Panel28 QLabel { background: transparent; }

QMenu { background: @surface; color: @text; border: 1px solid @primaryDark; padding: 4px; }
QMenu::item { padding: 10px 28px 10px 18px; border-radius: 6px; }
QMenu::item:selected { background: @primary; color: @onPrimary; }
QMenu::separator { height: 1px; background: @muted; margin: 4px 8px; }

QTableView { background: @input; color: @inputText; gridline-color: @muted; border: 1px solid @muted; }
QCheckBox, QRadioButton { background: transparent; }
QScrollBar:horizontal { height: 14px; background: @window; border: none; }
QScrollBar:vertical { width: 14px; background: @window; border: none; }
QScrollBar::handle { background: @muted; border-radius: 6px; min-width: 30px; min-height: 30px; }
QScrollBar::handle:hover { background: @primary; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QMessageBox QPushButton { min-width: 90px; min-height: 34px; }
)");
    // Example: replacing @primary first would turn "@primaryDark" into "#19b3c0Dark" for the first
    // scheme; @input and @inputText, and @accent and @accentDark, pair the same way.
    const std::pair<const char*, const char*> vars[] = {
        // longer names first so that @primaryDark is not eaten by @primary
        {"@primaryDark", s.primaryDark}, {"@accentDark", s.accentDark}, {"@onPrimary", s.onPrimary},
        {"@inputText", s.inputText},     {"@window", s.window},         {"@surface", s.surface},
        {"@card", s.card},               {"@text", s.text},             {"@muted", s.muted},
        {"@primary", s.primary},         {"@accent", s.accent},         {"@input", s.input},
        {"@focus", s.focus},
    };
    // Replaces every occurrence; no colour value contains "@", so one replacement never produces
    // another placeholder.
    for (const auto& [key, value] : vars)
        css.replace(QLatin1String(key), QLatin1String(value));
    // the drop-down arrow takes the colour class of the text it sits beside
    const bool lightText = QColor(QLatin1String(s.inputText)).lightness() > 128;
    const QLatin1String tone = lightText ? QLatin1String("light") : QLatin1String("dark");
    // No colour key is a prefix of @arrowDown or @arrowUp, so these survive the colour pass and
    // are replaced here.
    css.replace(QLatin1String("@arrowDown"), QStringLiteral(":/themes/images/arrow-down-%1.png").arg(tone));
    css.replace(QLatin1String("@arrowUp"), QStringLiteral(":/themes/images/arrow-up-%1.png").arg(tone));
    return css;
}

} // namespace

namespace Themes {

QString defaultName() { return QStringLiteral("TUURKUAZ (internal)"); }
// No scheme is named "0", so find() misses it and apply() treats it as a request for the plain
// look.
QString plainName() { return QStringLiteral("0"); }
QString plainCaption() { return QStringLiteral("Standart Görünüm"); }

QStringList names()
{
    QStringList out;
    for (const Scheme& s : kSchemes)
        out << QString::fromUtf8(s.name);
    return out;
}

// Example: "ZÜMRÜT (internal)" gives "ZÜMRÜT", and a name without the suffix comes back unchanged.
QString shownName(const QString& name)
{
    static const QString kMark = QStringLiteral(" (internal)");
    return name.endsWith(kMark) ? name.chopped(kMark.size()) : name;
}

bool isKnown(const QString& name) { return find(name) != nullptr; }

// Renders without applying; it is empty for the plain name, an empty name or an unknown one.
QString styleSheet(const QString& name)
{
    const Scheme* s = find(name);
    return s ? render(*s) : QString();
}

bool apply(const QString& name)
{
    // Registers the image resources on every call, so the arrow and check images that the sheet
    // names can be found.
    initImages();
    const Scheme* s = find(name);
    if (qApp) {
        // Resetting to the style's standard palette and then setting an empty sheet for the plain
        // look leaves the style's own colours.
        qApp->setPalette(qApp->style()->standardPalette());
        qApp->setStyleSheet(s ? render(*s) : QString());
    }
    // An unknown name is recorded as plain, so current() only ever returns a scheme's name or "0".
    g_current = s ? QString::fromUtf8(s->name) : plainName();
    // Example: apply("MAVİ") installs an empty sheet, records "0" and returns false; an empty name
    // or "0" does the same but returns true.
    return s != nullptr || name.isEmpty() || name == plainName();
}

QString current() { return g_current; }

} // namespace Themes
