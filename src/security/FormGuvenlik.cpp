/*
 * Implements a fixed-size keypad lock window. buildUi lays out a 960x640 window with a name label,
 * a hidden password field and a 3x4 key grid. FormCreate then fills in the name from the producer
 * table and rounds the keys. Digit keys and keyboard digits append to the hidden field. The enter
 * key, Return or Enter hashes the entry with MD5 and looks for a user row whose Sifre column holds
 * that digest. A match sets m_unlocked and closes the window, while the cancel key, or any close
 * without that flag, calls endProgram.
 */
#include "security/FormGuvenlik.h"
#include "data/Session.h"
#include "data/ViewScope.h"
#include "platform/Guard.h"
#include "platform/Regional.h"
#include "platform/Messages.h"
#include "security/MD5.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

// Global handle to the lock window. QPointer turns null once the window is destroyed, and
// openToolWindow receives it.
QPointer<TFormGUVENLIK> FormGUVENLIK;

// Held in a std::function so it can be replaced. By default it asks the event loop to exit with
// code 0.
std::function<void()> TFormGUVENLIK::endProgram = [] { QCoreApplication::exit(0); };

namespace {

constexpr int kKey = 120;        // square keys, large enough for a finger
constexpr int kGap = 14;
// Origin of the keypad grid in window pixels. Three columns take 3 x 120 + 2 x 14 = 388 px, ending
// at x = 920 inside the 960 px window.
constexpr int kKeypadLeft = 532;
constexpr int kKeypadTop = 40;

// The region from (2, 2) to (width - 2, height - 2) with 15 x 15 corner ellipses.
void roundKey(QWidget* key)
{
    QPainterPath path;
    // The mask follows the rounded outline, so clicks on the cut corners miss the key. It is
    // computed from the key's current size, so it must run after setGeometry.
    path.addRoundedRect(QRectF(2, 2, key->width() - 4, key->height() - 4), 7.5, 7.5);
    key->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

QString keyStyle(const char* top, const char* bottom, const char* pressed, const char* text, int px)
{
    // Placeholders %1 to %5 are the gradient top and bottom, the pressed colour, the text colour
    // and the font size in px. The integer size goes through a separate arg call from the four
    // strings.
    return QStringLiteral(
               "QPushButton { margin: 2px; border-radius: 7px; border: 1px solid rgba(0,0,0,90);"
               " color: %4; font-weight: bold; font-size: %5px;"
               " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); }"
               "QPushButton:pressed { background: %3; }")
        .arg(QLatin1String(top), QLatin1String(bottom), QLatin1String(pressed), QLatin1String(text))
        .arg(px);
}

} // namespace

TFormGUVENLIK::TFormGUVENLIK(Session* session, QWidget* mainWindow)
    : ToolWindow(mainWindow, true), m_session(session)
{
    setObjectName(QStringLiteral("FormGUVENLIK"));
    setWindowTitle(QStringLiteral("GÜVENLİK"));
    // buildUi must run first: FormCreate uses sLabelFX2 and the keys it creates.
    buildUi();
    FormCreate();
}

void TFormGUVENLIK::buildUi()
{
    setFixedSize(960, 640);
    setFocusPolicy(Qt::StrongFocus);

    auto* title = new QLabel(QStringLiteral("VELDORAN OTOMASYON PROGRAMI"), this);
    title->setObjectName(QStringLiteral("Label3"));
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(40, 70, 460, 30);
    title->setStyleSheet(QStringLiteral("color: #9fc7ff; font-size: 17px; font-weight: bold; letter-spacing: 2px;"));

    sLabelFX2 = new QLabel(QStringLiteral("ZEMRA"), this);
    sLabelFX2->setObjectName(QStringLiteral("sLabelFX2"));
    sLabelFX2->setAlignment(Qt::AlignCenter);
    sLabelFX2->setWordWrap(true);
    sLabelFX2->setGeometry(40, 120, 460, 200);
    sLabelFX2->setStyleSheet(QStringLiteral("color: white; font-size: 46px; font-weight: bold;"));

    auto* hint = new QLabel(QStringLiteral("Şifrenizi tuşlayıp\n\"SİSTEME GİR\" düğmesine basın."), this);
    hint->setObjectName(QStringLiteral("Label2"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setGeometry(40, 500, 460, 60);
    hint->setStyleSheet(QStringLiteral("color: #d6e6f5; font-size: 18px;"));

    // Held only here; nothing on screen echoes the typed digits.
    tsifre = new QLineEdit(this);
    tsifre->setObjectName(QStringLiteral("tsifre"));
    tsifre->setEchoMode(QLineEdit::Password);
    tsifre->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    tsifre->hide();

    const QString digitStyle = keyStyle("#ffffff", "#d9e4ef", "#a9c4de", "#14304d", 44);
    // Holds the addresses of the member pointers, so the loop can store each new button in its
    // BitBtn member.
    QPushButton** keys[12] = {&BitBtn1, &BitBtn2, &BitBtn3, &BitBtn4, &BitBtn5, &BitBtn6,
                              &BitBtn7, &BitBtn8, &BitBtn9, &BitBtn10, &BitBtn11, &BitBtn12};
    const char* captions[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0",
                                "SİSTEME\nGİR", "VAZGEÇ"};
    // Rows: 1 2 3 / 4 5 6 / 7 8 9 / VAZGEÇ 0 SİSTEME GİR
    const int rows[12] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    // For example, index 10, the enter key, sits at column 2 of row 3: x = 532 + 2 x 134 = 800, y
    // = 40 + 3 x 134 = 442.
    const int cols[12] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 1, 2, 0};
    for (int i = 0; i < 12; ++i) {
        auto* key = new QPushButton(QString::fromUtf8(captions[i]), this);
        key->setObjectName(QStringLiteral("BitBtn%1").arg(i + 1));
        key->setFocusPolicy(Qt::NoFocus);   // keys typed on a keyboard go to the window
        key->setGeometry(kKeypadLeft + cols[i] * (kKey + kGap), kKeypadTop + rows[i] * (kKey + kGap), kKey, kKey);
        key->setCursor(Qt::PointingHandCursor);
        key->setStyleSheet(digitStyle);
        *keys[i] = key;
    }
    // The loop gave every key the digit style. The enter and cancel keys are restyled green and
    // red with a smaller font so their two-word captions fit.
    BitBtn11->setStyleSheet(keyStyle("#3fbf6a", "#1f8a45", "#176b35", "#ffffff", 20));
    BitBtn12->setStyleSheet(keyStyle("#e2574c", "#b02a20", "#8a1f17", "#ffffff", 20));

    Label1 = new QLabel(QStringLiteral("Fabrika çıkış şifresi: %1").arg(QLatin1String(kFactoryPassword)), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    // Sits 16 px below the fourth row, at y = 40 + 480 + 42 + 16 = 578, spanning the keypad's 388
    // px width.
    Label1->setGeometry(kKeypadLeft, kKeypadTop + 4 * kKey + 3 * kGap + 16, 3 * kKey + 2 * kGap, 30);
    Label1->setStyleSheet(QStringLiteral("color: #ffd166; font-size: 17px;"));

    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TFormGUVENLIK::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, guarded(this, &TFormGUVENLIK::BitBtn2Click));
    connect(BitBtn3, &QPushButton::clicked, this, guarded(this, &TFormGUVENLIK::BitBtn3Click));
    connect(BitBtn4, &QPushButton::clicked, this, guarded(this, &TFormGUVENLIK::BitBtn4Click));
    connect(BitBtn5, &QPushButton::clicked, this, guarded(this, &TFormGUVENLIK::BitBtn5Click));
    connect(BitBtn6, &QPushButton::clicked, this, guarded(this, &TFormGUVENLIK::BitBtn6Click));
    connect(BitBtn7, &QPushButton::clicked, this, guarded(this, &TFormGUVENLIK::BitBtn7Click));
    connect(BitBtn8, &QPushButton::clicked, this, guarded(this, &TFormGUVENLIK::BitBtn8Click));
    connect(BitBtn9, &QPushButton::clicked, this, guarded(this, &TFormGUVENLIK::BitBtn9Click));
    connect(BitBtn10, &QPushButton::clicked, this, guarded(this, &TFormGUVENLIK::BitBtn10Click));
    connect(BitBtn11, &QPushButton::clicked, this, guarded(this, &TFormGUVENLIK::BitBtn11Click));
    connect(BitBtn12, &QPushButton::clicked, this, guarded(this, &TFormGUVENLIK::BitBtn12Click));
}

void TFormGUVENLIK::FormCreate()
{
    // The main window is disabled by the tool-window base while the lock is open.
    Dataset* profile = m_session->tableUreticiler;
    // The label keeps its initial text when the table is closed or empty. Otherwise it shows
    // UreticiAdi of the current row.
    if (profile->isOpen() && !profile->isEmpty())
        sLabelFX2->setText(profile->fieldByName(QStringLiteral("UreticiAdi")).asString());

    // Runs after buildUi has set each key's geometry, which the mask depends on.
    for (QPushButton* key : {BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6, BitBtn7, BitBtn8,
                             BitBtn9, BitBtn10, BitBtn11, BitBtn12})
        roundKey(key);
}

void TFormGUVENLIK::appendDigit(const QString& digit)
{
    // Digits pile up without limit. Only a wrong password in BitBtn11Click clears them.
    tsifre->setText(tsifre->text() + digit);
}

void TFormGUVENLIK::BitBtn1Click() { appendDigit(QStringLiteral("1")); }
void TFormGUVENLIK::BitBtn2Click() { appendDigit(QStringLiteral("2")); }
void TFormGUVENLIK::BitBtn3Click() { appendDigit(QStringLiteral("3")); }
void TFormGUVENLIK::BitBtn4Click() { appendDigit(QStringLiteral("4")); }
void TFormGUVENLIK::BitBtn5Click() { appendDigit(QStringLiteral("5")); }
void TFormGUVENLIK::BitBtn6Click() { appendDigit(QStringLiteral("6")); }
void TFormGUVENLIK::BitBtn7Click() { appendDigit(QStringLiteral("7")); }
void TFormGUVENLIK::BitBtn8Click() { appendDigit(QStringLiteral("8")); }
void TFormGUVENLIK::BitBtn9Click() { appendDigit(QStringLiteral("9")); }
void TFormGUVENLIK::BitBtn10Click() { appendDigit(QStringLiteral("0")); }

void TFormGUVENLIK::BitBtn11Click()
{
    // An empty entry only prompts and never queries the table.
    if (tsifre->text().isEmpty()) {
        Messages::info(QStringLiteral("Lütfen Önce Şifreyi Giriniz."));
        return;
    }
    // the users view is narrowed to the digest only for this check: no filter is left behind
    ViewScope users(m_session->tableKullanicilar);
    // The filter is cleared first, so isEmpty tests the whole table and not a view narrowed
    // elsewhere.
    users.clearFilter();
    if (users->isEmpty())
        return;   // no user rows: the lock stays, silently
    // Only the MD5 hex digest of the entry goes into the filter, quoted, never the typed text.
    users.setFilter(QStringLiteral("[Sifre]=") + quoted(MD5Hex(tsifre->text())));
    if (!users->isEmpty()) {
        // The flag is set before close(), so closeEvent lets the window go without ending the
        // program.
        m_unlocked = true;
        close();
        return;
    }
    // A wrong entry is wiped, so the next attempt starts from nothing.
    tsifre->clear();
    Messages::info(QStringLiteral("Şifreniz doğru değildir."));
}

void TFormGUVENLIK::BitBtn12Click()
{
    endProgram();
}

void TFormGUVENLIK::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    // Qt::Key_0 to Qt::Key_9 are consecutive, so key - Key_0 is the digit. Numeric keypad digits
    // arrive with the same codes.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        appendDigit(QString(QChar('0' + (key - Qt::Key_0))));
        return;
    }
    // Return and keypad Enter both act like the enter key on screen.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        BitBtn11Click();
        return;
    }
    ToolWindow::keyPressEvent(e);
}

void TFormGUVENLIK::closeEvent(QCloseEvent* e)
{
    // Leaving the lock any other way than by a matching password is leaving the program:
    // a close request from the window system must not hand over an unlocked main window.
    if (!m_unlocked)
        endProgram();
    // The event goes on to the base either way. The default endProgram takes effect only when
    // control returns to the event loop.
    ToolWindow::closeEvent(e);
}

void TFormGUVENLIK::showEvent(QShowEvent* e)
{
    ToolWindow::showEvent(e);
    // The keys take no focus, so the window itself takes it after showing; otherwise typed digits
    // would not reach keyPressEvent.
    centre();
    activateWindow();
    setFocus();
}

void TFormGUVENLIK::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, height());
    bg.setColorAt(0, QColor(0x1b, 0x3a, 0x5c));
    bg.setColorAt(1, QColor(0x0b, 0x18, 0x28));
    p.fillRect(rect(), bg);
    p.setPen(QPen(QColor(0x51, 0xa8, 0xff), 3));
    p.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    // divider between the name and the keypad
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    // Vertical divider 20 px left of the keypad, at x = 512, stopping 40 px short of the top and
    // bottom.
    p.drawLine(QPointF(kKeypadLeft - 20, 40), QPointF(kKeypadLeft - 20, height() - 40));

    // padlock
    const QPointF c(270, 400);
    p.setPen(QPen(QColor(0x9f, 0xc7, 0xff), 10, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Shackle: the upper half of a 60x70 ellipse. Qt angles are in sixteenths of a degree, so 180
    // x 16 is a half turn counter-clockwise from three o'clock.
    p.drawArc(QRectF(c.x() - 30, c.y() - 62, 60, 70), 0, 180 * 16);
    // The legs run down to y - 10, just past the body's top edge at y - 12, so no gap shows where
    // they meet.
    p.drawLine(QPointF(c.x() - 30, c.y() - 27), QPointF(c.x() - 30, c.y() - 10));
    p.drawLine(QPointF(c.x() + 30, c.y() - 27), QPointF(c.x() + 30, c.y() - 10));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9f, 0xc7, 0xff));
    // Body of 96x72 px, filled with no outline, with the keyhole's round top and stem cut out in
    // the background colour below.
    p.drawRoundedRect(QRectF(c.x() - 48, c.y() - 12, 96, 72), 10, 10);
    p.setBrush(QColor(0x12, 0x2a, 0x44));
    p.drawEllipse(QPointF(c.x(), c.y() + 18), 9, 9);
    p.drawRect(QRectF(c.x() - 3.5, c.y() + 18, 7, 22));
}

void showKeypadLock(Session* session, QWidget* mainWindow)
{
    openToolWindow(FormGUVENLIK, session, mainWindow);
}
