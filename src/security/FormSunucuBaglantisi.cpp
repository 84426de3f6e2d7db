/*
 * Lets the operator type a PostgreSQL server address, try it with an optional password, store it
 * under one settings entry, or remove that entry so the local file is used at the next start. The
 * constructor builds the widgets, fills the address box from the stored entry and shows which
 * database the running session uses; the form only reads the session. Dene, the address box's
 * Return and Kaydet all first pass the text through typedServer, which rejects empty or non-server
 * text, and then through tryTyped, which hands it and the password box's text to
 * Database::tryServer. Kaydet stores an address only after a working try or the operator's
 * confirmation, and never one that carries a password; the password box is read only for the try.
 */
#include "security/FormSunucuBaglantisi.h"
#include "data/Database.h"
#include "data/Session.h"
#include "data/Settings.h"
#include "platform/Guard.h"
#include "platform/Messages.h"
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

// The one open instance. openServerConnection passes it to openToolWindow, and QPointer turns it
// null once the window is destroyed.
QPointer<TFormSunucuBaglantisi> FormSunucuBaglantisi;

namespace {
// Used as the window title and as the caption of every message box this form shows.
const QString kCaption = QStringLiteral("Sunucu Bağlantısı");
}

// The same key is read by the constructor, written by Kaydet and removed by the local-file button,
// so all three act on one entry.
QString TFormSunucuBaglantisi::settingName() { return QStringLiteral("Sunucu"); }

TFormSunucuBaglantisi::TFormSunucuBaglantisi(Session* session, QWidget* opener)
    : ToolWindow(opener, false), m_session(session)
{
    setObjectName(QStringLiteral("FormSunucuBaglantisi"));
    setWindowTitle(kCaption);
    buildUi();
    // Shows the stored address, not the one in use; LabelSimdiki below shows the one this run
    // actually uses.
    EditSunucu->setText(Settings::read(settingName()));
    // Both the session and its connection may be null; in that case the label is built from an
    // empty path.
    const QString now = m_session && m_session->baglanti ? m_session->baglanti->path() : QString();
    // A server location is shown through Database::shownLocation with a server suffix; any other
    // path is shown as it is, marked as a file on this computer.
    LabelSimdiki->setText(QStringLiteral("Şu anda kullanılan veritabanı: %1")
                              .arg(Database::isServerLocation(now) ? Database::shownLocation(now) + QStringLiteral(" (sunucu)")
                                                                   : now + QStringLiteral(" (bu bilgisayardaki dosya)")));
    EditSunucu->setFocus();
}

void TFormSunucuBaglantisi::buildUi()
{
    // The selectors match the object names set below, so renaming a label breaks its style.
    // LabelSimdiki has no selector of its own and gets the plain QLabel rule.
    setStyleSheet(QStringLiteral(
        "QLabel { font-size: 15px; }"
        "QLabel#LabelBaslik { font-size: 24px; font-weight: bold; }"
        "QLabel#LabelSonuc { font-size: 15px; font-weight: bold; }"
        "QLabel#LabelNot { font-size: 13px; color: #333; }"
        "QLineEdit { font-size: 17px; min-height: 34px; padding: 0 6px; }"
        "QPushButton { font-size: 16px; font-weight: bold; min-height: 44px; padding: 0 18px; }"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 18, 24, 20);
    root->setSpacing(8);
    LabelBaslik = new QLabel(QStringLiteral("SUNUCU BAĞLANTISI"), this);
    LabelBaslik->setObjectName(QStringLiteral("LabelBaslik"));
    root->addWidget(LabelBaslik);
    LabelSimdiki = new QLabel(this);
    LabelSimdiki->setObjectName(QStringLiteral("LabelSimdiki"));
    LabelSimdiki->setWordWrap(true);
    root->addWidget(LabelSimdiki);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->addWidget(new QLabel(QStringLiteral("Sunucu adresi"), this), 0, 0);
    EditSunucu = new QLineEdit(this);
    EditSunucu->setObjectName(QStringLiteral("EditSunucu"));
    // The placeholder shows the two accepted forms, a URL and a service name, which are the same
    // forms typedServer's warning names.
    EditSunucu->setPlaceholderText(QStringLiteral("postgresql://sunucu/veldoran  ya da  service=veldoran"));
    EditSunucu->setMinimumWidth(520);
    // Caps the address at 1000 characters and the password at 200 characters below, bounding what
    // reaches tryServer.
    EditSunucu->setMaxLength(1000);
    grid->addWidget(EditSunucu, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Şifre (yalnız deneme için)"), this), 1, 0);
    EditSifre = new QLineEdit(this);
    EditSifre->setObjectName(QStringLiteral("EditSifre"));
    // Masked input; its text goes only to Database::tryServer in tryTyped and is never written to
    // the settings.
    EditSifre->setEchoMode(QLineEdit::Password);
    EditSifre->setMaxLength(200);
    grid->addWidget(EditSifre, 1, 1);
    root->addLayout(grid);

    LabelSonuc = new QLabel(this);
    LabelSonuc->setObjectName(QStringLiteral("LabelSonuc"));
    LabelSonuc->setWordWrap(true);
    // Keeps room for a result that is two lines long, as when a successful try also carries a
    // warning.
    LabelSonuc->setMinimumHeight(48);
    root->addWidget(LabelSonuc);

    LabelNot = new QLabel(QStringLiteral(
        "Şifre bu ayarda saklanmaz: sunucunun şifresi bu bilgisayardaki PostgreSQL şifre dosyasında (pgpass) ya da "
        "hizmet dosyasında durur, yoksa program açılırken sorulur. Başka bir bilgisayardaki sunucuya yalnızca şifreli "
        "(TLS) bağlantıyla bağlanılır. Kaydedilen adres program yeniden açıldığında geçerli olur."), this);
    LabelNot->setObjectName(QStringLiteral("LabelNot"));
    LabelNot->setWordWrap(true);
    root->addWidget(LabelNot);

    auto* buttons = new QHBoxLayout;
    ButtonDene = new QPushButton(QStringLiteral("Bağlantıyı Dene"), this);
    ButtonDene->setObjectName(QStringLiteral("ButtonDene"));
    ButtonKaydet = new QPushButton(QStringLiteral("Kaydet"), this);
    ButtonKaydet->setObjectName(QStringLiteral("ButtonKaydet"));
    ButtonDosya = new QPushButton(QStringLiteral("Bu Bilgisayardaki Dosyayı Kullan"), this);
    ButtonDosya->setObjectName(QStringLiteral("ButtonDosya"));
    ButtonKapat = new QPushButton(QStringLiteral("KAPAT"), this);
    ButtonKapat->setObjectName(QStringLiteral("ButtonKapat"));
    // The three action buttons sit on the left and the stretch pushes KAPAT to the right edge.
    for (QPushButton* b : {ButtonDene, ButtonKaydet, ButtonDosya}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(ButtonKapat);
    root->addLayout(buttons);

    // Each handler is wrapped by guarded before it is connected; the same wrapping is used for all
    // five connections.
    connect(ButtonDene, &QPushButton::clicked, this, guarded(this, &TFormSunucuBaglantisi::ButtonDeneClick));
    connect(ButtonKaydet, &QPushButton::clicked, this, guarded(this, &TFormSunucuBaglantisi::ButtonKaydetClick));
    connect(ButtonDosya, &QPushButton::clicked, this, guarded(this, &TFormSunucuBaglantisi::ButtonDosyaClick));
    connect(ButtonKapat, &QPushButton::clicked, this, guarded(this, &TFormSunucuBaglantisi::ButtonKapatClick));
    // Return in the address box runs the same try as the Dene button, so pressing it never saves
    // anything.
    connect(EditSunucu, &QLineEdit::returnPressed, this, guarded(this, &TFormSunucuBaglantisi::ButtonDeneClick));
}

// Returns the trimmed text, or an empty string after a warning when the text is empty or
// Database::isServerLocation rejects it. Callers stop on empty; focus goes back to the box so the
// operator can correct it at once.
QString TFormSunucuBaglantisi::typedServer()
{
    const QString text = EditSunucu->text().trimmed();
    if (text.isEmpty()) {
        Messages::warning(QStringLiteral("Sunucu adresini yazınız (örnek: postgresql://sunucu/veldoran ya da service=veldoran)."), kCaption);
        EditSunucu->setFocus();
        return QString();
    }
    if (!Database::isServerLocation(text)) {
        Messages::warning(QStringLiteral("Bu bir sunucu adresi değil. Adres \"postgresql://\" ile başlar ya da "
                                         "\"service=\", \"host=\" gibi bağlantı bilgileri içerir."), kCaption);
        EditSunucu->setFocus();
        return QString();
    }
    return text;
}

// Writes the progress text first and shows the wait cursor only around the blocking call. Every
// setOverrideCursor needs a matching restore, or the wait cursor stays on screen. The returned
// text is empty when the server is usable, and warning may be filled even then.
QString TFormSunucuBaglantisi::tryTyped(const QString& server, QString* warning)
{
    LabelSonuc->setText(QStringLiteral("Deneniyor..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString problem = Database::tryServer(server, EditSifre->text(), warning);
    QApplication::restoreOverrideCursor();
    return problem;
}

// Only reports the result; nothing is stored. The result goes both to LabelSonuc and to a message
// box.
void TFormSunucuBaglantisi::ButtonDeneClick()
{
    const QString server = typedServer();
    if (server.isEmpty()) return;
    QString warning;
    const QString problem = tryTyped(server, &warning);
    if (problem.isEmpty()) {
        const QString done = QStringLiteral("Bağlantı kuruldu: veritabanı bu programın ve kullanılabilir.");
        // A success with a warning shows two lines in the label and uses a warning box instead of
        // an info box, so the operator does not miss the warning.
        LabelSonuc->setText(warning.isEmpty() ? done : done + QLatin1Char('\n') + warning);
        if (warning.isEmpty()) Messages::info(done, kCaption);
        else Messages::warning(done + QStringLiteral("\n\n") + warning, kCaption);
    } else {
        LabelSonuc->setText(problem);
        Messages::warning(problem, kCaption);
    }
}

// The order is: validate the text, refuse an address that holds a password, try it, ask only if
// the try failed, then write.
void TFormSunucuBaglantisi::ButtonKaydetClick()
{
    const QString server = typedServer();
    if (server.isEmpty()) return;
    // Checked before the try, so an address with a password is refused even when it would connect.
    if (Database::locationHasPassword(server)) {
        Messages::warning(QStringLiteral("Adreste şifre var; şifre ayarlara yazılmaz. Adresi şifresiz yazınız; şifreyi bu "
                                         "bilgisayardaki PostgreSQL şifre dosyasına (pgpass) yazdırınız ya da program "
                                         "açılırken giriniz."), kCaption);
        return;
    }
    // a location that does not work would leave the desk without its database at the next start:
    // it is stored only when it connected, or when the operator says so knowing why it did not
    QString warning;
    // The warning of this try is the one shown with the saved message below.
    const QString problem = tryTyped(server, &warning);
    if (!problem.isEmpty()) {
        LabelSonuc->setText(problem);
        // Declining leaves the settings untouched and records in the label why nothing was saved.
        if (!Messages::question(QStringLiteral("Bu adresle bağlantı kurulamadı:\n%1\n\nAdres yine de kaydedilsin mi? Program "
                                               "yeniden açıldığında bu adrese bağlanmayı dener; bağlanamazsa ne yapılacağını sorar.")
                                    .arg(problem),
                                kCaption)) {
            LabelSonuc->setText(QStringLiteral("Kaydedilmedi: %1").arg(problem));
            return;
        }
    }
    // Reached either after a working try or after a failed one the operator confirmed; in the
    // second case the label has already shown the problem.
    Settings::write(settingName(), server);
    LabelSonuc->setText(QStringLiteral("Kaydedildi; program yeniden açıldığında bu sunucuya bağlanır.")
                        + (warning.isEmpty() ? QString() : QLatin1Char('\n') + warning));
    const QString saved = QStringLiteral("Sunucu adresi kaydedildi. Program yeniden açıldığında bu sunucuya bağlanır.");
    if (warning.isEmpty()) Messages::info(saved, kCaption);
    else Messages::warning(saved + QStringLiteral("\n\n") + warning, kCaption);
}

// Removes the stored address without a try or a confirmation. The running connection is left as it
// is, and the local file is used from the next start.
void TFormSunucuBaglantisi::ButtonDosyaClick()
{
    Settings::remove(settingName());
    EditSunucu->clear();
    LabelSonuc->setText(QStringLiteral("Sunucu adresi silindi; program yeniden açıldığında bu bilgisayardaki dosyayı kullanır."));
    Messages::info(QStringLiteral("Program yeniden açıldığında bu bilgisayardaki veritabanı dosyasını kullanır."), kCaption);
}

// Closes the window only; nothing typed is saved.
void TFormSunucuBaglantisi::ButtonKapatClick() { close(); }

// Returns what openToolWindow returns for the shared FormSunucuBaglantisi pointer.
TFormSunucuBaglantisi* openServerConnection(Session* session, QWidget* opener)
{
    return openToolWindow(FormSunucuBaglantisi, session, opener);
}
