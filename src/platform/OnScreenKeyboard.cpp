#include "platform/OnScreenKeyboard.h"
#include "platform/Guard.h"
#include "platform/Regional.h"
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

QPointer<OnScreenKeyboard> OnScreenKeyboard::s_keyboard;

namespace {
// Turkish lower case of a keycap: I is dotless ı, İ is i.
QString lowerOfCap(const QString& cap)
{
    if (cap == QStringLiteral("I")) return QStringLiteral("ı");
    if (cap == QStringLiteral("İ")) return QStringLiteral("i");
    return cap.toLower();
}

const char* const kFunctionKey = "islev";
}

OnScreenKeyboard* OnScreenKeyboard::instance()
{
    if (!s_keyboard) s_keyboard = new OnScreenKeyboard;
    return s_keyboard;
}

OnScreenKeyboard* OnScreenKeyboard::existing() { return s_keyboard; }

void OnScreenKeyboard::toggle()
{
    OnScreenKeyboard* k = instance();
    k->setWanted(!k->m_wanted);
}

void OnScreenKeyboard::setWanted(bool on)
{
    m_wanted = on;
    if (!on) {
        hide();
        return;
    }
    place();
    followWindows(true);
}

OnScreenKeyboard::OnScreenKeyboard() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("EkranKlavyesi"));
    setWindowTitle(QStringLiteral("Klavye"));
    // No Qt parent: a tool window disables its opener, and a child of the disabled main window
    // would be disabled with it. Never activated, so the box being typed into keeps the focus.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_QuitOnClose, false);   // the program ends with its main window
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::NoFocus);
    build();
    place();

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() != this) m_lastTarget = now;
        followWindows(false);
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &OnScreenKeyboard::windowFocusChanged);
    if (QWidget* w = QApplication::focusWidget(); w && w->window() != this) m_lastTarget = w;
}

OnScreenKeyboard::~OnScreenKeyboard() = default;

void OnScreenKeyboard::build()
{
    auto chars = [](const QString& caps) {
        std::vector<Key> row;
        for (const QChar c : caps) row.push_back({lowerOfCap(QString(c)), QString(c), 1, nullptr});
        return row;
    };
    auto fn = [](const char* name, double units) { return Key{QString(), QString::fromUtf8(name), units, nullptr}; };
    auto gap = [](double units) { return Key{QString(), QString(), units, nullptr}; };

    std::vector<Key> digits = chars(QStringLiteral("1234567890-"));
    digits.push_back(fn("Sil", 2));
    std::vector<Key> top{gap(0.5)};
    for (Key& k : chars(QStringLiteral("QWERTYUIOPĞÜ"))) top.push_back(k);
    std::vector<Key> home = chars(QStringLiteral("ASDFGHJKLŞİ"));
    home.push_back(fn("Enter", 2));
    std::vector<Key> bottom{fn("Buyuk", 2)};
    for (Key& k : chars(QStringLiteral("ZXCVBNMÖÇ,."))) bottom.push_back(k);
    std::vector<Key> last{fn("Tasi", 2), fn("Bosluk", 9), fn("Gizle", 2)};
    m_rows = {digits, top, home, bottom, last};

    for (auto& row : m_rows) {
        for (Key& k : row) {
            if (k.cap.isEmpty()) continue;
            auto* b = new QPushButton(this);
            b->setObjectName(QStringLiteral("tus_") + k.cap);
            b->setFocusPolicy(Qt::NoFocus);
            k.button = b;
            if (!k.base.isEmpty()) {
                const QString base = k.base;
                connect(b, &QPushButton::clicked, this, [this, base] { Guard::run([&] { typeCharacter(base); }); });
                continue;
            }
            b->setProperty(kFunctionKey, true);
            if (k.cap == QLatin1String("Sil")) {
                b->setText(QStringLiteral("⌫ Sil"));
                b->setAutoRepeat(true);   // held down, it keeps deleting
                connect(b, &QPushButton::clicked, this, [this] { Guard::run([&] { sendKey(Qt::Key_Backspace, QStringLiteral("\b")); }); });
            } else if (k.cap == QLatin1String("Enter")) {
                b->setText(QStringLiteral("Enter ↵"));
                connect(b, &QPushButton::clicked, this, [this] { Guard::run([&] { sendKey(Qt::Key_Return, QStringLiteral("\r")); }); });
            } else if (k.cap == QLatin1String("Bosluk")) {
                b->setText(QStringLiteral("Boşluk"));
                b->setProperty(kFunctionKey, false);
                connect(b, &QPushButton::clicked, this, [this] { Guard::run([&] { sendKey(Qt::Key_Space, QStringLiteral(" ")); }); });
            } else if (k.cap == QLatin1String("Buyuk")) {
                b->setText(QStringLiteral("⇧ BÜYÜK"));
                b->setCheckable(true);
                connect(b, &QPushButton::toggled, this, [this](bool on) { setUpperCase(on); });
            } else if (k.cap == QLatin1String("Tasi")) {
                b->setText(QStringLiteral("▲ Yukarı"));
                connect(b, &QPushButton::clicked, this, [this] {
                    m_atTop = !m_atTop;
                    place();
                });
            } else if (k.cap == QLatin1String("Gizle")) {
                b->setText(QStringLiteral("Gizle ✕"));
                connect(b, &QPushButton::clicked, this, [this] { setWanted(false); });
            }
        }
    }
    relabel();
}

void OnScreenKeyboard::relabel()
{
    for (auto& row : m_rows)
        for (Key& k : row)
            if (k.button && !k.base.isEmpty())
                k.button->setText(m_upper ? TurkceBuyukHarf(k.base) : k.base);
    for (auto& row : m_rows)
        for (Key& k : row)
            if (k.button && k.cap == QLatin1String("Tasi"))
                k.button->setText(m_atTop ? QStringLiteral("▼ Aşağı") : QStringLiteral("▲ Yukarı"));
}

void OnScreenKeyboard::setUpperCase(bool on)
{
    if (m_upper == on) return;
    m_upper = on;
    if (auto* b = findChild<QPushButton*>(QStringLiteral("tus_Buyuk")); b && b->isChecked() != on) b->setChecked(on);
    relabel();
}

void OnScreenKeyboard::place()
{
    QScreen* s = nullptr;
    if (QWidget* t = target()) s = t->window()->screen();
    if (!s) s = QGuiApplication::primaryScreen();
    const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);

    // sized for fingers: keys at least 56 px each way, wider on wide screens; on a 768 px high
    // desk the five rows keep to about 40% of the height
    const int unit = qBound(56, area.width() / 16, 96);
    const int keyHeight = qBound(56, area.height() / 14, 80);
    const int gapPx = qMax(4, unit / 14);
    const int margin = gapPx * 2;
    double rowUnits = 0;
    for (const auto& row : m_rows) {
        double u = 0;
        for (const Key& k : row) u += k.units;
        rowUnits = qMax(rowUnits, u);
    }
    int y = margin;
    for (auto& row : m_rows) {
        double x = 0;
        for (Key& k : row) {
            if (k.button)
                k.button->setGeometry(margin + qRound(x * unit), y, qRound(k.units * unit) - gapPx, keyHeight);
            x += k.units;
        }
        y += keyHeight + gapPx;
    }
    const int w = margin * 2 + qRound(rowUnits * unit) - gapPx;
    const int h = y - gapPx + margin;
    setFixedSize(w, h);

    setStyleSheet(QStringLiteral(
        "OnScreenKeyboard { background: #2e3440; border: 1px solid #1c2029; }"
        "QPushButton { background: #fbfbfc; color: #15181d; border: 1px solid #8f96a3;"
        "  border-bottom: 3px solid #6b7280; border-radius: 8px; }"
        "QPushButton:pressed { background: #bcd3f7; border-bottom: 1px solid #6b7280; }"
        "QPushButton[islev=\"true\"] { background: #d8dde5; }"
        "QPushButton[islev=\"true\"]:pressed { background: #bcd3f7; }"
        "QPushButton:checked { background: #f5b83d; border-color: #a86f00; }"));
    relabel();
    // letters large; a function key's word shrinks until it fits its key
    const int fontPx = qMax(18, keyHeight * 2 / 5);
    for (auto& row : m_rows)
        for (Key& k : row) {
            if (!k.button) continue;
            QFont font = k.button->font();
            font.setBold(true);
            int px = k.base.isEmpty() ? qMax(14, fontPx * 3 / 4) : fontPx;
            for (;; --px) {
                font.setPixelSize(px);
                if (px <= 10 || QFontMetrics(font).horizontalAdvance(k.button->text()) <= k.button->width() - 24) break;
            }
            k.button->setFont(font);
        }

    const int left = area.x() + (area.width() - w) / 2;
    const int top = m_atTop ? area.y() : area.y() + area.height() - h;
    move(qMax(area.x(), left), qMax(area.y(), top));
}

QWidget* OnScreenKeyboard::target() const
{
    QWidget* w = QApplication::focusWidget();
    if (w && w->window() != this) return w;
    // the platform handed the activation to the keyboard after all, or no window of the program
    // is active: the box focused last is still the one being typed into
    const QWidget* active = QApplication::activeWindow();
    if ((!active || active == this) && m_lastTarget && m_lastTarget->isVisible()) return m_lastTarget;
    return nullptr;
}

void OnScreenKeyboard::typeCharacter(const QString& base)
{
    const QString text = m_upper ? TurkceBuyukHarf(base) : base;
    // the key code a hardware keyboard reports: the upper-case letter (ı and i share Qt::Key_I)
    const QChar c = text.at(0);
    int key = c.toUpper().unicode();
    if (c == QChar(0x0131)) key = Qt::Key_I;
    sendKey(key, text);
}

void OnScreenKeyboard::sendKey(int key, const QString& text)
{
    QPointer<QWidget> t = target();
    if (!t || !t->isEnabled()) return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(t, &press);
    if (!t) return;   // Enter may close the window it was typed into
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(t, &release);
}

void OnScreenKeyboard::windowFocusChanged(QWindow* now)
{
    if (isVisible() && now && now == windowHandle()) {
        // a window manager that ignored the no-focus hint: give the activation back
        if (m_lastTarget && m_lastTarget->window()->isVisible()) m_lastTarget->window()->activateWindow();
        return;
    }
    followWindows(now != nullptr);
}

void OnScreenKeyboard::followWindows(bool raiseIt)
{
    if (!m_wanted) return;
    // a modal message takes every key and click until it is answered, and the keyboard, staying
    // on top, would cover its buttons: it steps aside until the message is gone
    if (QApplication::activeModalWidget()) {
        hide();
        return;
    }
    if (!isVisible()) {
        show();
        raiseIt = true;
    }
    if (raiseIt) raise();   // a tool window just opened stays on top too: keep the keys above it
}

void OnScreenKeyboard::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (QWindow* w = windowHandle()) w->setFlag(Qt::WindowDoesNotAcceptFocus, true);
}
