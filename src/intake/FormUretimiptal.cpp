/*
 * Shows the cancelled receipts in a read-only grid fed by one query dataset, newest cancellation
 * first, and turns each search into a new query through the ReceiptListWindow helpers. Receipt
 * number and telephone search as the text changes, the name searches on Enter through
 * TurkceLikeKosulu, and the date buttons filter on the cancellation date. Emptying the number or
 * telephone box, or the name box while it has focus, runs Temizle, which reloads the full list.
 * The change handlers return at once while resetting() is true.
 */
#include "intake/FormUretimiptal.h"
#include "data/Dataset.h"
#include "data/Session.h"
#include "platform/DataGrid.h"
#include "platform/Guard.h"
#include "platform/Regional.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

QPointer<TFormUretimiptal> FormUretimiptal;

namespace {

// Both the opening list and every reset load this unfiltered query.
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
    // The trailing blank makes the last word end at a space like the others; text made only of
    // blanks leaves just that blank, which yields no word and so no condition.
    QString kalan = text.trimmed() + QLatin1Char(' ');
    int bosluk;
    while ((bosluk = kalan.indexOf(QLatin1Char(' '))) >= 0) {
        const QString kelime = kalan.left(bosluk);
        // Runs of blanks give empty words, which are skipped, so "ALİ  VELİ" with two spaces still
        // yields two conditions, not three.
        if (!kelime.isEmpty()) {
            QString desen;
            for (const QChar ch : kelime) {
                const char16_t* sinif = nullptr;
                for (const auto& s : kSiniflar)
                    if (s.letter == ch) { sinif = s.cls; break; }
                // For "ÖZ" the Ö becomes [oOöÖ] and the Z stays, giving the pattern [oOöÖ]Z.
                if (sinif) desen += QLatin1Char('[') + QString::fromUtf16(sinif) + QLatin1Char(']');
                else if (ch == u'\'') desen += QStringLiteral("''");   // the word stays inside its quotes
                else desen += ch;
            }
            if (!sonuc.isEmpty()) sonuc += QStringLiteral(" AND ");
            sonuc += QLatin1Char('(') + field + QStringLiteral(" LIKE '%") + desen + QStringLiteral("%')");
        }
        kalan.remove(0, bosluk + 1);
    }
    // The outer parentheses let the caller place the whole result after WHERE as one condition; an
    // empty result stays empty.
    if (!sonuc.isEmpty()) sonuc = QLatin1Char('(') + sonuc + QLatin1Char(')');
    return sonuc;
}

TFormUretimiptal::TFormUretimiptal(Session* s, QWidget* opener) : ReceiptListWindow(s, opener)
{
    setObjectName(QStringLiteral("FormUretimiptal"));
    setWindowTitle(QStringLiteral("İPTAL EDİLEN FİŞLER"));
    setStyleSheet(QStringLiteral("TFormUretimiptal { border: 2px solid #51a8ff; }"));
    // The dataset exists before buildUi because the grid is bound to it there.
    dsetUretimHizmet_iptal = Dataset::query(session->baglanti, kIptalListesi, this);
    dsetUretimHizmet_iptal->setObjectName(QStringLiteral("dsetUretimHizmet_iptal"));
    setListView(dsetUretimHizmet_iptal);
    buildUi();
    wireUi();
    FormCreate();
}

TFormUretimiptal::~TFormUretimiptal() = default;

void TFormUretimiptal::buildUi()
{
    QLabel* title = makeTitle(QStringLiteral("İPTAL EDİLEN FİŞLER"));

    Label1 = makeCaption(QStringLiteral("Label1"), QStringLiteral("Fiş No"));
    Edit1 = makeSearchBox(QStringLiteral("Edit1"));
    Label2 = makeCaption(QStringLiteral("Label2"), QStringLiteral("Müşteri Adı Soyadı"));
    Edit2 = makeSearchBox(QStringLiteral("Edit2"));
    Label3 = makeCaption(QStringLiteral("Label3"), QStringLiteral("Telefon"));
    Edit3 = makeSearchBox(QStringLiteral("Edit3"));
    Label14 = makeEnterHint(QStringLiteral("Label14"), QStringLiteral("Aramak için, Enter'a Tıklayınız"));

    Label4 = makeCaption(QStringLiteral("Label4"), QStringLiteral("Başlangıç"));
    Label5 = makeCaption(QStringLiteral("Label5"), QStringLiteral("Bitiş"));
    tarih1 = makeDateBox(QStringLiteral("tarih1"));
    tarih2 = makeDateBox(QStringLiteral("tarih2"));
    Button1 = makeButton(QStringLiteral("Button1"), QStringLiteral("Tarih Filtrele"));
    Button4 = makeButton(QStringLiteral("Button4"), QStringLiteral("Temizle"));
    Button2 = makeCloseButton();

    Label6 = makeCaption(QStringLiteral("Label6"), QStringLiteral("İptal Edilen Fişler"));
    DBGrid1 = makeGrid();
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

    // Captions sit in row 0 over their boxes in row 1; the Enter hint goes under the name box, the
    // only box here whose search waits for Enter.
    auto* searches = new QGridLayout;
    searches->addWidget(Label1, 0, 0);
    searches->addWidget(Edit1, 1, 0);
    searches->addWidget(Label2, 0, 1);
    searches->addWidget(Edit2, 1, 1);
    searches->addWidget(Label3, 0, 2);
    searches->addWidget(Edit3, 1, 2);
    searches->addWidget(Label14, 2, 1);
    QHBoxLayout* top = searchRow(title, searches);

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

    auto* middle = new QHBoxLayout;
    middle->addLayout(listColumn(Label6), 1);
    middle->addLayout(side);

    placeWindow(top, middle, QSize(1100, 660));
}

void TFormUretimiptal::wireUi()
{
    connect(Button1, &QPushButton::clicked, this, guarded(this, &TFormUretimiptal::Button1Click));
    connect(Button4, &QPushButton::clicked, this, guarded(this, &TFormUretimiptal::Button4Click));
    connect(Edit1, &QLineEdit::textChanged, this, guarded(this, &TFormUretimiptal::Edit1Change));
    connect(Edit2, &QLineEdit::textChanged, this, guarded(this, &TFormUretimiptal::Edit2Change));
    connect(Edit3, &QLineEdit::textChanged, this, guarded(this, &TFormUretimiptal::Edit3Change));
}

void TFormUretimiptal::FormCreate()
{
    // The date boxes start on today, and the full list is shown with no filter.
    datesToToday();
    showList(kIptalListesi, QString());
}

void TFormUretimiptal::Button1Click()
{
    // Both bounds are inclusive; each date is written with Regional::dateText and quoted, and the
    // range is applied as a filter over baseQuery().
    const QString filter = QStringLiteral("([İptal_Tarihi]>=") + quoted(Regional::dateText(tarih1->date())) + QStringLiteral(")") +
                           QStringLiteral(" and ([İptal_Tarihi]<=") + quoted(Regional::dateText(tarih2->date())) + QStringLiteral(")");
    showList(baseQuery(), filter);
}

void TFormUretimiptal::Button4Click()
{
    // Clears the searches and reloads the unfiltered, newest-first list, the same one the window
    // opens with.
    resetOnce([this] {
        clearSearches();
        showList(kIptalListesi, QString());
    });
}

void TFormUretimiptal::Edit1Change()
{
    // While a reset is running the handler does nothing, so boxes emptied by the reset set off
    // neither searches nor a second reset.
    if (resetting()) return;
    const QString t = Edit1->text();
    // Deleting the last character brings back the full list.
    if (t.isEmpty()) {
        Button4Click();
        return;
    }
    // The number is matched through pattern(), and the hits are sorted by receipt number instead
    // of by cancellation date.
    showList(QStringLiteral("select * from uretim_hizmet_iptal WHERE HizmetNo LIKE ") + pattern(t) + QStringLiteral("ORDER BY HizmetNo"),
             QString());
}

void TFormUretimiptal::Edit1KeyDown(int key)
{
    // Enter on a non-empty box adds nothing, since the search already ran as the text changed; on
    // an empty box it only keeps the focus there.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Edit1->text().isEmpty()) Edit1->setFocus();
}

void TFormUretimiptal::Edit3Change()
{
    if (resetting()) return;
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
    if (resetting()) return;
    // An empty box resets only while it has focus, so a box emptied from code leaves the list
    // alone; a non-empty box is only upper-cased, and the search waits for Enter.
    if (Edit2->text().isEmpty()) {
        if (Edit2->hasFocus()) Button4Click();
        return;
    }
    upperCaseNameBox();
}

void TFormUretimiptal::Edit2KeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    if (Edit2->text().isEmpty()) {
        Edit2->setFocus();
        return;
    }
    // For example "ALİ" gives ((MusteriAdi LIKE '%AL[iIİı]%')), so a name written with any of i,
    // I, İ or ı in that place matches.
    const QString kosul = TurkceLikeKosulu(Edit2->text(), QStringLiteral("MusteriAdi"));
    // blanks only: no word to look for, the list stays as it is
    if (kosul.isEmpty()) return;
    ReceiptList::BusyPointer busy;
    showList(QStringLiteral("select * from uretim_hizmet_iptal where ") + kosul + QStringLiteral(" ORDER BY MusteriAdi ASC"), QString());
}

std::function<void(int)> TFormUretimiptal::enterHandler(QObject* box)
{
    // the telephone box searches as it changes; Enter there does nothing of its own
    if (box == Edit1) return [this](int key) { Edit1KeyDown(key); };
    if (box == Edit2) return [this](int key) { Edit2KeyDown(key); };
    return {};
}

TFormUretimiptal* openCancelledReceipts(Session* session, QWidget* opener)
{
    return openToolWindow(FormUretimiptal, session, opener);
}
