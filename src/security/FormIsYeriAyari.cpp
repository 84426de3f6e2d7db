/*
 * Builds and runs the general settings window: a left column edits the workplace profile held in
 * row 1 of the Ureticiler table, and a right column holds this workstation's receipt print
 * settings kept through Settings. The constructor lays out the widgets and connects the buttons
 * through guarded, then FormCreate fills them from Settings, the printer list, the *.fr3 files of
 * the current directory and the profile table. Each of the four save buttons writes only its own
 * group: the profile goes through the dataset, while printer and template, print mode and copies
 * each go through Settings.
 */
#include "security/FormIsYeriAyari.h"
#include "data/Session.h"
#include "platform/Guard.h"
#include "platform/Errors.h"
#include "data/Settings.h"
#include "platform/Messages.h"
#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPrinterInfo>
#include <QVBoxLayout>

// Global handle passed to openToolWindow; being a QPointer, it turns null once the window it
// points at is destroyed.
QPointer<TFormIsYeriAyari> FormIsYeriAyari;

// Replaceable source of the printer list. FormCreate calls it once, so a printer installed later
// appears only in a newly built window.
std::function<QStringList()> TFormIsYeriAyari::printerNames = [] {
    return QPrinterInfo::availablePrinterNames();
};

namespace {

// Dataset column names in the same order as Edit1..Edit6 and the captions in buildUi. FormCreate
// and sSpeedButton1Click both pair them by index, so reordering one list without the others writes
// values into the wrong fields.
const char* const kProfileFields[6] = {"UreticiAdi", "KisiAdi", "TelefonNumarasi",
                                       "Adres", "EpostaAdresi", "InternetAdresi"};

// Makes the small save button that ends each print group. The object name lets style sheets and
// findChild reach it, and "role" is a dynamic property that style sheet selectors can match.
QPushButton* saveButton(const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(QStringLiteral("Kaydet"), parent);
    b->setObjectName(name);
    b->setMinimumHeight(40);
    b->setProperty("role", QStringLiteral("save"));
    return b;
}

} // namespace

TFormIsYeriAyari::TFormIsYeriAyari(Session* session, QWidget* opener)
    : ToolWindow(opener, false), m_session(session)
{
    setObjectName(QStringLiteral("FormIsYeriAyari"));
    setWindowTitle(QStringLiteral("Genel Ayarlar"));
    buildUi();
    FormCreate();
}

void TFormIsYeriAyari::buildUi()
{
    // Several selectors match object names, so the setObjectName calls below must agree with them;
    // renaming sSpeedButton1 or VeresiyeSatis would drop their green and red looks.
    setStyleSheet(QStringLiteral(
        "QLabel { font-size: 15px; }"
        "QLabel#Label7 { font-size: 26px; font-weight: bold; }"
        "QLineEdit, QComboBox { font-size: 17px; min-height: 34px; padding: 0 6px; }"
        "QRadioButton { font-size: 16px; min-height: 30px; }"
        // drawn here so that every theme shows the choice clearly on a touch screen
        "QRadioButton::indicator { width: 16px; height: 16px; border-radius: 10px;"
        " border: 2px solid #5b7c99; background: white; }"
        "QRadioButton::indicator:checked { border: 2px solid #1d4f82; background: qradialgradient("
        "cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 #1d4f82, stop:0.5 #1d4f82, stop:0.6 white, stop:1 white); }"
        "QGroupBox { font-size: 15px; font-weight: bold; color: #1d4f82; border: 1px solid #9bb8d6;"
        " border-radius: 6px; margin-top: 14px; padding: 14px 10px 10px 10px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; }"
        "QPushButton { font-size: 15px; font-weight: bold; padding: 0 18px; }"
        "QPushButton#sSpeedButton1, QPushButton#VeresiyeSatis { font-size: 22px; min-height: 64px;"
        " color: white; border-radius: 8px; border: 1px solid rgba(0,0,0,80); }"
        "QPushButton#sSpeedButton1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3fbf6a, stop:1 #1f8a45); }"
        "QPushButton#sSpeedButton1:pressed { background: #176b35; }"
        "QPushButton#VeresiyeSatis { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e2574c, stop:1 #b02a20); }"
        "QPushButton#VeresiyeSatis:pressed { background: #8a1f17; }"));

    // Both columns are added with stretch 1 further down, so they share any extra width equally.
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(24, 18, 24, 22);
    root->setSpacing(28);

    // Left: heading, profile boxes, the two large buttons.
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    Label7 = new QLabel(QStringLiteral("AYARLAR"), this);
    Label7->setObjectName(QStringLiteral("Label7"));
    left->addWidget(Label7);
    left->addSpacing(6);
    const char* captions[6] = {"İş Yeri Adı", "Yetkili Adı", "Telefon No", "Adres", "E-Posta", "Web Site"};
    QLineEdit** edits[6] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6};
    // Each caption is named Label1..Label6 and its edit Edit1..Edit6 from i + 1. The new edit is
    // stored back into the matching member through the array of member addresses.
    for (int i = 0; i < 6; ++i) {
        auto* caption = new QLabel(QString::fromUtf8(captions[i]), this);
        caption->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        edit->setMinimumWidth(380);
        caption->setBuddy(edit);
        left->addWidget(caption);
        left->addWidget(edit);
        left->addSpacing(6);
        *edits[i] = edit;
    }
    left->addStretch(1);
    auto* bigButtons = new QHBoxLayout;
    bigButtons->setSpacing(14);
    sSpeedButton1 = new QPushButton(QStringLiteral("KAYDET"), this);
    sSpeedButton1->setObjectName(QStringLiteral("sSpeedButton1"));
    VeresiyeSatis = new QPushButton(QStringLiteral("KAPAT"), this);
    VeresiyeSatis->setObjectName(QStringLiteral("VeresiyeSatis"));
    bigButtons->addWidget(sSpeedButton1);
    bigButtons->addWidget(VeresiyeSatis);
    left->addLayout(bigButtons);
    root->addLayout(left, 1);

    // Right: the print settings of this workstation.
    auto* right = new QVBoxLayout;
    right->setSpacing(12);

    sGroupBox1 = new QGroupBox(QStringLiteral("KAYDET FORM FİŞİ"), this);
    sGroupBox1->setObjectName(QStringLiteral("sGroupBox1"));
    auto* g1 = new QVBoxLayout(sGroupBox1);
    g1->setSpacing(4);
    auto* printerCaption = new QLabel(QStringLiteral("Yazıcı"), sGroupBox1);
    printerCaption->setObjectName(QStringLiteral("Label8"));
    ComboBox5 = new QComboBox(sGroupBox1);
    ComboBox5->setObjectName(QStringLiteral("ComboBox5"));
    ComboBox5->setMinimumWidth(360);
    auto* templateCaption = new QLabel(QStringLiteral("Tasarım"), sGroupBox1);
    templateCaption->setObjectName(QStringLiteral("Label9"));
    ComboBox3 = new QComboBox(sGroupBox1);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    sBitBtn9 = saveButton(QStringLiteral("sBitBtn9"), sGroupBox1);
    g1->addWidget(printerCaption);
    g1->addWidget(ComboBox5);
    g1->addSpacing(6);
    g1->addWidget(templateCaption);
    g1->addWidget(ComboBox3);
    g1->addSpacing(8);
    g1->addWidget(sBitBtn9, 0, Qt::AlignRight);
    right->addWidget(sGroupBox1);

    sGroupBox2 = new QGroupBox(QStringLiteral("KAYDET FORM FİŞİ"), this);
    sGroupBox2->setObjectName(QStringLiteral("sGroupBox2"));
    auto* g2 = new QVBoxLayout(sGroupBox2);
    g2->setSpacing(2);
    sRadioButton2 = new QRadioButton(QStringLiteral("Otomatik Yazdır"), sGroupBox2);
    sRadioButton2->setObjectName(QStringLiteral("sRadioButton2"));
    sRadioButton6 = new QRadioButton(QStringLiteral("Yazdırmadan Önce Göster"), sGroupBox2);
    sRadioButton6->setObjectName(QStringLiteral("sRadioButton6"));
    sRadioButton10 = new QRadioButton(QStringLiteral("Yazdırma (Devre Dışı)"), sGroupBox2);
    sRadioButton10->setObjectName(QStringLiteral("sRadioButton10"));
    sBitBtn7 = saveButton(QStringLiteral("sBitBtn7"), sGroupBox2);
    g2->addWidget(sRadioButton2);
    g2->addWidget(sRadioButton6);
    g2->addWidget(sRadioButton10);
    g2->addWidget(sBitBtn7, 0, Qt::AlignRight);
    right->addWidget(sGroupBox2);

    sGroupBox3 = new QGroupBox(QStringLiteral("OTOMATIK YAZDIRMA ADEDİ"), this);
    sGroupBox3->setObjectName(QStringLiteral("sGroupBox3"));
    auto* g3 = new QHBoxLayout(sGroupBox3);
    auto* copiesCaption = new QLabel(QStringLiteral("Yazdırma Adedi :"), sGroupBox3);
    copiesCaption->setObjectName(QStringLiteral("Label10"));
    Edit11 = new QLineEdit(sGroupBox3);
    Edit11->setObjectName(QStringLiteral("Edit11"));
    Edit11->setMaximumWidth(90);
    Edit11->setAlignment(Qt::AlignCenter);
    sBitBtn10 = saveButton(QStringLiteral("sBitBtn10"), sGroupBox3);
    g3->addWidget(copiesCaption);
    g3->addWidget(Edit11);
    g3->addStretch(1);
    g3->addWidget(sBitBtn10);
    right->addWidget(sGroupBox3);
    right->addStretch(1);
    root->addLayout(right, 1);

    // Each slot is wrapped by guarded rather than connected directly; sSpeedButton1Click can throw
    // AppError, which then leaves through that wrapper.
    connect(sSpeedButton1, &QPushButton::clicked, this, guarded(this, &TFormIsYeriAyari::sSpeedButton1Click));
    connect(VeresiyeSatis, &QPushButton::clicked, this, guarded(this, &TFormIsYeriAyari::VeresiyeSatisClick));
    connect(sBitBtn9, &QPushButton::clicked, this, guarded(this, &TFormIsYeriAyari::sBitBtn9Click));
    connect(sBitBtn7, &QPushButton::clicked, this, guarded(this, &TFormIsYeriAyari::sBitBtn7Click));
    connect(sBitBtn10, &QPushButton::clicked, this, guarded(this, &TFormIsYeriAyari::sBitBtn10Click));
}

// Runs once from the constructor, after buildUi, so every widget it fills already exists.
void TFormIsYeriAyari::FormCreate()
{
    const QString mode = Settings::read(QStringLiteral("TamamlaSatisFisi"));
    const QString printer = Settings::read(QStringLiteral("FisYazicisi2"));
    const QString layoutFile = Settings::read(QStringLiteral("FisTasarim2"));
    const QString copies = Settings::read(QStringLiteral("YazdirmaAdedi"));

    // An unset copies value shows as 1. A stored value is shown unchecked; the 1..kMostCopies
    // check happens only when sBitBtn10Click saves.
    Edit11->setText(copies.isEmpty() ? QStringLiteral("1") : copies);

    ComboBox5->addItems(printerNames());
    // findText returns -1 when the stored printer is no longer in the list, which leaves the box
    // empty; sBitBtn9Click then skips the printer, so the stored name stays. With nothing stored,
    // the first printer is selected, or none if the list is empty.
    if (!printer.isEmpty())
        ComboBox5->setCurrentIndex(ComboBox5->findText(printer, Qt::MatchExactly | Qt::MatchCaseSensitive));
    else
        ComboBox5->setCurrentIndex(ComboBox5->count() > 0 ? 0 : -1);

    // Listed by name, as the desktop lists a folder; the pattern ignores case as it does there.
    ComboBox3->addItems(QDir::current().entryList({QStringLiteral("*.fr3")}, QDir::Files,
                                                   QDir::Name | QDir::IgnoreCase));
    // Same rule as the printer, except that with nothing stored no template is preselected.
    if (!layoutFile.isEmpty())
        ComboBox3->setCurrentIndex(ComboBox3->findText(layoutFile, Qt::MatchExactly | Qt::MatchCaseSensitive));
    else
        ComboBox3->setCurrentIndex(-1);

    // The main window is disabled by the tool-window base.

    Dataset* profile = m_session->tableUreticiler;
    QLineEdit* edits[6] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6};
    // Fields are read only when the table is open and has a row; otherwise the six boxes stay
    // empty. The values come from the table's current row under whatever filter it has, which is
    // narrowed to row 1 once sSpeedButton1Click has run.
    if (profile->isOpen() && !profile->isEmpty())
        for (int i = 0; i < 6; ++i)
            edits[i]->setText(profile->fieldByName(QLatin1String(kProfileFields[i])).asString());

    // Maps the stored mode to a radio button: "1" is automatic, "2" or unset is show before
    // printing, and "4" is no printing. Any other value checks none, and sBitBtn7Click then writes
    // no mode until one is picked.
    if (mode == QLatin1String("1"))
        sRadioButton2->setChecked(true);
    else if (mode == QLatin1String("2") || mode.isEmpty())
        sRadioButton6->setChecked(true);
    else if (mode == QLatin1String("4"))
        sRadioButton10->setChecked(true);
}

// The window is centred on every show, after the base class has handled the event.
void TFormIsYeriAyari::showEvent(QShowEvent* e)
{
    ToolWindow::showEvent(e);
    centre();
}

void TFormIsYeriAyari::sSpeedButton1Click()
{
    // the profile view stays narrowed to row 1 afterwards: the reports print that row
    Dataset* profile = m_session->tableUreticiler;
    // Filtering is turned off, the expression set, then turned on again, so that [UreticiNo]=1
    // takes effect whatever filter was active before.
    profile->setFiltered(false);
    profile->setFilter(QStringLiteral("[UreticiNo]=1"));
    profile->setFiltered(true);
    // Every report reads profile row 1; without it there is nothing this window may write to.
    if (profile->isEmpty())
        throw AppError(QStringLiteral("1 numaralı iş yeri kaydı bulunamadı; bilgiler kaydedilemedi."));
    // All six boxes are written between edit() and post(), even unchanged ones, so an emptied box
    // clears its field.
    profile->edit();
    const QLineEdit* edits[6] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6};
    for (int i = 0; i < 6; ++i)
        profile->fieldByName(QLatin1String(kProfileFields[i])).setValue(edits[i]->text());
    profile->post();
    // The name is read back from the posted row, so listeners get the stored value, and they get
    // it before the message box appears.
    emit workplaceNameChanged(profile->fieldByName(QStringLiteral("UreticiAdi")).asString());
    Messages::info(QStringLiteral("Bilgileriniz Başarılı Bir Şekilde Güncellenmiştir."));
}

void TFormIsYeriAyari::sBitBtn9Click()
{
    // Each choice is written only when an item is selected, so an empty box leaves its stored
    // value as it was.
    if (ComboBox5->currentIndex() >= 0)
        Settings::write(QStringLiteral("FisYazicisi2"), ComboBox5->currentText());
    if (ComboBox3->currentIndex() >= 0)
        Settings::write(QStringLiteral("FisTasarim2"), ComboBox3->currentText());
    Messages::info(QStringLiteral("İşleminiz Başarılı Bir Şekilde Kaydedilmiştir."));
}

void TFormIsYeriAyari::sBitBtn7Click()
{
    // Writes the same codes that FormCreate maps back to the buttons: 1, 2 or 4.
    if (sRadioButton2->isChecked())
        Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("1"));
    else if (sRadioButton6->isChecked())
        Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("2"));
    else if (sRadioButton10->isChecked())
        Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("4"));
    Messages::info(QStringLiteral("Tamamla Fiş Yazdırma Ayarlarınız Başarılı Bir Şekilde Kaydedilmiştir."));
}

void TFormIsYeriAyari::sBitBtn10Click()
{
    // a copies value the printing can't use would only fail the next receipt, after its save
    bool ok = false;
    // trimmed() allows surrounding spaces, and toInt clears ok for letters, decimals or empty
    // text. For example, " 07 " gives 7 and is stored as "7", while "0", "100" and "2,5" are
    // refused and the box is selected for retyping.
    const int copies = Edit11->text().trimmed().toInt(&ok);
    if (!ok || copies < 1 || copies > kMostCopies) {
        Messages::warning(QStringLiteral("Yazdırma adedi 1 ile %1 arasında bir tam sayı olmalıdır.").arg(kMostCopies));
        Edit11->setFocus();
        Edit11->selectAll();
        return;
    }
    Settings::write(QStringLiteral("YazdirmaAdedi"), QString::number(copies));
    Messages::info(QStringLiteral("Otomatik Yazdırma Adediniz Başarılı Bir Şekilde Kaydedilmiştir."));
}

// Only closes; edits in any group that were not saved with their own button are dropped.
void TFormIsYeriAyari::VeresiyeSatisClick()
{
    close();
}

// Hands the shared FormIsYeriAyari pointer to openToolWindow together with the session and the
// opener, and returns the window so the caller can connect workplaceNameChanged.
TFormIsYeriAyari* openWorkplaceSettings(Session* session, QWidget* opener)
{
    return openToolWindow(FormIsYeriAyari, session, opener);
}
