#include "intake/FormUretimiptal.h"
#include "data/Dataset.h"
#include "data/Session.h"
#include "intake/ReceiptListCommon.h"
#include "platform/Clock.h"
#include "platform/DataGrid.h"
#include "platform/Guard.h"
#include "platform/Regional.h"
#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

QPointer<TFormUretimiptal> FormUretimiptal;

namespace {

const QString kIptalListesi = QStringLiteral("select * from uretim_hizmet_iptal order by İptal_Tarihi desc");

// The letters that stand for a class, in the order they are looked up.
const struct { QChar letter; const char16_t* cls; } kSiniflar[] = {
    {u'ı', u"iIİı"}, {u'i', u"iIİı"}, {u'I', u"iIİı"}, {u'İ', u"iIİı"}, {u'Ö', u"oOöÖ"},
    {u'O', u"oOöÖ"}, {u'Ü', u"uUüÜ"}, {u'U', u"uUüÜ"}, {u'C', u"cCçÇ"}, {u'Ç', u"cCçÇ"},
    {u'G', u"ğĞgG"}, {u'S', u"sSşŞ"}, {u'Ş', u"sSşŞ"}, {u'Ğ', u"ğĞgG"},
};

using ReceiptList::pattern;

} // namespace

QString TurkceLikeKosulu(const QString& text, const QString& field)
{
    QString sonuc;
    QString kalan = text.trimmed() + QLatin1Char(' ');
    int bosluk;
    while ((bosluk = kalan.indexOf(QLatin1Char(' '))) >= 0) {
        const QString kelime = kalan.left(bosluk);
        if (!kelime.isEmpty()) {
            QString desen;
            for (const QChar ch : kelime) {
                const char16_t* sinif = nullptr;
                for (const auto& s : kSiniflar)
                    if (s.letter == ch) { sinif = s.cls; break; }
                if (sinif) desen += QLatin1Char('[') + QString::fromUtf16(sinif) + QLatin1Char(']');
                else if (ch == u'\'') desen += QStringLiteral("''");   // the word stays inside its quotes
                else desen += ch;
            }
            if (!sonuc.isEmpty()) sonuc += QStringLiteral(" AND ");
            sonuc += QLatin1Char('(') + field + QStringLiteral(" LIKE '%") + desen + QStringLiteral("%')");
        }
        kalan.remove(0, bosluk + 1);
    }
    if (!sonuc.isEmpty()) sonuc = QLatin1Char('(') + sonuc + QLatin1Char(')');
    return sonuc;
}

TFormUretimiptal::TFormUretimiptal(Session* s, QWidget* opener) : ToolWindow(opener, true), session(s)
{
    setObjectName(QStringLiteral("FormUretimiptal"));
    setWindowTitle(QStringLiteral("İPTAL EDİLEN FİŞLER"));
    setStyleSheet(QStringLiteral("TFormUretimiptal { border: 2px solid #51a8ff; }"));
    dsetUretimHizmet_iptal = Dataset::query(session->baglanti, kIptalListesi, this);
    dsetUretimHizmet_iptal->setObjectName(QStringLiteral("dsetUretimHizmet_iptal"));
    buildUi();
    FormCreate();
}

TFormUretimiptal::~TFormUretimiptal() = default;

void TFormUretimiptal::buildUi()
{
    QFont big = font();
    big.setPixelSize(17);
    auto caption = [this](const QString& name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setStyleSheet(QStringLiteral("font-weight: bold;"));
        return l;
    };
    auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setMinimumHeight(48);
        b->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
        return b;
    };

    auto* title = new QLabel(QStringLiteral("İPTAL EDİLEN FİŞLER"), this);
    title->setObjectName(QStringLiteral("sLabelFX1"));
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));

    Label1 = caption(QStringLiteral("Label1"), QStringLiteral("Fiş No"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label2 = caption(QStringLiteral("Label2"), QStringLiteral("Müşteri Adı Soyadı"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Label3 = caption(QStringLiteral("Label3"), QStringLiteral("Telefon"));
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    for (QLineEdit* e : {Edit1, Edit2, Edit3}) {
        e->setMinimumHeight(38);
        e->setFont(big);
        e->installEventFilter(this);
    }
    Label14 = caption(QStringLiteral("Label14"), QStringLiteral("Aramak için, Enter'a Tıklayınız"));
    Label14->setStyleSheet(QStringLiteral("color: #c62828; font-weight: bold;"));

    Label4 = caption(QStringLiteral("Label4"), QStringLiteral("Başlangıç"));
    Label5 = caption(QStringLiteral("Label5"), QStringLiteral("Bitiş"));
    tarih1 = new QDateEdit(this);
    tarih1->setObjectName(QStringLiteral("tarih1"));
    tarih2 = new QDateEdit(this);
    tarih2->setObjectName(QStringLiteral("tarih2"));
    for (QDateEdit* d : {tarih1, tarih2}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
        d->setMinimumHeight(36);
        d->setFont(big);
    }
    Button1 = button(QStringLiteral("Button1"), QStringLiteral("Tarih Filtrele"));
    Button4 = button(QStringLiteral("Button4"), QStringLiteral("Temizle"));
    Button2 = button(QStringLiteral("Button2"), QStringLiteral("KAPAT"));
    Button2->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px; background: #d32f2f; color: white;"));

    Label6 = caption(QStringLiteral("Label6"), QStringLiteral("İptal Edilen Fişler"));
    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    auto column = [](const char* field, const QString& title, double percent) {
        GridColumn c{QString::fromUtf8(field), title, percent};
        c.titleAlignment = Qt::AlignCenter;
        return c;
    };
    GridColumn miktar = column("FindikMiktari", QStringLiteral("Findik Miktari"), 13);
    miktar.format = GridColumn::Format::Money;
    miktar.alignment = Qt::AlignRight | Qt::AlignVCenter;
    GridColumn randiman = column("RANDIMAN", QStringLiteral("Randıman"), 10);
    randiman.alignment = Qt::AlignCenter;
    randiman.fits = GridColumn::kNumber;
    // which receipt was cancelled and for how much: the operator looks a cancellation up by them
    GridColumn no = column("HizmetNo", QStringLiteral("Fiş No"), 9);
    no.alignment = Qt::AlignCenter;
    no.fits = GridColumn::kNumber;
    GridColumn tutar = column("Tutar", QStringLiteral("Tutar"), 12);
    tutar.format = GridColumn::Format::Money;
    tutar.alignment = Qt::AlignRight | Qt::AlignVCenter;
    GridColumn ad = column("MusteriAdi", QStringLiteral("Müşteri Adı"), 25);
    ad.fits = GridColumn::kName;
    GridColumn tel = column("MusteriTelefon", QStringLiteral("Telefon"), 14);
    tel.fits = GridColumn::kNumber;
    DBGrid1->setSource(dsetUretimHizmet_iptal,
                       {column("VerilisTarihi", QStringLiteral("Tarih"), 18), no, ad, tel, miktar, tutar, randiman,
                        column("SiparisNotu", QStringLiteral("Siparis Notu"), 19)});

    connect(Button1, &QPushButton::clicked, this, guarded(this, &TFormUretimiptal::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guarded(this, &TFormUretimiptal::Button2Click));
    connect(Button4, &QPushButton::clicked, this, guarded(this, &TFormUretimiptal::Button4Click));
    connect(Edit1, &QLineEdit::textChanged, this, guarded(this, &TFormUretimiptal::Edit1Change));
    connect(Edit2, &QLineEdit::textChanged, this, guarded(this, &TFormUretimiptal::Edit2Change));
    connect(Edit3, &QLineEdit::textChanged, this, guarded(this, &TFormUretimiptal::Edit3Change));

    auto* searches = new QGridLayout;
    searches->addWidget(Label1, 0, 0);
    searches->addWidget(Edit1, 1, 0);
    searches->addWidget(Label2, 0, 1);
    searches->addWidget(Edit2, 1, 1);
    searches->addWidget(Label3, 0, 2);
    searches->addWidget(Edit3, 1, 2);
    searches->addWidget(Label14, 2, 1);
    searches->setColumnStretch(0, 2);
    searches->setColumnStretch(1, 4);
    searches->setColumnStretch(2, 3);
    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addSpacing(16);
    top->addLayout(searches, 1);

    auto* side = new QVBoxLayout;
    auto* dates = new QGridLayout;
    dates->addWidget(Label4, 0, 0);
    dates->addWidget(tarih1, 1, 0);
    dates->addWidget(Label5, 2, 0);
    dates->addWidget(tarih2, 3, 0);
    side->addLayout(dates);
    side->addWidget(Button1);
    side->addSpacing(10);
    side->addWidget(Button4);
    side->addStretch(1);
    side->addWidget(Button2);

    auto* listBox = new QVBoxLayout;
    listBox->addWidget(Label6);
    listBox->addWidget(DBGrid1, 1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(listBox, 1);
    middle->addLayout(side);

    ReceiptList::placeWindow(this, top, middle, QSize(1100, 660));
}

void TFormUretimiptal::FormCreate()
{
    tarih1->setDate(Clock::today());
    tarih2->setDate(Clock::today());
    showList(kIptalListesi, QString());
}

void TFormUretimiptal::showList(const QString& base, const QString& filter)
{
    ReceiptList::run(dsetUretimHizmet_iptal, base, filter);
    m_base = base;
    m_filter = filter;
}

void TFormUretimiptal::Button2Click() { close(); }

void TFormUretimiptal::Button1Click()
{
    const QString filter = QStringLiteral("([İptal_Tarihi]>=") + quoted(Regional::dateText(tarih1->date())) + QStringLiteral(")") +
                           QStringLiteral(" and ([İptal_Tarihi]<=") + quoted(Regional::dateText(tarih2->date())) + QStringLiteral(")");
    showList(m_base, filter);
}

void TFormUretimiptal::Button4Click()
{
    // emptying the boxes below would run this again through their change handlers
    if (m_resetting) return;
    m_resetting = true;
    struct Done { bool& f; ~Done() { f = false; } } done{m_resetting};
    tarih1->setDate(Clock::today().addDays(-30));
    tarih2->setDate(Clock::today());
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    showList(kIptalListesi, QString());
}

void TFormUretimiptal::Edit1Change()
{
    if (m_resetting) return;
    const QString t = Edit1->text();
    if (t.isEmpty()) {
        Button4Click();
        return;
    }
    showList(QStringLiteral("select * from uretim_hizmet_iptal WHERE HizmetNo LIKE ") + pattern(t) + QStringLiteral("ORDER BY HizmetNo"),
             QString());
}

void TFormUretimiptal::Edit1KeyDown(int key)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Edit1->text().isEmpty()) Edit1->setFocus();
}

void TFormUretimiptal::Edit3Change()
{
    if (m_resetting) return;
    const QString t = Edit3->text();
    if (t.isEmpty()) {
        Button4Click();
        return;
    }
    showList(QStringLiteral("select * from uretim_hizmet_iptal where MusteriTelefon LIKE ") + pattern(t) +
                 QStringLiteral("ORDER BY MusteriTelefon"),
             QString());
}

void TFormUretimiptal::Edit2Change()
{
    if (m_resetting) return;
    if (Edit2->text().isEmpty()) {
        if (Edit2->hasFocus()) Button4Click();
        return;
    }
    const QString up = TurkceBuyukHarf(Edit2->text());
    if (up != Edit2->text()) Edit2->setText(up);   // re-enters once with text that no longer changes
    Edit2->setCursorPosition(Edit2->text().size());
}

void TFormUretimiptal::Edit2KeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    if (Edit2->text().isEmpty()) {
        Edit2->setFocus();
        return;
    }
    const QString kosul = TurkceLikeKosulu(Edit2->text(), QStringLiteral("MusteriAdi"));
    // blanks only: no word to look for, the list stays as it is
    if (kosul.isEmpty()) return;
    ReceiptList::BusyPointer busy;
    showList(QStringLiteral("select * from uretim_hizmet_iptal where ") + kosul + QStringLiteral(" ORDER BY MusteriAdi ASC"), QString());
}

bool TFormUretimiptal::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == Edit1) { Guard::run([&] { Edit1KeyDown(key); }); return true; }
            if (watched == Edit2) { Guard::run([&] { Edit2KeyDown(key); }); return true; }
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

TFormUretimiptal* openCancelledReceipts(Session* session, QWidget* opener)
{
    return openToolWindow(FormUretimiptal, session, opener);
}
