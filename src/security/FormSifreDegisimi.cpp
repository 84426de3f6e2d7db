/*
 * Builds and runs the password change window for user row 1 of Kullanicilar. Widgets are placed at
 * fixed positions for a 1177-pixel-wide design screen. FormCreate scales them to the real screen
 * width, reads the stored MD5 digest once and spaces the buttons. BitBtn1Click checks the entries
 * against each other and the old password against that digest, then stores the new digest with the
 * current time and closes.
 */
#include "security/FormSifreDegisimi.h"
#include "data/Session.h"
#include "data/ViewScope.h"
#include "platform/Guard.h"
#include "platform/Screen.h"
#include "platform/Clock.h"
#include "platform/Keyboard.h"
#include "platform/Messages.h"
#include "security/FormGuvenlik.h"
#include "security/MD5.h"
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <cmath>

// Global handle passed to openToolWindow; being a QPointer, it turns null once the window is
// destroyed.
QPointer<TformSifreDegisimi> formSifreDegisimi;

namespace {
// Delphi-style rounding of pixel positions: halves go to the even neighbour.
int roundPixels(double v) { return static_cast<int>(std::nearbyint(v)); }
}

// A positive Screen::widthOverride wins. Otherwise the primary screen's width is used, or the 1177
// design width when there is no screen, which gives a scale factor of 1.
int TformSifreDegisimi::screenWidth()
{
    if (Screen::widthOverride > 0)
        return Screen::widthOverride;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1177;
}

TformSifreDegisimi::TformSifreDegisimi(Session* session, QWidget* opener)
    : ToolWindow(opener, false), m_session(session)
{
    setObjectName(QStringLiteral("formSifreDegisimi"));
    setWindowTitle(QStringLiteral("GÜVENLİK - KULLANICI"));
    buildUi();
    FormCreate();
}

void TformSifreDegisimi::buildUi()
{
    // Design geometry for a screen 1177 pixels wide; FormCreate scales it.
    resize(640, 250);
    // Fonts are set on the widgets, not in the style sheet, so that scaling reaches them.
    setStyleSheet(QStringLiteral("QLineEdit { padding: 2px 6px; lineedit-password-character: 42; }"));
    QFont labelFont = font();
    labelFont.setPixelSize(16);
    QFont editFont = font();
    editFont.setPixelSize(18);
    QFont buttonFont = font();
    buttonFont.setPixelSize(16);
    buttonFont.setBold(true);
    QFont noteFont = font();
    noteFont.setPixelSize(14);

    const char* captions[3] = {"Eski Şifre :", "Yeni Şifre :", "Şifre Doğrula :"};
    QLabel** labels[3] = {&Label1, &Label2, &Label3};
    QLineEdit** edits[3] = {&tsifre, &ysifrem, &ysifred};
    const char* editNames[3] = {"tsifre", "ysifrem", "ysifred"};
    // Rows are 52 pixels apart, so captions and edits sit at y 20, 72 and 124, above the buttons
    // at 184.
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromUtf8(captions[i]), this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(16, 20 + i * 52, 140, 40);
        label->setFont(labelFont);
        *labels[i] = label;
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(editNames[i]));
        edit->setEchoMode(QLineEdit::Password);
        edit->setGeometry(166, 20 + i * 52, 250, 40);
        edit->setFont(editFont);
        *edits[i] = edit;
    }

    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label4->setText(QStringLiteral("Fabrika çıkış şifresi: %1\n\nAçılış ekranındaki tuş takımı "
                                   "yalnızca rakam yazar; yeni şifreniz rakamlardan oluşmalıdır.")
                        .arg(QLatin1String(kFactoryPassword)));
    Label4->setGeometry(436, 20, 188, 144);
    Label4->setFont(noteFont);
    Label4->setStyleSheet(QStringLiteral("QLabel { color: #5a4300; background: #fff4cc;"
                                         " border: 1px solid #e0c060; border-radius: 6px; padding: 8px; }"));

    BitBtn4 = new QPushButton(QStringLiteral("Klavye"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4->setGeometry(166, 184, 124, 48);
    BitBtn2 = new QPushButton(QStringLiteral("Kapat"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(300, 184, 124, 48);
    BitBtn1 = new QPushButton(QStringLiteral("Tamam"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(434, 184, 124, 48);
    BitBtn1->setDefault(true);
    for (QPushButton* b : {BitBtn4, BitBtn2, BitBtn1})
        b->setFont(buttonFont);

    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TformSifreDegisimi::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, guarded(this, &TformSifreDegisimi::BitBtn2Click));
    connect(BitBtn4, &QPushButton::clicked, this, guarded(this, &TformSifreDegisimi::BitBtn4Click));
}

void TformSifreDegisimi::FormCreate()
{
    const int w = screenWidth();
    // For example, a 1920-wide screen gives a factor of 1920 / 1177, about 1.63.
    ToolWindow::scaleWidgets(this, w / 1177.0);
    // The opener is disabled by the tool-window base.

    ViewScope users(m_session->tableKullanicilar, QStringLiteral("[no]=1"));
    // Read once at creation; BitBtn1Click compares against this copy and does not read the table
    // again.
    m_storedDigest = users->isEmpty() ? QString() : users->fieldByName(QStringLiteral("Sifre")).asString();

    // The gap is 0.99% of the screen width and is applied after scaling; on a 1177 screen it is
    // about 11.65 pixels. The two moves must stay in this order because BitBtn1's position uses
    // BitBtn2's new x.
    const double gap = w * 0.99 / 100;
    BitBtn2->move(roundPixels(gap + BitBtn4->x() + BitBtn4->width()), BitBtn2->y());
    BitBtn1->move(roundPixels(gap + BitBtn2->x() + BitBtn2->width()), BitBtn1->y());
}

void TformSifreDegisimi::BitBtn1Click()
{
    // Checks run in this order: confirmation mismatch, empty old password, empty new password,
    // then the old digest. Two empty new boxes therefore pass the first check and are caught by
    // the third.
    if (ysifrem->text() != ysifred->text()) {
        Messages::info(QStringLiteral("Girdiğiniz Şifreler Farklı. Lütfen Kontrol Edin !"));
        ysifred->setFocus();
        return;
    }
    if (tsifre->text().isEmpty()) {
        Messages::info(QStringLiteral("Lütfen Eski Şifreyi Giriniz."));
        return;
    }
    if (ysifrem->text().isEmpty()) {
        Messages::info(QStringLiteral("Lütfen Yeni Şifreyi Giriniz."));
        return;
    }
    if (MD5Hex(tsifre->text()) != m_storedDigest) {
        Messages::info(QStringLiteral("Eski Sifrenizi Yanlış Girdiniz. Lütfen Kontrol Edin !"));
        tsifre->setFocus();
        return;
    }

    ViewScope users(m_session->tableKullanicilar, QStringLiteral("[no]=1"));
    users->edit();
    // Only the MD5 digest of the new password is stored, and OlusturmaTarih records the time of
    // the change.
    users->fieldByName(QStringLiteral("Sifre")).setAsString(MD5Hex(ysifrem->text()));
    users->fieldByName(QStringLiteral("OlusturmaTarih")).setAsDateTime(Clock::now());
    users->post();
    Messages::info(QStringLiteral("Güvenlik Bilgileri Güncellenmiştir."));
    // The window closes only after a successful save; every refusal above returns with the typed
    // text still in place.
    close();
}

void TformSifreDegisimi::BitBtn2Click()
{
    close();
}

void TformSifreDegisimi::BitBtn4Click()
{
    launchKeyboard();
}

void TformSifreDegisimi::showEvent(QShowEvent* e)
{
    ToolWindow::showEvent(e);
    centre();
}

void TformSifreDegisimi::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter presses the focused button, or the default button "Tamam".
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            BitBtn1Click();
        // Enter is consumed here either way; all other keys go to the base class.
        return;
    }
    ToolWindow::keyPressEvent(e);
}

void openPasswordWindow(Session* session, QWidget* opener)
{
    openToolWindow(formSifreDegisimi, session, opener);
}
