/*
 * Lists the receipts still open, neither delivered nor ready, oldest first, with totals beside the
 * list and a context menu to reprint, cancel or mark a receipt paid. Two datasets run the same
 * query: dsetUretimHizmet feeds the grid, and dsetToplamlar is run with the same query and filter
 * before each list change, so computeTotals counts the rows shown. Searches by receipt number,
 * name and telephone run on Enter, the date and quantity buttons filter, and Temizle returns to
 * the full list. Cancelling and marking paid go through the session's ledger, followed by
 * refreshes of the affected tables and totals.
 */
#include "intake/FormUrunHazir.h"
#include "data/Dataset.h"
#include "data/Session.h"
#include "data/ViewScope.h"
#include "intake/FisToplamlari.h"
#include "intake/ReceiptPrinting.h"
#include "platform/Clock.h"
#include "platform/DataGrid.h"
#include "platform/Guard.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

QPointer<TFormUrunHazir> FormUrunHazir;

namespace {

// The window opens on this query, and every reset returns to it.
const QString kAcikFisler = QStringLiteral("select * from uretim_hizmet WHERE Teslimat=0 and Hazir=0 order by VerilisTarihi ASC");
// Each search appends "field LIKE pattern order" to this text, so a search never leaves the open
// receipts.
const QString kAramaBasi = QStringLiteral("select * from uretim_hizmet WHERE Teslimat=0 and Hazir=0 and ");

using ReceiptList::BusyPointer;
using ReceiptList::pattern;

} // namespace

TFormUrunHazir::TFormUrunHazir(Session* s, QWidget* opener) : ReceiptListWindow(s, opener)
{
    setObjectName(QStringLiteral("FormUrunHazir"));
    setWindowTitle(QStringLiteral("GEÇMİŞ KAYITLAR"));
    setStyleSheet(QStringLiteral("TFormUrunHazir { border: 2px solid #51a8ff; }"));
    // Both datasets are created before buildUi, which binds the grid to dsetUretimHizmet;
    // FormCreate runs last because it writes totals into labels that buildUi makes.
    dsetUretimHizmet = Dataset::query(session->baglanti, kAcikFisler, this);
    dsetUretimHizmet->setObjectName(QStringLiteral("dsetUretimHizmet"));
    dsetToplamlar = Dataset::query(session->baglanti, kAcikFisler, this);
    dsetToplamlar->setObjectName(QStringLiteral("dsetToplamlar"));
    setListView(dsetUretimHizmet);
    buildUi();
    wireUi();
    FormCreate();
}

TFormUrunHazir::~TFormUrunHazir() = default;

void TFormUrunHazir::buildUi()
{
    const QFont big = bigFont();

    QLabel* title = makeTitle(QStringLiteral("GEÇMİŞ KAYITLAR"));

    Label1 = makeCaption(QStringLiteral("Label1"), QStringLiteral("Takip No"));
    Edit1 = makeSearchBox(QStringLiteral("Edit1"));
    Label2 = makeCaption(QStringLiteral("Label2"), QStringLiteral("Telefon"));
    Edit3 = makeSearchBox(QStringLiteral("Edit3"));
    Label3 = makeCaption(QStringLiteral("Label3"), QStringLiteral("Müşteri Adı Soyadı"));
    Edit2 = makeSearchBox(QStringLiteral("Edit2"));
    Label18 = makeEnterHint(QStringLiteral("Label18"), QStringLiteral("NOT: Aramak için, Enter'a Tıklayınız"));

    Label4 = makeCaption(QStringLiteral("Label4"), QStringLiteral("Fındık Miktar Başlangıç"));
    Label5 = makeCaption(QStringLiteral("Label5"), QStringLiteral("Fındık Miktar Bitiş"));
    sDecimalSpinEdit1 = new QDoubleSpinBox(this);
    sDecimalSpinEdit1->setObjectName(QStringLiteral("sDecimalSpinEdit1"));
    sDecimalSpinEdit2 = new QDoubleSpinBox(this);
    sDecimalSpinEdit2->setObjectName(QStringLiteral("sDecimalSpinEdit2"));
    // With the Turkish locale the operator types a comma for the decimals; values keep two
    // decimals and range from 0 up to 999999999.99, so a bound is never negative.
    for (QDoubleSpinBox* sp : {sDecimalSpinEdit1, sDecimalSpinEdit2}) {
        sp->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
        sp->setGroupSeparatorShown(false);
        sp->setDecimals(2);
        sp->setSingleStep(1);
        sp->setRange(0, 999999999.99);
        sp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        sp->setMinimumHeight(36);
        sp->setFont(big);
    }
    Button7 = makeButton(QStringLiteral("Button7"), QStringLiteral("Fındık Miktarına Göre\nFiltrele"));

    Label6 = makeCaption(QStringLiteral("Label6"), QStringLiteral("Veriliş"));
    Label7 = makeCaption(QStringLiteral("Label7"), QStringLiteral("Tarih Başlangıç"));
    Label8 = makeCaption(QStringLiteral("Label8"), QStringLiteral("Tarih Bitiş"));
    tarih1 = makeDateBox(QStringLiteral("tarih1"));
    tarih2 = makeDateBox(QStringLiteral("tarih2"));
    Button1 = makeButton(QStringLiteral("Button1"), QStringLiteral("Tarih Filtrele"));
    Button4 = makeButton(QStringLiteral("Button4"), QStringLiteral("Temizle"));

    // The total labels start blank and are filled by computeTotals or showZeroTotals.
    Label9 = makeCaption(QStringLiteral("Label9"), QString());
    Label11 = makeCaption(QStringLiteral("Label11"), QString());
    Label19 = makeCaption(QStringLiteral("Label19"), QString());
    Label12 = makeCaption(QStringLiteral("Label12"), QString());
    Label13 = makeCaption(QStringLiteral("Label13"), QString());
    for (QLabel* l : {Label9, Label11, Label19, Label12, Label13}) {
        l->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
        l->setWordWrap(true);   // a large total goes on to a second line instead of past the edge
    }

    Label10 = makeCaption(QStringLiteral("Label10"), QStringLiteral("İşleme Ait Fişler"));
    DBGrid1 = makeGrid();
    // headings in the operator's words where the list's design leaves a field's own name
    GridColumn verilis{QStringLiteral("VerilisTarihi"), QStringLiteral("Veriliş Tarihi"), 17};
    GridColumn ad{QStringLiteral("MusteriAdi"), QStringLiteral("Müşteri Adı"), 19};
    ad.fits = GridColumn::kName;
    GridColumn tel{QStringLiteral("MusteriTelefon"), QStringLiteral("Telefon"), 11};
    tel.fits = GridColumn::kNumber;
    GridColumn miktar{QStringLiteral("FindikMiktari"), QStringLiteral("Fındık Miktarı"), 10};
    miktar.format = GridColumn::Format::Money;
    miktar.alignment = Qt::AlignRight | Qt::AlignVCenter;
    GridColumn no{QStringLiteral("HizmetNo"), QStringLiteral("Fiş No"), 9};
    no.alignment = Qt::AlignCenter;
    no.titleAlignment = Qt::AlignCenter;
    no.fits = GridColumn::kNumber;
    GridColumn tutar{QStringLiteral("Tutar"), QString(), 11};
    tutar.format = GridColumn::Format::Money;
    tutar.alignment = Qt::AlignRight | Qt::AlignVCenter;
    GridColumn randiman{QStringLiteral("RANDIMAN"), QStringLiteral("Randıman"), 8};
    randiman.alignment = Qt::AlignCenter;
    randiman.titleAlignment = Qt::AlignCenter;
    randiman.fits = GridColumn::kNumber;
    // whether the receipt was paid ("Ödeme Yapıldı"), which decides the total it counts in
    GridColumn odendi{QStringLiteral("ParaAlindi"), QStringLiteral("Ödendi"), 7};
    odendi.format = GridColumn::Format::YesNo;
    odendi.alignment = Qt::AlignCenter;
    odendi.titleAlignment = Qt::AlignCenter;
    odendi.fits = QStringLiteral("Ödendi");
    GridColumn not_{QStringLiteral("SiparisNotu"), QStringLiteral("Siparis Notu"), 14};
    DBGrid1->setSource(dsetUretimHizmet, {verilis, ad, tel, miktar, no, tutar, odendi, randiman, not_});

    // DBGrid1MouseUp shows this menu on a right-button release, and only when the list has rows.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    F1 = PopupMenu1->addAction(QStringLiteral("Fiş'i Tekrar Yazdır"));
    F1->setObjectName(QStringLiteral("F1"));
    F2 = PopupMenu1->addAction(QStringLiteral("Fişi İptal Et"));
    F2->setObjectName(QStringLiteral("F2"));
    N1 = PopupMenu1->addAction(QStringLiteral("Ödeme Yapıldı"));
    N1->setObjectName(QStringLiteral("N1"));

    Button2 = makeCloseButton();

    // searches on top, filters and totals at the side of the list
    auto* searches = new QGridLayout;
    searches->addWidget(Label1, 0, 0);
    searches->addWidget(Edit1, 1, 0);
    searches->addWidget(Label3, 0, 1);
    searches->addWidget(Edit2, 1, 1);
    searches->addWidget(Label2, 0, 2);
    searches->addWidget(Edit3, 1, 2);
    // The Enter hint spans all three columns, since every box here searches on Enter.
    searches->addWidget(Label18, 2, 0, 1, 3);
    QHBoxLayout* top = searchRow(title, searches);

    auto* side = new QVBoxLayout;
    side->addWidget(Label6);
    auto* dates = new QGridLayout;
    dates->addWidget(Label7, 0, 0);
    dates->addWidget(tarih1, 1, 0);
    dates->addWidget(Label8, 0, 1);
    dates->addWidget(tarih2, 1, 1);
    side->addLayout(dates);
    side->addWidget(Button1);
    side->addSpacing(10);
    auto* qty = new QGridLayout;
    qty->addWidget(Label4, 0, 0);
    qty->addWidget(sDecimalSpinEdit1, 1, 0);
    qty->addWidget(Label5, 0, 1);
    qty->addWidget(sDecimalSpinEdit2, 1, 1);
    side->addLayout(qty);
    side->addWidget(Button7);
    side->addSpacing(10);
    side->addWidget(Button4);
    side->addSpacing(14);
    // The paid total is shown above the unpaid one because Label12 is added before Label13.
    for (QLabel* l : {Label9, Label11, Label19, Label12, Label13}) side->addWidget(l);
    side->addStretch(1);
    side->addWidget(Button2);

    // the filters keep a fixed column; the list takes the rest of the width
    auto* sidePanel = new QWidget(this);
    sidePanel->setObjectName(QStringLiteral("sPanel1"));
    sidePanel->setLayout(side);
    side->setContentsMargins(0, 0, 0, 0);
    sidePanel->setFixedWidth(330);
    auto* middle = new QHBoxLayout;
    middle->addLayout(listColumn(Label10), 1);
    middle->addWidget(sidePanel);

    placeWindow(top, middle, QSize(1280, 760));
}

void TFormUrunHazir::wireUi()
{
    connect(Button1, &QPushButton::clicked, this, guarded(this, &TFormUrunHazir::Button1Click));
    connect(Button4, &QPushButton::clicked, this, guarded(this, &TFormUrunHazir::Button4Click));
    connect(Button7, &QPushButton::clicked, this, guarded(this, &TFormUrunHazir::Button7Click));
    connect(Edit1, &QLineEdit::textChanged, this, guarded(this, &TFormUrunHazir::Edit1Change));
    connect(Edit2, &QLineEdit::textChanged, this, guarded(this, &TFormUrunHazir::Edit2Change));
    connect(Edit3, &QLineEdit::textChanged, this, guarded(this, &TFormUrunHazir::Edit3Change));
    connect(F1, &QAction::triggered, this, guarded(this, &TFormUrunHazir::F1Click));
    connect(F2, &QAction::triggered, this, guarded(this, &TFormUrunHazir::F2Click));
    connect(N1, &QAction::triggered, this, guarded(this, &TFormUrunHazir::N1Click));
    // The right-button handler runs inside Guard::run, as the other slots do through guarded().
    connect(DBGrid1, &DataGrid::rightButtonReleased, this,
            [this](const QPoint& p) { Guard::run([&] { DBGrid1MouseUp(p); }); });
}

void TFormUrunHazir::FormCreate()
{
    // the opener is disabled by the tool window; money texts carry no currency symbol anyway
    datesToToday();
    // Totals are counted from dsetToplamlar with the same query and no filter before the list is
    // shown, so both cover the same rows.
    BusyPointer busy;
    ReceiptList::run(dsetToplamlar, kAcikFisler, QString());
    computeTotals(*dsetToplamlar);
    showList(kAcikFisler, QString());
}

void TFormUrunHazir::computeTotals(Dataset& rows)
{
    // one pass over the rows; its count serves the list too
    const FisToplamlariTumu all = FisTumToplamlar(rows);
    const FisToplamlariSonuc& t = all.fis;
    const TutarToplamlari& a = all.tutar;
    Label9->setText(QStringLiteral("Fiş Sayısı : ") + QString::number(t.adet));
    Label11->setText(QStringLiteral("Fındık Miktarı : ") + MiktarMetni(t.toplamMiktar));
    Label19->setText(QStringLiteral("Genel Randıman : ") + RandimanMetni(t.genelRandiman));
    Label13->setText(QStringLiteral("Ödenmeyen Toplam Tutar : ") + TutarMetni(a.odenmeyen));
    Label12->setText(QStringLiteral("Ödenen Toplam Tutar : ") + TutarMetni(a.odenen));
}

void TFormUrunHazir::showZeroTotals()
{
    // Used when a name search finds nothing, so the labels match the empty list instead of the
    // previous result.
    Label9->setText(QStringLiteral("Fiş Sayısı : 0"));
    Label11->setText(QStringLiteral("Fındık Miktarı : ") + MiktarMetni(Money()));
    Label19->setText(QStringLiteral("Genel Randıman : ") + RandimanMetni(0));
    Label13->setText(QStringLiteral("Ödenmeyen Toplam Tutar : ") + TutarMetni(Money()));
    Label12->setText(QStringLiteral("Ödenen Toplam Tutar : ") + TutarMetni(Money()));
}

void TFormUrunHazir::FormClose()
{
    // the opener is enabled again by the tool window; its day totals may have changed
    emit receiptsChanged();
}

void TFormUrunHazir::Button1Click()
{
    // The open-receipt conditions are repeated in the filter, so the day range cannot bring in
    // delivered or ready receipts whatever baseQuery() holds.
    const QString filter = GunAraligiKosulu(tarih1->date(), tarih2->date()) + QStringLiteral(" and ([Teslimat]=0) and ([Hazir]=0)");
    BusyPointer busy;
    // The totals dataset gets the same query and filter as the list, so the labels count the rows
    // that are then shown.
    ReceiptList::run(dsetToplamlar, baseQuery(), filter);
    computeTotals(*dsetToplamlar);
    showList(baseQuery(), filter);
}

// A bound written so the filter reads it as a number: 12.5, never 12,5.
QString TFormUrunHazir::quantityBound(double v) const
{
    return Regional::plain(v).replace(QLatin1Char(','), QLatin1Char('.'));
}

void TFormUrunHazir::Button7Click()
{
    // Both bounds are inclusive; after Temizle both are 0, so filtering without changing them
    // lists only receipts whose quantity is 0. A value such as 250,5 is written as 250.5.
    const QString filter = QStringLiteral("([FindikMiktari]>= ") + quantityBound(sDecimalSpinEdit1->value()) +
                           QStringLiteral(") and ([FindikMiktari]<= ") + quantityBound(sDecimalSpinEdit2->value()) +
                           QStringLiteral(") and ([Teslimat]=0) and ([Hazir]=0)");
    BusyPointer busy;
    ReceiptList::run(dsetToplamlar, baseQuery(), filter);
    computeTotals(*dsetToplamlar);
    showList(baseQuery(), filter);
}

void TFormUrunHazir::Button4Click()
{
    // Both spin boxes go back to 0 along with the searches, and the totals are recounted for the
    // full open list before that list is shown.
    resetOnce([this] {
        clearSearches();
        sDecimalSpinEdit1->setValue(0);
        sDecimalSpinEdit2->setValue(0);
        BusyPointer busy;
        ReceiptList::run(dsetToplamlar, kAcikFisler, QString());
        computeTotals(*dsetToplamlar);
        showList(kAcikFisler, QString());
    });
}

// Returns false when the box is empty, giving the focus back to it, or when nothing matches. On a
// miss only the name search, with emptyOnNoHit true, shows zero totals and the empty list. A
// missed number or telephone search leaves the list and labels on the previous result.
bool TFormUrunHazir::search(QLineEdit* box, const QString& field, const QString& order, bool emptyOnNoHit)
{
    const QString text = box->text();
    if (text.isEmpty()) {
        box->setFocus();
        return false;
    }
    const QString base = kAramaBasi + field + QStringLiteral(" LIKE ") + pattern(text) + order;
    BusyPointer busy;
    ReceiptList::run(dsetToplamlar, base, QString());
    // The totals dataset is run first and serves as the hit test, so the grid is requeried only
    // when there is something to show or when the caller asked for the empty result.
    if (dsetToplamlar->isEmpty()) {
        if (emptyOnNoHit) {
            showZeroTotals();
            showList(base, QString());
        }
        return false;
    }
    computeTotals(*dsetToplamlar);
    showList(base, QString());
    return true;
}

void TFormUrunHazir::Edit1KeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    search(Edit1, QStringLiteral("HizmetNo"), QStringLiteral(" ORDER BY HizmetNo"), false);
}

void TFormUrunHazir::Edit2KeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    search(Edit2, QStringLiteral("MusteriAdi"), QStringLiteral(" ORDER BY MusteriAdi ASC"), true);
}

void TFormUrunHazir::Edit3KeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    search(Edit3, QStringLiteral("MusteriTelefon"), QStringLiteral("ORDER BY MusteriTelefon"), false);
}

void TFormUrunHazir::Edit1Change()
{
    // Only an emptied box does anything, bringing the full list back; typing itself does not
    // search.
    if (Edit1->text().isEmpty()) Button4Click();
}

void TFormUrunHazir::Edit2Change()
{
    if (Edit2->text().isEmpty()) {
        Button4Click();
        return;
    }
    // A non-empty name box is upper-cased, and the search still waits for Enter.
    upperCaseNameBox();
}

void TFormUrunHazir::Edit3Change()
{
    if (Edit3->text().isEmpty()) Button4Click();
}

void TFormUrunHazir::DBGrid1MouseUp(const QPoint& globalPos)
{
    // With no rows there is nothing to act on, so no menu appears.
    if (dsetUretimHizmet->recordCount() < 1) return;
    PopupMenu1->popup(globalPos);
}

void TFormUrunHazir::F1Click()
{
    // A negative key is taken as having no current receipt, and nothing is printed.
    if (dsetUretimHizmet->currentKey() < 0) return;
    reprintStoredReceipt(session->frxUretimHizmetFormu, session->dsTABLO3, dsetUretimHizmet);
}

void TFormUrunHazir::F2Click()
{
    Dataset& r = *dsetUretimHizmet;
    if (r.currentKey() < 0) return;
    // the question names what is about to be cancelled: a wrong row is caught here
    const QString soru = QStringLiteral("%1 numaralı fiş iptal edilecek.\nMüşteri: %2\nTutar: %3\n\nBu işlemi yapmak istediğinize emin misiniz?")
                             .arg(r[QStringLiteral("HizmetNo")].asString(), r[QStringLiteral("MusteriAdi")].asString(),
                                  r[QStringLiteral("Tutar")].asMoney().text());
    // Answering no leaves everything untouched.
    if (!Messages::question(soru, QStringLiteral("ZEMRA"))) return;

    // the copy among the cancelled receipts, the amount back to the balance, the receipt's
    // movement and the receipt: in one posting, refused when another desk cancelled it first
    Ledger::CancelDone done;
    try {
        done = session->ledger->cancelReceipt(r.currentKey(), Clock::now());
    } catch (const LedgerConflict& e) {
        // The conflict path reloads the list and resets it before warning, so the warning appears
        // over the current rows rather than the row that was chosen.
        dsetUretimHizmet->refresh();
        Button4Click();
        Messages::warning(e.text(), QStringLiteral("ZEMRA"), e.details());
        return;
    }
    // The flag is read here and reported only after the reset, so its message comes over the
    // updated list.
    const bool musteriYok = done.customerMissing;
    // The posting changed a customer balance and its movements, so both session tables are
    // reloaded.
    session->tableMusteriler->refresh();
    session->tableCariHareketleri->refresh();

    // the receipt leaves this list and joins the cancelled ones; the reset recounts the totals
    session->tableUretimHizmet_iptal->refresh();
    dsetUretimHizmet->refresh();
    session->tableUretimHizmet->refresh();
    Button4Click();
    if (musteriYok)
        Messages::info(QStringLiteral("Fişin müşterisi kayıtlı değil; fiş iptal edildi, hiçbir müşteri bakiyesi değiştirilmedi."),
                       QStringLiteral("ZEMRA"));
}

void TFormUrunHazir::N1Click()
{
    Dataset& r = *dsetUretimHizmet;
    if (r.recordCount() < 1 || r.currentKey() < 0) return;
    // A row already marked paid as loaded is refused without asking.
    if (r[QStringLiteral("ParaAlindi")].asInteger() == 1) {
        Messages::info(QStringLiteral("Ödemesi Zaten Yapılmış."));
        return;
    }
    if (!Messages::question(QStringLiteral("Ödemeyi Yapıldı olarak işaretelmek istediğinize emin misiniz?"), QStringLiteral("ZEMRAVEL")))
        return;
    bool marked = false;
    try {
        marked = session->ledger->markReceiptPaid(r.currentKey());
    } catch (const LedgerConflict& e) {
        dsetUretimHizmet->refresh();
        Messages::warning(e.text(), QStringLiteral("ZEMRAVEL"), e.details());
        return;
    }
    // the list shows the stored row again
    const qint64 key = r.currentKey();
    r.refresh();
    r.gotoKey(key);
    // the receipt moves from the unpaid total to the paid one
    dsetToplamlar->refresh();
    computeTotals(*dsetToplamlar);
    // The totals are recounted before this check, so they follow the stored rows whether or not
    // this call marked the receipt; a false result is reported as already paid.
    if (!marked) {
        Messages::info(QStringLiteral("Ödemesi Zaten Yapılmış."));
        return;
    }
    Messages::info(QStringLiteral("İşleminiz Başarı bir şekilde gerçekleştirilmiştir."));
}

// All three boxes search on Enter here, unlike the cancelled list, where the telephone box has no
// Enter handler.
std::function<void(int)> TFormUrunHazir::enterHandler(QObject* box)
{
    if (box == Edit1) return [this](int key) { Edit1KeyDown(key); };
    if (box == Edit2) return [this](int key) { Edit2KeyDown(key); };
    if (box == Edit3) return [this](int key) { Edit3KeyDown(key); };
    return {};
}

TFormUrunHazir* openPastReceipts(Session* session, QWidget* opener)
{
    return openToolWindow(FormUrunHazir, session, opener);
}

void TFormUrunHazir::activated()
{
    // another desk saved, cancelled or marked receipts: the list and its totals show them
    if (!session->baglanti->changedElsewhereSince(m_seenChanges)) return;
    dsetUretimHizmet->refreshKeepingRow();
    // Both datasets are reloaded before the totals are recounted, so the list and the labels come
    // from the same reload.
    dsetToplamlar->refresh();
    computeTotals(*dsetToplamlar);
}
