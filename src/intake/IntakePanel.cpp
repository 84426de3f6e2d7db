// The intake panel of the main window: customer searches and pick, key filters, the save
#include "platform/WidgetStyle.h"
// ("KAYDET"), the last-receipt reprint and the day box.
#include "intake/IntakePanel.h"
#include "data/Session.h"
#include "data/Settings.h"
#include "data/ViewScope.h"
#include "intake/FisToplamlari.h"
#include "intake/ReceiptPrinting.h"
#include "platform/Clock.h"
#include "platform/Guard.h"
#include "platform/Keyboard.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {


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
    inputs->addWidget(namePanel, 1);
    inputs->addWidget(Panel21);
    inputs->addWidget(Panel22);
    inputs->addWidget(yieldPanel);
    inputs->addWidget(amountPanel);
    g->addLayout(inputs);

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
    for (QLineEdit* e : {comboMusteriAdi, Edit5, Edit6, Edit26})
        e->installEventFilter(this);
    // the key filters see typed characters; text pasted or dropped into the boxes must keep
    // the same rules
    Edit5->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edit5));
    for (QLineEdit* e : {Edit6, Edit26})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("([0-9]+(,[0-9]*)?)?")), e));
}

void IntakePanel::showWorkplaceName(const QString& name)
{
    sLabelFX2->setText(name);
    sLabelFX2->setFixedWidth(11 * int(name.length()));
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
    ViewScope movements(m_session->tableCariHareketleri, QStringLiteral("[MusteriNo]=") + quoted(musteriNo));
    const FisToplamlariSonuc t = FisToplamlari(*movements);
    Label17->setText(QString::number(t.adet));
    Label18->setText(MiktarMetni(t.toplamMiktar));
    Label3->setText(RandimanMetni(t.genelRandiman));
    if (focusQuantity) Edit6->setFocus();
}

qint64 IntakePanel::yeniFisNumarasi()
{
    // the counter; the print settings are read by the print step itself
    const QString sayac = Settings::read(QStringLiteral("HizmetNo"));
    Database* db = m_session->baglanti;
    m_session->tableUretimHizmet->setFiltered(false);
    m_session->tableUretimHizmet->refresh();
    qint64 no;
    if (m_session->tableUretimHizmet->isEmpty()) {
        no = 7000001;
    } else if (!sayac.isEmpty()) {
        no = Regional::toInteger(sayac) + 1;
    } else {
        const qint64 a = db->scalar(QStringLiteral("SELECT max(\"HizmetNo\") FROM \"uretim_hizmet\"")).toLongLong();
        const qint64 b = db->scalar(QStringLiteral("SELECT max(\"HizmetNo\") FROM \"uretim_hizmette_islemler\"")).toLongLong();
        no = 1 + std::max(a, b);
    }
    // a number once given stays given: live, cancelled or with operations recorded against it
    const QString used = QStringLiteral(
        "SELECT EXISTS(SELECT 1 FROM \"uretim_hizmet\" WHERE \"HizmetNo\"=?1) "
        "OR EXISTS(SELECT 1 FROM \"uretim_hizmet_iptal\" WHERE \"HizmetNo\"=?1) "
        "OR EXISTS(SELECT 1 FROM \"uretim_hizmette_islemler\" WHERE \"HizmetNo\"=?1)");
    for (int step = 0; db->scalar(used, {no}).toLongLong() != 0; ++step) {
        // a counter far behind the tables would walk a long run of taken numbers one by one:
        // past a few, continue after the highest number any table holds
        if (step == 32) {
            no = 1 + db->scalar(QStringLiteral(
                         "SELECT max(m) FROM (SELECT max(\"HizmetNo\") AS m FROM \"uretim_hizmet\" "
                         "UNION ALL SELECT max(\"HizmetNo\") FROM \"uretim_hizmet_iptal\" "
                         "UNION ALL SELECT max(\"HizmetNo\") FROM \"uretim_hizmette_islemler\")")).toLongLong();
            break;
        }
        ++no;
    }
    // the counter moves on even if the save fails later; the database backs it, so the file
    // write needn't hold up the save
    Settings::writeSoon(QStringLiteral("HizmetNo"), QString::number(no));
    return no;
}

void IntakePanel::Button3Click()
{
    BusyGuard busy(Button3);

    // 1. validation, first failure only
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
        const QDateTime bugun(simdi.date(), QTime(0, 0));
        const QString not_ = SiparisNotu->text();

        // 3-6. receipt number, balance, customer, receipt and movement: all stored or none
        qint64 no = 0;
        try {
            // the write lock comes first: another desk on the same file waits here, so the number
            // drawn below is still free when the receipt is stored
            Transaction t(m_session->baglanti);
            no = yeniFisNumarasi();
            // over every stored customer, whatever an earlier save or another window left
            m_session->tableMusteriler->setFiltered(false);
            m_session->tableMusteriler->refresh();
            qint64 musteriNo;
            Money bakiye;
            if (m_session->tableMusteriler->locate(QStringLiteral("AdiSoyadi;TelefonNumarasi"), {ad, tel})) {
                Dataset& m = *m_session->tableMusteriler;
                m.edit();
                bakiye = m[QStringLiteral("ToplamBorc")].asMoney() - tutar;
                m[QStringLiteral("ToplamBorc")].setAsMoney(bakiye);
                m.post();
                musteriNo = m[QStringLiteral("MusteriNo")].asInteger();
                bakiye = m[QStringLiteral("ToplamBorc")].asMoney();
            } else {
                Dataset& m = *m_session->tableMusteriler;
                m.append();
                m[QStringLiteral("AdiSoyadi")].setAsString(ad);
                m[QStringLiteral("TelefonNumarasi")].setAsString(tel);
                m[QStringLiteral("ToplamBorc")].setAsMoney(-tutar);
                m.post();
                musteriNo = m[QStringLiteral("MusteriNo")].asInteger();
                bakiye = m[QStringLiteral("ToplamBorc")].asMoney();
                m.refresh();
                m_session->dsMUSTERILERIM->refresh();
                m.setFilter(QStringLiteral("[MusteriNo]=") + quoted(musteriNo));
                m.setFiltered(true);
            }

            Dataset& r = *m_session->tableUretimHizmet;
            r.append();
            r[QStringLiteral("SiparisNotu")].setAsString(not_);
            r[QStringLiteral("HizmetNo")].setAsInteger(no);
            r[QStringLiteral("MusteriNo")].setAsInteger(musteriNo);
            r[QStringLiteral("MusteriAdi")].setAsString(ad);
            r[QStringLiteral("MusteriTelefon")].setAsString(tel);
            r[QStringLiteral("FindikMiktari")].setAsMoney(miktar);
            r[QStringLiteral("Tutar")].setAsMoney(tutar);
            r[QStringLiteral("RANDIMAN")].setAsMoney(randiman);
            r[QStringLiteral("indirim")].setAsMoney(Money());
            r[QStringLiteral("ParaAlindi")].setAsInteger(0);
            r[QStringLiteral("islemTipi")].setAsString(QStringLiteral("FINDIK ALIMI"));
            r[QStringLiteral("Hazir")].setAsInteger(0);
            r[QStringLiteral("Teslimat")].setAsInteger(0);
            r[QStringLiteral("VerilisTarihi")].setAsDateTime(simdi);
            r[QStringLiteral("Tarih")].setAsDateTime(simdi);
            r[QStringLiteral("TeslimatTarihi")].setAsDateTime(simdi);
            r[QStringLiteral("TamamlamaTarihi")].setAsDateTime(bugun.addDays(365));
            r[QStringLiteral("KullaniciAdi")].setAsString(kullaniciAdi->text());
            r[QStringLiteral("SMS")].setAsInteger(0);
            r.post();

            Dataset& c = *m_session->tableCariHareketleri;
            c.setFiltered(false);
            c.append();
            c[QStringLiteral("Tarih")].setAsDateTime(bugun);
            c[QStringLiteral("DetayliTarih")].setAsDateTime(simdi);
            c[QStringLiteral("SatisNo")].setAsString(QString::number(no));
            c[QStringLiteral("Borc")].setAsMoney(Money());
            c[QStringLiteral("HizmetTutar")].setAsMoney(-tutar);
            c[QStringLiteral("Alacak")].setAsMoney(-tutar);
            c[QStringLiteral("islemTipi")].setAsString(QStringLiteral("FINDIK"));
            c[QStringLiteral("HareketTipi")].setAsString(QStringLiteral("FINDIK ALIMI"));
            c[QStringLiteral("Aciklama")].setAsString(QString::number(no) + QStringLiteral(" nolu Hizmet."));
            c[QStringLiteral("Bakiye")].setAsMoney(bakiye);
            c[QStringLiteral("MusteriAdi")].setAsString(ad);
            c[QStringLiteral("MusteriNo")].setAsString(QString::number(musteriNo));
            c[QStringLiteral("KullaniciTuru")].setAsString(kullaniciTipi->text());
            c[QStringLiteral("KullaniciAdi")].setAsString(kullaniciAdi->text());
            c[QStringLiteral("FindikMiktari")].setAsMoney(miktar);
            c[QStringLiteral("RANDIMAN")].setAsMoney(randiman);
            c.post();

            t.commit();
        } catch (...) {
            // the views forget rolled-back rows by themselves; an edit left open is dropped and
            // no view stays narrowed to a customer that was never stored
            for (Dataset* d : {m_session->tableMusteriler, m_session->tableUretimHizmet, m_session->tableCariHareketleri})
                d->cancel();
            m_session->tableMusteriler->setFiltered(false);
            throw;
        }

        // 7. the customer box closes
        Panel28->setVisible(false);

        // 8. receipt output by the print mode
        IntakeReceiptTexts fis;
        fis.musteriAdi = ad;
        fis.telefon = tel;
        fis.miktar = Edit6->text();
        fis.hizmetNo = QString::number(no);
        fis.siparisNotu = not_;
        fis.randiman = Edit26->text();
        fis.tutar = Edit1->text();
        fis.tarih = Regional::dateTimeText(simdi);
        try {
            printNewIntakeReceipt(m_session->frxUretimHizmetFormu, m_session->dsTABLO3, fis);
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

        // 9-10. fresh boxes and day box
        clearIntakeFields();
        refreshDayBox();
    } catch (const DbError& e) {
        Messages::error(QStringLiteral("Veritabanı hatası oluştu: ") + e.text());
    } catch (const AppError& e) {
        Messages::error(QStringLiteral("Hata oluştu: ") + e.text());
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
    // the next purchase starts at the name
    comboMusteriAdi->setFocus();
}

void IntakePanel::refreshDayBox()
{
    ViewScope today(m_session->tableUretimHizmet, GunAraligiKosulu(Clock::today(), Clock::today()));
    const FisToplamlariSonuc t = FisToplamlari(*today);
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
