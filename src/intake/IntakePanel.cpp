// The intake panel of the main window: customer searches and pick, key filters, the save
#include "platform/WidgetStyle.h"
// ("KAYDET"), the last-receipt reprint and the day box.
#include "intake/IntakePanel.h"
#include "data/Session.h"
#include "data/Settings.h"
#include "data/ViewScope.h"
#include "intake/FisToplamlari.h"
#include "intake/PriceBreakdown.h"
#include "intake/ReceiptPrinting.h"
#include "intake/ScaleInput.h"
#include "platform/Clock.h"
#include "platform/Guard.h"
#include "platform/Keyboard.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include <QApplication>
#include <QFontMetrics>
#include <algorithm>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// the table the day box counts
const QStringList kReceiptTables = {QStringLiteral("uretim_hizmet")};


// Busy pointer and a disabled button for the length of a handler, however it ends.
class BusyGuard {
public:
    explicit BusyGuard(QWidget* button) : m_button(button)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (m_button) m_button->setEnabled(false);
    }
    ~BusyGuard()
    {
        if (m_button) m_button->setEnabled(true);
        QApplication::restoreOverrideCursor();
    }
private:
    QPointer<QWidget> m_button;
};

const QString kKaraListe = QStringLiteral("Cari/Müşteri Kara Listede Olduğundan İşlem Yapılmasına İzin Verilemiyor.");

// A number typed in one of the intake boxes, exact; the error names the box.
Money kutudanSayi(const QLineEdit* e, const QString& baslik)
{
    return Money::parse(e->text(), baslik);
}


using WidgetStyle::captionLabel;
using WidgetStyle::setPixelFont;

// A stretched strip behind the customer warning: amber fading to pale yellow with red edges.
QPixmap warningBanner()
{
    QPixmap pm(400, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, pm.width(), 0);
    g.setColorAt(0.0, QColor(255, 196, 64));
    g.setColorAt(0.15, QColor(255, 243, 196));
    g.setColorAt(0.85, QColor(255, 243, 196));
    g.setColorAt(1.0, QColor(255, 196, 64));
    p.setPen(QPen(QColor(210, 40, 40), 2));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, pm.width() - 2, pm.height() - 2), 6, 6);
    return pm;
}

QPushButton* intakeButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedHeight(48);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setPixelFont(b, 12, true);
    return b;
}

QLineEdit* intakeEdit(const char* name, QWidget* parent, int px = 14)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setFixedHeight(34);
    setPixelFont(e, px);
    return e;
}

// A one-line caption that shrinks its font rather than lose letters when its panel is narrow.
class FittingLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QFont f = font();
        while (f.pixelSize() > 6 && QFontMetrics(f).horizontalAdvance(text()) > contentsRect().width())
            f.setPixelSize(f.pixelSize() - 1);
        p.setFont(f);
        p.setPen(palette().color(foregroundRole()));
        p.drawText(contentsRect(), int(alignment() | Qt::TextSingleLine), text());
    }
};

// A labelled input: the caption above its edit.
QFrame* fieldPanel(const char* name, const QString& caption, QLineEdit* edit, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* label = new FittingLabel(caption, panel);
    setPixelFont(label, 10, true);
    v->addWidget(label);
    edit->setParent(panel);
    v->addWidget(edit);
    return panel;
}

} // namespace

IntakePanel::IntakePanel(Session* session, QWidget* parent)
    : QGroupBox(QStringLiteral("FINDIK ALIM TAKİBİ"), parent), m_session(session)
{
    setObjectName(QStringLiteral("GroupBox1"));
    setAlignment(Qt::AlignHCenter);
    setPixelFont(this, 14, true);
    buildUi();
}

void IntakePanel::buildUi()
{
    auto* g = new QVBoxLayout(this);
    g->setContentsMargins(8, 14, 8, 6);
    g->setSpacing(7);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    Button25 = intakeButton("Button25", QStringLiteral("MÜŞTERİ LİSTESİ"), this);
    Button2 = intakeButton("Button2", QStringLiteral("GEÇMİŞ\nKAYITLAR"), this);
    Button38 = intakeButton("Button38", QStringLiteral("SON FİŞİ\nYAZDIR"), this);
    Button1 = intakeButton("Button1", QStringLiteral("KLAVYE"), this);
    for (QPushButton* b : {Button25, Button2, Button38, Button1})
        buttons->addWidget(b);
    // a tap on the keyboard command leaves the caret in the box the operator was typing in
    Button1->setFocusPolicy(Qt::NoFocus);
    // so does a tap on the windows' commands (the caret comes back to that box when the window
    // closes); Tab still reaches them
    for (QPushButton* b : {Button25, Button2, Button38})
        b->setFocusPolicy(Qt::TabFocus);
    g->addLayout(buttons);

    auto* inputs = new QHBoxLayout;
    inputs->setSpacing(6);
    comboMusteriAdi = intakeEdit("comboMusteriAdi", this, 16);
    auto* namePanel = fieldPanel("PanelMusteriAdi", QStringLiteral("MÜŞTERİ ADI SOYADI"), comboMusteriAdi, this);
    Edit5 = intakeEdit("Edit5", this);
    Edit5->setText(QStringLiteral("05"));
    Edit5->setInputMethodHints(Qt::ImhDigitsOnly);
    Panel21 = fieldPanel("Panel21", QStringLiteral("TELEFON"), Edit5, this);
    Panel21->setFixedWidth(118);
    Edit6 = intakeEdit("Edit6", this);
    Edit6->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    Panel22 = fieldPanel("Panel22", QStringLiteral("FINDIK MİKTARI"), Edit6, this);
    Panel22->setFixedWidth(86);
    Edit26 = intakeEdit("Edit26", this);
    Edit26->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* yieldPanel = fieldPanel("PanelRandiman", QStringLiteral("RANDIMAN"), Edit26, this);
    yieldPanel->setFixedWidth(62);
    Edit1 = intakeEdit("Edit1", this);
    Edit1->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* amountPanel = fieldPanel("PanelTutar", QStringLiteral("TUTAR"), Edit1, this);
    amountPanel->setFixedWidth(84);
    m_amountPanel = amountPanel;
    inputs->addWidget(namePanel, 1);
    inputs->addWidget(Panel21);
    inputs->addWidget(Panel22);
    inputs->addWidget(yieldPanel);
    inputs->addWidget(amountPanel);
    g->addLayout(inputs);
    kantarPaneli = new ScaleInput(Edit6, this);
    g->addWidget(kantarPaneli);

    auto* noteRow = new QHBoxLayout;
    noteRow->setSpacing(8);
    SiparisNotu = intakeEdit("SiparisNotu", this, 15);
    auto* notePanel = fieldPanel("PanelNot", QStringLiteral("FINDIK ALIM NOTU"), SiparisNotu, this);
    noteRow->addWidget(notePanel, 1, Qt::AlignBottom);
    Button3 = new QPushButton(QStringLiteral("KAYDET"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setFixedSize(150, 52);
    setPixelFont(Button3, 20, true);
    noteRow->addWidget(Button3, 0, Qt::AlignBottom);
    g->addLayout(noteRow);

    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(8);
    Panel28 = new QFrame(this);
    Panel28->setObjectName(QStringLiteral("Panel28"));
    Panel28->setFrameShape(QFrame::StyledPanel);
    {
        QSizePolicy sp = Panel28->sizePolicy();
        sp.setRetainSizeWhenHidden(true);   // the day box keeps its place
        Panel28->setSizePolicy(sp);
        auto* v = new QVBoxLayout(Panel28);
        v->setContentsMargins(10, 6, 10, 6);
        v->setSpacing(3);
        auto* head = captionLabel(QStringLiteral("Müşteri Detay Toplam"), Panel28, 13);
        head->setAlignment(Qt::AlignCenter);
        v->addWidget(head);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(2);
        Label17 = new QLabel(Panel28);
        Label17->setObjectName(QStringLiteral("Label17"));
        Label18 = new QLabel(Panel28);
        Label18->setObjectName(QStringLiteral("Label18"));
        Label3 = new QLabel(Panel28);
        Label3->setObjectName(QStringLiteral("Label3"));
        const QString captions[] = {QStringLiteral("Fiş Sayısı :"), QStringLiteral("Fındık Miktarı :"),
                                    QStringLiteral("Randıman :")};
        QLabel* values[] = {Label17, Label18, Label3};
        for (int i = 0; i < 3; ++i) {
            auto* c = captionLabel(captions[i], Panel28, 13, false);
            c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setPixelFont(values[i], 13, true);
            grid->addWidget(c, i, 0);
            grid->addWidget(values[i], i, 1);
        }
        grid->setColumnStretch(1, 1);
        v->addLayout(grid);
        v->addStretch(1);
    }
    Panel28->hide();
    Panel26 = new QFrame(this);
    Panel26->setObjectName(QStringLiteral("Panel26"));
    Panel26->setFrameShape(QFrame::StyledPanel);
    {
        auto* v = new QVBoxLayout(Panel26);
        v->setContentsMargins(10, 6, 10, 6);
        v->setSpacing(2);
        auto* head = captionLabel(QStringLiteral("Bugün Alınan\nFındık Miktarı / Randıman"), Panel26, 13);
        head->setAlignment(Qt::AlignCenter);
        v->addWidget(head);
        Label14 = new QLabel(Panel26);
        Label14->setObjectName(QStringLiteral("Label14"));
        Label14->setAlignment(Qt::AlignCenter);
        setPixelFont(Label14, 19, true);
        v->addWidget(Label14, 1);
    }
    boxes->addWidget(Panel28, 1);
    boxes->addWidget(Panel26, 1);
    FiyatDokumu = new PriceBreakdown(m_session->baglanti, Edit6, Edit26, Edit1, this);
    g->addWidget(FiyatDokumu);
    g->addLayout(boxes, 1);

    auto* nameRow = new QHBoxLayout;
    sLabelFX2 = new QLabel(this);
    sLabelFX2->setObjectName(QStringLiteral("sLabelFX2"));
    sLabelFX2->setAlignment(Qt::AlignCenter);
    sLabelFX2->setFixedHeight(22);
    setPixelFont(sLabelFX2, 13, true);   // fits the 11 pixels a character the label is given
    nameRow->addStretch(1);
    nameRow->addWidget(sLabelFX2);
    nameRow->addStretch(1);
    g->addLayout(nameRow);

    // --- the customer warning strip; the main window places it in its top bar
    uyariAlani = new QWidget(this);
    uyariAlani->setObjectName(QStringLiteral("uyariAlani"));
    auto* warningGrid = new QGridLayout(uyariAlani);
    warningGrid->setContentsMargins(0, 0, 0, 0);
    cariUyariResim = new QLabel(uyariAlani);
    cariUyariResim->setObjectName(QStringLiteral("cariUyariResim"));
    cariUyariResim->setScaledContents(true);
    cariUyariResim->setPixmap(warningBanner());
    cariUyariResim->setMinimumSize(1, 1);
    cariUyariResim->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    cariUyari = new QLabel(uyariAlani);
    cariUyari->setObjectName(QStringLiteral("cariUyari"));
    cariUyari->setAlignment(Qt::AlignCenter);
    cariUyari->setStyleSheet(QStringLiteral("color: rgb(215, 0, 0); background: transparent;"));
    cariUyari->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setPixelFont(cariUyari, 16, true);
    warningGrid->addWidget(cariUyariResim, 0, 0);   // the picture under the text
    warningGrid->addWidget(cariUyari, 0, 0);
    cariUyariResim->hide();
    cariUyari->hide();

    // --- holders of values of the running program; never shown
    kullaniciAdi = new QLabel(this);
    kullaniciAdi->setObjectName(QStringLiteral("kullaniciAdi"));
    kullaniciTipi = new QLabel(this);
    kullaniciTipi->setObjectName(QStringLiteral("kullaniciTipi"));
    MusteriNoGizli = new QLabel(this);
    MusteriNoGizli->setObjectName(QStringLiteral("MusteriNoGizli"));
    for (QLabel* l : {kullaniciAdi, kullaniciTipi, MusteriNoGizli})
        l->hide();

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1247);

    // --- events
    connect(Timer2, &QTimer::timeout, this, guarded(this, &IntakePanel::Timer2Timer));
    connect(Button38, &QPushButton::clicked, this, guarded(this, &IntakePanel::Button38Click));
    connect(Button1, &QPushButton::clicked, this, guarded(this, &IntakePanel::Button1Click));
    connect(Button3, &QPushButton::clicked, this, guarded(this, &IntakePanel::Button3Click));
    connect(comboMusteriAdi, &QLineEdit::textChanged, this, guarded(this, &IntakePanel::comboMusteriAdiChange));
    connect(SiparisNotu, &QLineEdit::textChanged, this, guarded(this, &IntakePanel::SiparisNotuChange));
    for (QLineEdit* e : {comboMusteriAdi, Edit5, Edit6, Edit26, Edit1})
        e->installEventFilter(this);
    fitAmountBox();
    // a long name shows whole: the name box takes a smaller letter rather than hide its start
    connect(comboMusteriAdi, &QLineEdit::textChanged, this, [this] { fitNameFont(); });
    // the customer box describes the picked customer only: a name or telephone changed by hand
    // (or emptied) is someone else, or no one yet
    for (QLineEdit* e : {comboMusteriAdi, Edit5})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (comboMusteriAdi->text() != m_pickedName || Edit5->text() != m_pickedTelephone) Panel28->setVisible(false);
        });
    // the key filters see typed characters; text pasted or dropped into the boxes must keep
    // the same rules
    Edit5->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edit5));
    for (QLineEdit* e : {Edit6, Edit26})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("([0-9]+(,[0-9]*)?)?")), e));
}

void IntakePanel::fitNameFont()
{
    if (m_namePixels <= 0) m_namePixels = comboMusteriAdi->font().pixelSize();   // as built and scaled
    QFont f = comboMusteriAdi->font();
    const int room = comboMusteriAdi->contentsRect().width() - 12;   // the box's inner margins
    int px = m_namePixels;
    f.setPixelSize(px);
    while (px > 9 && room > 0 && QFontMetrics(f).horizontalAdvance(comboMusteriAdi->text()) > room)
        f.setPixelSize(--px);
    if (f.pixelSize() != comboMusteriAdi->font().pixelSize()) comboMusteriAdi->setFont(f);
}

void IntakePanel::fitAmountBox()
{
    // an amount of seven figures shows whole at whatever letter size the screen gave the box
    const int need = QFontMetrics(Edit1->font()).horizontalAdvance(QStringLiteral("9999999,99")) + 22;   // frame and padding
    if (m_amountPanel->width() < need || m_amountPanel->minimumWidth() < need) m_amountPanel->setFixedWidth(qMax(need, m_amountPanel->minimumWidth()));
}

void IntakePanel::resizeEvent(QResizeEvent* e)
{
    QGroupBox::resizeEvent(e);
    fitNameFont();
}

void IntakePanel::showWorkplaceName(const QString& name)
{
    sLabelFX2->setText(name);
    // 11 pixels a letter at the design size; a window scaled up for its screen has larger
    // letters, and the name is never cut; no name takes no room at all
    sLabelFX2->setFixedWidth(name.isEmpty() ? 0
                                            : std::max(11 * int(name.length()), QFontMetrics(sLabelFX2->font()).horizontalAdvance(name) + 8));
}

void IntakePanel::Timer2Timer()
{
    const bool v = cariUyari->isHidden();
    cariUyariResim->setVisible(v);
    cariUyari->setVisible(v);
}

void IntakePanel::Button1Click()
{
    launchKeyboard();
}

bool IntakePanel::eventFilter(QObject* watched, QEvent* event)
{
    bool eaten = false;
    Guard::run([&] {
        if (event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            // the keypad's Enter is the same key as Return
            const int key = ke->key() == Qt::Key_Enter ? int(Qt::Key_Return) : ke->key();
            QChar ch;
            if (ke->key() == Qt::Key_Backspace)
                ch = QChar(8);
            else if (!(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                     && !ke->text().isEmpty() && ke->text().at(0).isPrint())
                ch = ke->text().at(0);   // Tab, Enter and shortcuts (Ctrl+V too) are not typed characters
            if (watched == comboMusteriAdi) {
                comboMusteriAdiKeyDown(key);
            } else if (watched == Edit5) {
                Edit5KeyDown(key);
                eaten = !ch.isNull() && !Edit5KeyPress(ch);
            } else if (watched == Edit6) {
                Edit6KeyDown(key);
                eaten = !ch.isNull() && !Edit6KeyPress(ch);
            } else if (watched == Edit26) {
                Edit26KeyDown(key);
                eaten = !ch.isNull() && !Edit26KeyPress(ch);
            }
        } else if (event->type() == QEvent::FontChange && watched == Edit1) {
            fitAmountBox();
        } else if (event->type() == QEvent::FocusIn && watched == Edit5) {
            // entering the box keeps the prefilled "05" and puts the caret after it: a box that
            // selected it would lose it to the first digit typed
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (Edit5->text().size() < 11) {
                static_cast<QObject*>(Edit5)->event(event);   // the box's own focus handling first
                Edit5->deselect();
                Edit5->end(false);
                m_telephoneClicked = reason == Qt::MouseFocusReason;
                eaten = true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease && watched == Edit5 && m_telephoneClicked) {
            // the click that entered the box placed the caret where it landed
            m_telephoneClicked = false;
            if (!Edit5->hasSelectedText()) Edit5->end(false);
        } else if (event->type() == QEvent::FocusOut && watched == Edit5) {
            // the operator moving on (Tab, a click, a shortcut) counts; another window or a menu
            // taking the focus for a while, or the program placing the cursor elsewhere (the pick
            // after a search), does not, so one search never runs twice
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason
                || reason == Qt::ShortcutFocusReason)
                Edit5Exit();
        }
    });
    if (eaten) return true;
    return QGroupBox::eventFilter(watched, event);
}



void IntakePanel::comboMusteriAdiChange()
{
    const QString up = TurkceBuyukHarf(comboMusteriAdi->text());
    if (up != comboMusteriAdi->text()) {
        comboMusteriAdi->setText(up);
    }
    comboMusteriAdi->setCursorPosition(comboMusteriAdi->text().size());
}

// The note box writes upper case, by the Turkish rule, wherever the caret is.
void IntakePanel::SiparisNotuChange()
{
    const QString up = TurkceBuyukHarf(SiparisNotu->text());
    if (up != SiparisNotu->text()) {
        const int caret = SiparisNotu->cursorPosition();
        SiparisNotu->setText(up);
        SiparisNotu->setCursorPosition(caret);
    }
}

// After a search: nothing found ends it quietly, one customer is picked at once; true when the
// search is done, false when several customers need the list.
bool IntakePanel::pickSearchResult()
{
    const int n = m_session->dsMUSTERILERIM->recordCount();
    if (n == 0) return true;
    if (n > 1) return false;
    Dataset& d = *m_session->dsMUSTERILERIM;
    MusteriSec(d[QStringLiteral("AdiSoyadi")].asString(), d[QStringLiteral("TelefonNumarasi")].asString(),
               d[QStringLiteral("MusteriNo")].asString(), d[QStringLiteral("Aciklama")].asString(),
               d[QStringLiteral("BabaAdi")].asString());
    return true;
}

void IntakePanel::comboMusteriAdiKeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    const QString ad = comboMusteriAdi->text();
    if (ad.isEmpty()) return;
    m_session->dsMUSTERILERIM->close();
    m_session->dsMUSTERILERIM->setCommandText(QStringLiteral("select * from Musteriler WHERE AdiSoyadi LIKE ") +
                                   quoted(QStringLiteral("%") + ad + QStringLiteral("%")) + QStringLiteral(" ORDER BY AdiSoyadi"));
    m_session->dsMUSTERILERIM->open();
    if (pickSearchResult()) return;
    emit customerListWanted(ad, QString());
}

void IntakePanel::Edit5KeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    const QString tel = Edit5->text();
    if (tel.isEmpty()) return;
    m_session->dsMUSTERILERIM->close();
    m_session->dsMUSTERILERIM->setCommandText(QStringLiteral("select * from Musteriler WHERE TelefonNumarasi LIKE ") + quoted(tel) +
                                   QStringLiteral("ORDER BY AdiSoyadi"));
    m_session->dsMUSTERILERIM->open();
    if (pickSearchResult()) return;
    emit customerListWanted(QString(), tel);
}

// Called when the focus leaves the telephone box within this window (the wiring ignores focus
// taken by another window or a menu, when the box keeps the focus of its window).
void IntakePanel::Edit5Exit()
{
    const QString t = Edit5->text();
    if (!t.isEmpty() && t != QLatin1String("05"))
        Edit5KeyDown(Qt::Key_Return);
}

void IntakePanel::Edit6KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) Edit26->setFocus();
}

void IntakePanel::Edit26KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) Edit1->setFocus();
}

bool IntakePanel::Edit5KeyPress(QChar ch)
{
    return ch == QChar(8) || (ch >= u'0' && ch <= u'9');
}

static bool decimalKey(const QString& text, QChar ch)
{
    if (text.isEmpty() && ch == u',') return false;
    const bool digitOrBack = ch == QChar(8) || (ch >= u'0' && ch <= u'9');
    if (text.contains(u',')) return digitOrBack;
    return digitOrBack || ch == u',';
}

bool IntakePanel::Edit6KeyPress(QChar ch) { return decimalKey(Edit6->text(), ch); }
bool IntakePanel::Edit26KeyPress(QChar ch) { return decimalKey(Edit26->text(), ch); }

void IntakePanel::MusteriSec(const QString& adi, const QString& telefon, const QString& musteriNo,
                          const QString& aciklama, const QString& babaAdi, bool focusQuantity)
{
    if (babaAdi == QLatin1String("1")) {
        Messages::warning(kKaraListe);
        comboMusteriAdi->clear();
        return;
    }
    m_pickedName = TurkceBuyukHarf(adi);
    m_pickedTelephone = telefon;
    comboMusteriAdi->setText(adi);
    comboMusteriAdiChange();
    Edit5->setText(telefon);
    MusteriNoGizli->setText(musteriNo);
    if (!aciklama.isEmpty()) {
        cariUyari->setText(aciklama);
        Timer2->start();
        cariUyariResim->setVisible(true);
        cariUyari->setVisible(true);
    } else {
        Timer2->stop();
        cariUyariResim->setVisible(false);
        cariUyari->setVisible(false);
    }
    Panel28->setVisible(true);
    showCustomerTotals(musteriNo);
    if (focusQuantity) Edit6->setFocus();
}

void IntakePanel::showCustomerTotals(const QString& musteriNo)
{
    // his purchases only: collections and payments are no receipts, and carry no quantity anyway
    ViewScope movements(m_session->tableCariHareketleri, QStringLiteral("([MusteriNo]=") + quoted(musteriNo) +
                                                             QStringLiteral(") and ([HareketTipi]='FINDIK ALIMI')"));
    const FisToplamlariSonuc t = FisToplamlari(*movements);
    Label17->setText(QString::number(t.adet));
    Label18->setText(MiktarMetni(t.toplamMiktar));
    Label3->setText(RandimanMetni(t.genelRandiman));
}

void IntakePanel::refreshCustomerBox()
{
    if (Panel28->isVisibleTo(this) && !MusteriNoGizli->text().isEmpty()) showCustomerTotals(MusteriNoGizli->text());
}

void IntakePanel::Button3Click()
{
    BusyGuard busy(Button3);

    // one message at a time: the operator mends the box it names and saves again
    const QString ad = comboMusteriAdi->text();
    const QString tel = Edit5->text();
    QString hata;
    if (ad.trimmed().isEmpty()) hata = QStringLiteral("Müşteri Adı Boş Olamaz.");
    else if (tel.isEmpty()) hata = QStringLiteral("Müşteri Telefon Boş Olamaz.");
    else if (tel == QLatin1String("05")) hata = QStringLiteral("Müşteri Telefon Boş Olamaz.");
    else if (tel.size() != 11) hata = QStringLiteral("Müşteri Telefon Numarası 11 haneli olmalı.");
    else if (!tel.startsWith(QLatin1String("05"))) hata = QStringLiteral("Müşteri Telefon Numarası 05 ile başlamalı.");
    if (!hata.isEmpty()) {
        Messages::warning(hata);
        return;
    }

    try {
        // every number is read before a receipt number is drawn or anything is stored
        const Money tutar = kutudanSayi(Edit1, QStringLiteral("TUTAR"));
        const Money miktar = kutudanSayi(Edit6, QStringLiteral("FINDIK MİKTARI"));
        const Money randiman = kutudanSayi(Edit26, QStringLiteral("RANDIMAN"));

        const QDateTime simdi = Clock::now();
        const QString not_ = SiparisNotu->text();

        // one posting: the receipt number is drawn inside it, so two desks never share a number,
        // and a failure anywhere leaves nothing stored
        Ledger::Purchase p;
        p.name = ad;
        p.phone = tel;
        p.amount = tutar;
        p.quantity = miktar;
        p.yield = randiman;
        p.note = not_;
        p.userName = kullaniciAdi->text();
        p.userType = kullaniciTipi->text();
        p.at = simdi;
        // with a day's price in force the receipt keeps its price and deductions as lines
        p.lines = FiyatDokumu->linesFor(miktar, randiman, tutar, simdi);
        // a weighed purchase keeps its gross, sacks and tare as lines too
        p.lines += kantarPaneli->receiptLines(miktar);
        const QString agirliklar = kantarPaneli->printText(miktar);
        // nothing written since the day box was reckoned, and no other desk's commit to the
        // receipts seen during the save (on the server its notice comes with the save's own
        // answer): the day box adds this receipt. Likewise the price looked up stays good.
        Database* db = m_session->baglanti;
        quint64 dayBefore = 0, dayElsewhereBefore = 0, dayAfter = 0, dayElsewhereAfter = 0;
        quint64 priceBefore = 0, priceElsewhereBefore = 0, priceAfter = 0, priceElsewhereAfter = 0;
        db->changeCounts(&dayBefore, &dayElsewhereBefore, kReceiptTables);
        db->changeCounts(&priceBefore, &priceElsewhereBefore, Pricing::kTables);
        const Ledger::PurchaseDone done = m_session->ledger->savePurchase(p);
        db->changeCounts(&dayAfter, &dayElsewhereAfter, kReceiptTables);
        db->changeCounts(&priceAfter, &priceElsewhereAfter, Pricing::kTables);
        if (priceElsewhereAfter == priceElsewhereBefore) FiyatDokumu->postingStored(priceBefore, priceAfter);
        if (dayElsewhereAfter == dayElsewhereBefore && m_dayBox.valid && m_dayBox.generation == dayBefore && m_dayBox.day == Clock::today()
            && simdi.date() == m_dayBox.day) {
            m_dayBox.totals = FisEkle(m_dayBox.totals, miktar, randiman);
            m_dayBox.generation = dayAfter;
        } else {
            m_dayBox.valid = false;
        }
        const qint64 no = done.receiptNo;
        // the shared views list every stored row again (when next used: the operator sees
        // none of them here); a new customer is the main view's row
        Dataset& m = *m_session->tableMusteriler;
        if (done.newCustomer) {
            m_session->dsMUSTERILERIM->refreshWhenUsed();
            m.setFilter(QStringLiteral("[MusteriNo]=") + quoted(done.customerNo));
            m.setFiltered(true);
        }
        for (Dataset* d : {&m, m_session->tableUretimHizmet, m_session->tableCariHareketleri}) {
            if (d == &m && done.newCustomer) continue;
            // an open narrowed view fixes its rows anew as it widens; a closed one opens
            const bool widened = d->filtered() && d->isOpen();
            d->setFiltered(false);
            if (!widened) d->refreshWhenUsed();
        }

        // the customer panel belongs to the receipt just stored
        Panel28->setVisible(false);

        // printed only after the purchase is stored: a printer fault must not lose a purchase
        IntakeReceiptTexts fis;
        fis.musteriAdi = ad;
        fis.telefon = tel;
        fis.miktar = Edit6->text();
        fis.hizmetNo = QString::number(no);
        fis.siparisNotu = not_;
        fis.randiman = Edit26->text();
        fis.tutar = Edit1->text();
        fis.tarih = Regional::dateTimeText(simdi);
        fis.agirliklar = agirliklar;
        try {
            // read again only after a setting was written (the settings window)
            if (m_printSettingsAt != Settings::changes()) {
                m_printSettingsAt = Settings::changes();
                m_printSettings = readIntakePrintSettings();
            }
            printNewIntakeReceipt(m_session->frxUretimHizmetFormu, m_session->dsTABLO3, fis, m_printSettings);
        } catch (const std::exception& e) {
            // the purchase is stored: clear the boxes so it is not entered twice, and say so,
            // or the operator takes the print failure for a failed save
            clearIntakeFields();
            refreshDayBox();
            const auto* app = dynamic_cast<const AppError*>(&e);
            const QString why = app ? app->text() : QString::fromLocal8Bit(e.what());
            Messages::error(QStringLiteral("%1 numaralı fiş kaydedildi, ancak yazdırılamadı:\n%2\n\n"
                                           "Fişi \"GEÇMİŞ KAYITLAR\" penceresinden yeniden yazdırabilirsiniz.")
                                .arg(no)
                                .arg(why));
            return;
        }

        // empty boxes for the next receipt; the day box counts this one
        clearIntakeFields();
        if (m_dayBox.valid) showDayBox(m_dayBox.totals);
        else refreshDayBox();
    } catch (const DbError& e) {
        Messages::error(QStringLiteral("Veritabanı hatası oluştu: ") + e.text(), QString(), e.details());
    } catch (const AppError& e) {
        Messages::error(QStringLiteral("Hata oluştu: ") + e.text(), QString(), e.details());
    } catch (const std::exception& e) {
        Messages::error(QStringLiteral("Hata oluştu: ") + QString::fromLocal8Bit(e.what()));
    }
}

void IntakePanel::clearIntakeFields()
{
    comboMusteriAdi->clear();
    Edit5->clear();
    Edit6->clear();
    SiparisNotu->clear();
    Edit1->clear();
    kantarPaneli->clearAfterSave();
    // the next purchase starts at the name
    comboMusteriAdi->setFocus();
}

void IntakePanel::refreshDayBox()
{
    m_dayBox.valid = false;
    const QDate day = Clock::today();
    const quint64 generation = m_session->baglanti->generationFor(kReceiptTables);
    const FisToplamlariSonuc t = GunFisToplamlari(m_session->baglanti, day, day);
    m_dayBox = {true, day, generation, t};
    m_dayBoxRetry = QDeadlineTimer();
    showDayBox(t);
}

void IntakePanel::refreshDayBoxIfStale()
{
    if (!m_dayBoxRetry.hasExpired()) return;
    Database* db = m_session->baglanti;
    // on the server the notices of commits other desks finished are fetched first
    db->askForNotices();
    if (m_dayBox.valid && m_dayBox.day == Clock::today() && m_dayBox.generation == db->generationFor(kReceiptTables)) return;
    try {
        refreshDayBox();
    } catch (const DbError&) {
        // the database cannot answer just now (a server out of reach): the box keeps its last
        // figures, and no message is shown, since closing it would bring the window back to the
        // front and try again. The next save says what is wrong and counts the day anew.
        m_dayBoxRetry.setRemainingTime(30000);
    }
}

void IntakePanel::showDayBox(const FisToplamlariSonuc& t)
{
    Label14->setText(MiktarMetni(t.toplamMiktar) + QStringLiteral(" / ") + RandimanMetni(t.genelRandiman));
}

void IntakePanel::Button38Click()
{
    Dataset& r = *m_session->tableUretimHizmet;
    r.setFiltered(false);
    r.refresh();
    r.last();
    if (r.currentKey() < 0) {
        Messages::info(QStringLiteral("Yazdırılacak fiş bulunamadı."));
        return;
    }
    try {
        reprintStoredReceipt(m_session->frxUretimHizmetFormu, m_session->dsTABLO3, &r);
    } catch (...) {
        r.first();
        throw;
    }
    r.first();
}
