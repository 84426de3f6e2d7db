/*
 * Builds the scale-settings window for a weighing indicator on a serial port: port, baud, data
 * bits, parity, output mode, request command, line pattern and sack tare. Each value is read from
 * and written to Settings under its own key. buildUi creates the widgets and FormCreate then fills
 * them, so the two must run in that order. btnKaydetClick checks the pattern, the tare and the
 * baud before writing any key, then emits settingsSaved. portNames is a replaceable static
 * function, so the list of ports offered need not come from SerialPort.
 */
#include "intake/FormKantarAyarlari.h"
#include "data/Settings.h"
#include "platform/Guard.h"
#include "platform/Messages.h"
#include "platform/MoneyBox.h"
#include "platform/Money.h"
#include "platform/Scale.h"
#include "platform/SerialPort.h"
#include <QFormLayout>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

QPointer<TFormKantarAyarlari> FormKantarAyarlari;

// Called once per window, in FormCreate, so replacing it affects windows built afterwards.
std::function<QStringList()> TFormKantarAyarlari::portNames = [] { return SerialPort::availablePorts(); };

TFormKantarAyarlari::TFormKantarAyarlari(QWidget* opener) : ToolWindow(opener, false)
{
    setObjectName(QStringLiteral("FormKantarAyarlari"));
    setWindowTitle(QStringLiteral("Kantar Ayarları"));
    buildUi();
    FormCreate();
}

void TFormKantarAyarlari::buildUi()
{
    setStyleSheet(QStringLiteral(
        "QLabel { font-size: 15px; }"
        "QLineEdit, QComboBox { font-size: 16px; min-height: 32px; padding: 0 6px; }"
        "QRadioButton { font-size: 15px; }"
        "QLabel#lblBilgi { font-size: 12px; color: #3a4a57; }"
        "QPushButton { font-size: 18px; font-weight: bold; min-height: 48px; padding: 0 22px; }"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(22, 16, 22, 18);
    root->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("KANTAR"), this);
    title->setObjectName(QStringLiteral("lblBaslik"));
    title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold;"));
    root->addWidget(title);

    auto* form = new QFormLayout;
    form->setHorizontalSpacing(14);
    form->setVerticalSpacing(8);
    comboPort = new QComboBox(this);
    comboPort->setObjectName(QStringLiteral("comboPort"));
    // Editable, so a port that is not in the detected list can be typed, and a stored port name is
    // shown even when it is not detected now.
    comboPort->setEditable(true);
    comboPort->setMinimumWidth(320);
    comboHiz = new QComboBox(this);
    comboHiz->setObjectName(QStringLiteral("comboHiz"));
    for (const char* b : {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"})
        comboHiz->addItem(QString::fromLatin1(b));
    comboVeriBiti = new QComboBox(this);
    comboVeriBiti->setObjectName(QStringLiteral("comboVeriBiti"));
    comboVeriBiti->addItems({QStringLiteral("7"), QStringLiteral("8")});
    comboParite = new QComboBox(this);
    comboParite->setObjectName(QStringLiteral("comboParite"));
    // The shown text is Turkish, but the stored value is the item data "N", "E" or "O", which
    // FormCreate maps back with findData.
    comboParite->addItem(QStringLiteral("Yok"), QStringLiteral("N"));
    comboParite->addItem(QStringLiteral("Çift (Even)"), QStringLiteral("E"));
    comboParite->addItem(QStringLiteral("Tek (Odd)"), QStringLiteral("O"));
    radioSurekli = new QRadioButton(QStringLiteral("Sürekli (gösterge kendiliğinden gönderir)"), this);
    radioSurekli->setObjectName(QStringLiteral("radioSurekli"));
    radioIstek = new QRadioButton(QStringLiteral("İstek üzerine (program komut gönderir)"), this);
    radioIstek->setObjectName(QStringLiteral("radioIstek"));
    // the two choices in a box of their own: as a bare layout in the form their row was given the
    // height of plain text, and the choices ran into each other and into the next box
    auto* modesBox = new QWidget(this);
    modesBox->setObjectName(QStringLiteral("panelCikisBicimi"));
    // each choice as tall as its circle and a little more (set here, not in the style sheet: the
    // sheet's height came after the form had been laid out)
    for (QRadioButton* r : {radioSurekli, radioIstek}) r->setMinimumHeight(28);
    auto* modes = new QVBoxLayout(modesBox);
    modes->setContentsMargins(0, 0, 0, 0);
    modes->setSpacing(2);
    modes->addWidget(radioSurekli);
    modes->addWidget(radioIstek);
    editKomut = new QLineEdit(this);
    editKomut->setObjectName(QStringLiteral("editKomut"));
    editDesen = new QLineEdit(this);
    editDesen->setObjectName(QStringLiteral("editDesen"));
    editDesen->setPlaceholderText(QStringLiteral("boş: ST/US, GS/NT, +0012.34kg gibi olağan satırlar"));
    editCuvalDarasi = new QLineEdit(this);
    editCuvalDarasi->setObjectName(QStringLiteral("editCuvalDarasi"));
    editCuvalDarasi->setMaximumWidth(120);
    MoneyBox::install(editCuvalDarasi, QStringLiteral("Çuval Darası"), 3);

    form->addRow(QStringLiteral("Port"), comboPort);
    form->addRow(QStringLiteral("Hız (baud)"), comboHiz);
    form->addRow(QStringLiteral("Veri biti"), comboVeriBiti);
    form->addRow(QStringLiteral("Parite"), comboParite);
    form->addRow(QStringLiteral("Çıkış biçimi"), modesBox);
    form->addRow(QStringLiteral("İstek komutu"), editKomut);
    form->addRow(QStringLiteral("Satır deseni"), editDesen);
    form->addRow(QStringLiteral("Çuval darası (kg)"), editCuvalDarasi);
    root->addLayout(form);

    lblBilgi = new QLabel(QStringLiteral(
        "Port boş bırakılırsa bu masada kantar kullanılmaz. İstek komutunda \\r, \\n ve \\xHH yazılabilir. "
        "Satır deseni başka göstergeler içindir: (?<agirlik>...) grubu ağırlığı, (?<durum>...) ST/US/OL "
        "kelimesini, (?<isaret>...) işareti, (?<birim>...) birimi gösterir. Örnek: ^(?<durum>[SU])\\s*(?<agirlik>[-+]?\\d+\\.\\d+)$"),
        this);
    lblBilgi->setObjectName(QStringLiteral("lblBilgi"));
    lblBilgi->setWordWrap(true);
    root->addWidget(lblBilgi);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnKaydet = new QPushButton(QStringLiteral("KAYDET"), this);
    btnKaydet->setObjectName(QStringLiteral("btnKaydet"));
    btnKapat = new QPushButton(QStringLiteral("KAPAT"), this);
    btnKapat->setObjectName(QStringLiteral("btnKapat"));
    buttons->addWidget(btnKaydet);
    buttons->addWidget(btnKapat);
    root->addLayout(buttons);

    connect(btnKaydet, &QPushButton::clicked, this, guarded(this, &TFormKantarAyarlari::btnKaydetClick));
    connect(btnKapat, &QPushButton::clicked, this, guarded(this, &TFormKantarAyarlari::btnKapatClick));
    // The toggled state drives the command box, so it is enabled only in request mode.
    connect(radioIstek, &QRadioButton::toggled, editKomut, &QWidget::setEnabled);
}

void TFormKantarAyarlari::FormCreate()
{
    comboPort->addItems(portNames());
    // An empty stored port leaves the box empty, which the note below describes as using no scale
    // at this desk.
    comboPort->setCurrentText(Settings::read(QStringLiteral("KantarPort")));
    const QString speed = Settings::read(QStringLiteral("KantarHizi"));
    comboHiz->setCurrentText(speed.isEmpty() ? QStringLiteral("9600") : speed);
    const QString bits = Settings::read(QStringLiteral("KantarVeriBiti"));
    comboVeriBiti->setCurrentText(bits.isEmpty() ? QStringLiteral("8") : bits);
    const int parity = comboParite->findData(Settings::read(QStringLiteral("KantarParite")));
    // An unknown or missing stored parity gives -1 from findData and falls back to the first item,
    // "Yok".
    comboParite->setCurrentIndex(parity < 0 ? 0 : parity);
    // Any stored value other than "ISTEK", empty included, means continuous output.
    const bool onRequest = Settings::read(QStringLiteral("KantarCikis")) == QLatin1String("ISTEK");
    radioIstek->setChecked(onRequest);
    radioSurekli->setChecked(!onRequest);
    // Set directly because both radios start unchecked: setChecked(false) on radioIstek then emits
    // no toggled signal, and the command box would stay enabled.
    editKomut->setEnabled(onRequest);
    const QString command = Settings::read(QStringLiteral("KantarKomutu"));
    // The default is the literal characters P, backslash, r, backslash, n: the escape form the
    // note says the command box accepts.
    editKomut->setText(command.isEmpty() ? QStringLiteral("P\\r\\n") : command);
    editDesen->setText(Settings::read(QStringLiteral("KantarDeseni")));
    editCuvalDarasi->setText(Settings::read(QStringLiteral("CuvalDarasi")));
}

void TFormKantarAyarlari::showEvent(QShowEvent* e)
{
    ToolWindow::showEvent(e);
    // the style sheet's box heights count only from the first showing: the window takes the
    // height they need, or the form squeezes the rows into each other
    if (!e->spontaneous()) resize(size().expandedTo(sizeHint()));
    // centre runs on every showing, including spontaneous ones from the window system, while the
    // resize happens only when the program itself shows the window.
    centre();
}

void TFormKantarAyarlari::btnKaydetClick()
{
    // everything is checked before anything is stored
    const QString patternError = ScaleLineParser::checkPattern(editDesen->text());
    if (!patternError.isEmpty()) {
        Messages::warning(patternError);
        editDesen->setFocus();
        return;
    }
    const QString tareText = editCuvalDarasi->text().trimmed();
    Money tare;
    // An empty tare is allowed and stored as empty. Otherwise the value must parse and lie from 0
    // to 1000 kg inclusive: "0,5" passes, while "-1" and "1000,5" are refused.
    if (!tareText.isEmpty() && (!Money::tryParse(tareText, &tare) || tare.units() < 0 || tare.units() > 1000 * Money::kScale)) {
        Messages::warning(QStringLiteral("Çuval darası 0 ile 1000 kg arasında bir sayı olmalıdır."));
        editCuvalDarasi->setFocus();
        return;
    }
    bool ok = false;
    // The baud is re-parsed from the text and must be a positive whole number.
    const int speed = comboHiz->currentText().trimmed().toInt(&ok);
    if (!ok || speed <= 0) {
        Messages::warning(QStringLiteral("Hız (baud) bir tam sayı olmalıdır."));
        return;
    }
    // The port is stored trimmed; an empty one is stored as empty.
    Settings::write(QStringLiteral("KantarPort"), comboPort->currentText().trimmed());
    Settings::write(QStringLiteral("KantarHizi"), QString::number(speed));
    Settings::write(QStringLiteral("KantarVeriBiti"), comboVeriBiti->currentText());
    Settings::write(QStringLiteral("KantarParite"), comboParite->currentData().toString());
    Settings::write(QStringLiteral("KantarCikis"), radioIstek->isChecked() ? QStringLiteral("ISTEK") : QStringLiteral("SUREKLI"));
    Settings::write(QStringLiteral("KantarKomutu"), editKomut->text());
    Settings::write(QStringLiteral("KantarDeseni"), editDesen->text().trimmed());
    // The tare is stored as the plain text of the parsed value, not as typed, so the stored form
    // is the same however it was entered.
    Settings::write(QStringLiteral("CuvalDarasi"), tareText.isEmpty() ? QString() : tare.plainText());
    // settingsSaved is emitted only after every key has been written.
    emit settingsSaved();
    Messages::info(QStringLiteral("Kantar ayarlarınız kaydedildi."));
}

void TFormKantarAyarlari::btnKapatClick()
{
    close();
}

TFormKantarAyarlari* openScaleSettings(QWidget* opener)
{
    // Passes the global QPointer to openToolWindow; unlike the day-price window, no session is
    // needed, since everything goes through Settings.
    return openToolWindow(FormKantarAyarlari, opener);
}
