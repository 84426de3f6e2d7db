/*
 * The account statement window for one customer: a grid of that customer's ledger movements
 * (cariHareketleri) over a date range, their received and given totals, the stored balance, and
 * actions to edit or cancel a collection or payment, print a report or export a workbook. The
 * constructor builds three datasets, the widgets and their connections, then hands the customer
 * selected in the finance window to setCustomer, which filters the grid's table, the ledger query
 * and the finance window's payments table to that customer number. The number is kept in the
 * hidden Label11, and every filter, lookup and export reads it from there. BitBtn4Click narrows
 * the same views to a date range, and refreshTotals recomputes the panel after each change.
 * ekstreAcik is set while the window exists and cleared in FormClose.
 */
#include "accounts/FormCariHesapEkstresi3.h"
#include "platform/WidgetStyle.h"
#include "accounts/FormAylikOdemeler3.h"
#include "accounts/FormTahsilat3.h"
#include "data/Session.h"
#include "data/ViewScope.h"
#include "platform/Clock.h"
#include "platform/DataGrid.h"
#include "platform/Guard.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include "platform/report/ReportCommands.h"
#include "platform/Workbook.h"
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

// Global handle to the open statement window; being a QPointer it turns null once the window is
// destroyed.
QPointer<TFormCariHesapEkstresi3> FormCariHesapEkstresi3;
// Zero means the constructor reads the primary screen's width instead.
int TFormCariHesapEkstresi3::screenWidthOverride = 0;

namespace {
// The ledger query lists every customer's movements until setCustomer gives it a filter;
// ledgerQuery opens it on first use, by which time it is already filtered.
const QString kLedgerQuery = QStringLiteral(
    "select Tarih, MusteriNo, MusteriAdi, DetayliTarih, HareketTipi, islemTipi, Alacak, Borc, Bakiye, Aciklama from cariHareketleri ORDER BY MusteriAdi");
// Newest first: by day, then by the detailed timestamp within the same day.
const QString kNewestFirst = QStringLiteral("[Tarih] DESC, [DetayliTarih] DESC");

QPushButton* button(const char* name, const QString& text, const QString& colour, QWidget* parent)
{
    return WidgetStyle::colourButton(QString::fromLatin1(name), text, colour, parent, WidgetStyle::ButtonLook::flat(15, 44, 14));
}

QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    return WidgetStyle::boldLabel(QString::fromLatin1(name), text, parent, 14);
}

// Both bounds are inclusive: a movement dated exactly on `to` is listed. Dates go through
// Regional::dateText and quoted, and the customer number is quoted as text.
QString dateFilter(const QDate& from, const QDate& to, const QString& customer)
{
    return QStringLiteral("([Tarih]>=") + quoted(Regional::dateText(from)) + QStringLiteral(")") + QStringLiteral(" and ([Tarih]<=") +
           quoted(Regional::dateText(to)) + QStringLiteral(") and ([MusteriNo]=") + quoted(customer) + QStringLiteral(")");
}

// Replaces the view's filter in one step, so the whole table is never listed in between.
void setFilterOn(Dataset* d, const QString& f)
{
    d->setFilter(f);
    d->setFiltered(true);
}
} // namespace

// --- BlankDatePicker ---

BlankDatePicker::BlankDatePicker(QWidget* parent) : QDateEdit(parent)
{
    // Clicks and key presses land on the inner line edit rather than on the picker, so eventFilter
    // watches them there.
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
    lineEdit()->installEventFilter(this);
    // blank until clicked: the text is there but not painted (set on the picker itself: a
    // picker passes its own text colour down to its line edit over the line edit's rule)
    setStyleSheet(QStringLiteral("QDateEdit { color: transparent; selection-color: transparent; "
                                 "selection-background-color: transparent; }"));
}

// Runs only once: after the first choice the cleared style sheet paints the text normally, and
// m_chosen never goes back to false.
void BlankDatePicker::choose()
{
    if (m_chosen) return;
    m_chosen = true;
    setStyleSheet(QString());
}

// An untouched picker still holds a date, but callers get an empty text, so BitBtn1Click can treat
// it as blank.
QString BlankDatePicker::shownText() const { return m_chosen ? text() : QString(); }

// Presses on the picker itself, such as its calendar button, also count as choosing.
void BlankDatePicker::mousePressEvent(QMouseEvent* e)
{
    choose();
    QDateEdit::mousePressEvent(e);
}

bool BlankDatePicker::eventFilter(QObject* watched, QEvent* e)
{
    // a click, or a date key (digits, arrows) of an operator without a mouse, shows the date;
    // moving through with Tab does not
    if (watched == lineEdit()) {
        if (e->type() == QEvent::MouseButtonPress) {
            choose();
        } else if (e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            if ((k->key() >= Qt::Key_0 && k->key() <= Qt::Key_9) || k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)
                choose();
        }
    }
    // The filter never swallows an event; the date edit still handles every key and click.
    return QDateEdit::eventFilter(watched, e);
}

// --- TFormCariHesapEkstresi3 ---

TFormCariHesapEkstresi3::TFormCariHesapEkstresi3(Session* session, TformAylikOdemeler3* finance)
    : ToolWindow(finance, true), m_session(session), m_finance(finance)
{
    setObjectName(QStringLiteral("FormCariHesapEkstresi3"));
    setWindowTitle(QStringLiteral("Cari Hesap Ekstresi"));
    setStyleSheet(QStringLiteral("TFormCariHesapEkstresi3 { border: 2px solid #51a8ff; }"));
    // All three datasets use the session's connection and are owned by the window; none is
    // filtered or opened until setCustomer runs.
    Database* db = session->baglanti;
    tableCariHareketleri = new Dataset(db, QStringLiteral("cariHareketleri"), this);
    tableCariHareketleri->setObjectName(QStringLiteral("tableCariHareketleri"));
    dsetCariHareketleri = Dataset::query(db, kLedgerQuery, this);
    dsetCariHareketleri->setObjectName(QStringLiteral("dsetCariHareketleri"));
    tableTahsilat = new Dataset(db, QStringLiteral("Finans"), this);
    tableTahsilat->setObjectName(QStringLiteral("tableTahsilat"));

    buildUi();
    wireUi();

    // opens on the last 30 days of the customer the finance window has selected
    tarih1->setDate(Clock::today().addDays(-30));
    tarih2->setDate(Clock::today());
    // Cleared in FormClose; DBGrid1DblClick reads the matching flags of the collection and payment
    // windows the same way.
    ekstreAcik = true;
    int w = screenWidthOverride;
    // Fonts scale with screen width: at 1920 px titles get round(17.28) = 17 pt and cells
    // round(15.36) = 15 pt; with no screen 1280 px is assumed.
    if (w <= 0) w = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().width() : 1280;
    DBGrid1->setTitleFontPointSize(qRound(w * 9 / 1000.0));
    DBGrid1->setCellFontPointSize(qRound(w * 8 / 1000.0));
    // The sort is set before setCustomer opens the table, so the first listing is already newest
    // first.
    tableCariHareketleri->setSort(kNewestFirst);
    QScreen* s = QGuiApplication::primaryScreen();
    const QSize avail = s ? s->availableGeometry().size() : QSize(1280, 1024);
    // At most 1180 by 680, but always 20 px narrower and 40 px shorter than the free screen area:
    // 1024 by 700 available gives 1004 by 660.
    resize(std::min(1180, avail.width() - 20), std::min(680, avail.height() - 40));
    // A negative key means no customer row is selected; the window then opens with an empty name
    // and unopened tables.
    if (m_finance && m_finance->dSetMusteriler->currentKey() >= 0)
        setCustomer(m_finance->dSetMusteriler->fieldByName(QStringLiteral("MusteriNo")).asString());
    centre();
}

void TFormCariHesapEkstresi3::buildUi()
{
    // Hidden holder of the current customer number.
    Label11 = new QLabel(this);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setVisible(false);
    Label5 = label("Label5", QStringLiteral("Müşteri Adı :"), this);
    Label2 = label("Label2", QString(), this);
    Label2->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px; color: #1e78c8;"));
    Label3 = label("Label3", QStringLiteral("Tarih : "), this);
    Label1 = label("Label1", QStringLiteral("Başlangıç "), this);
    Label4 = label("Label4", QStringLiteral("Bitiş"), this);
    tarih1 = new BlankDatePicker(this);
    tarih1->setObjectName(QStringLiteral("tarih1"));
    tarih2 = new BlankDatePicker(this);
    tarih2->setObjectName(QStringLiteral("tarih2"));
    // Both pickers get the same minimum size so the date row stays even.
    for (QDateEdit* d : {static_cast<QDateEdit*>(tarih1), static_cast<QDateEdit*>(tarih2)}) d->setMinimumSize(150, 36);
    BitBtn4 = button("BitBtn4", QStringLiteral("Tamam"), QStringLiteral("#2e9d4f"), this);

    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setTitlesWhole(true);   // no heading cut to a few letters
    auto money = [](const char* f, const QString& t, double pct) {
        GridColumn c{QString::fromLatin1(f), t, pct};
        c.format = GridColumn::Format::Money;
        c.alignment = Qt::AlignRight | Qt::AlignVCenter;
        return c;
    };
    GridColumn when{QStringLiteral("DetayliTarih"), QStringLiteral("Detaylı Tarih"), 13.18};
    when.format = GridColumn::Format::DateTime;
    // The grid shows tableCariHareketleri; the ledger query is only consulted for emptiness by
    // double-click and export.
    DBGrid1->setSource(tableCariHareketleri,
                       {when, GridColumn{QStringLiteral("HareketTipi"), QStringLiteral("Hareket Tipi"), 10.28},
                        GridColumn{QStringLiteral("islemTipi"), QStringLiteral("İşlem Tipi"), 9.59},
                        GridColumn{QStringLiteral("Aciklama"), QStringLiteral("Açıklama"), 21.57},
                        money("Alacak", QStringLiteral("Alınan(Borç)"), 14.48), money("Borc", QStringLiteral("Verilen(Alacak)"), 14.28),
                        money("Bakiye", QStringLiteral("Güncel Bakiye"), 13.98)});

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The panel under the grid: the note, then Label6 (sum of Alacak), Label7 (sum of Borc) and
    // Label9 (stored balance), all filled by refreshTotals.
    Label10 = new QLabel(QStringLiteral("NOT: Çift Tıklayın ya da Sağ tıklama ile Düzenleyin."), Panel1);
    Label10->setObjectName(QStringLiteral("Label10"));
    Label10->setStyleSheet(QStringLiteral("font-style: italic;"));
    Label6 = label("Label6", QString(), Panel1);
    Label7 = label("Label7", QString(), Panel1);
    Label9 = label("Label9", QString(), Panel1);
    Label9->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px; color: #c0392b;"));
    auto* pl = new QHBoxLayout(Panel1);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(Label10, 1);
    pl->addWidget(label("LabelToplamAlinan", QStringLiteral("Alınan(Borç) :"), Panel1));
    pl->addWidget(Label6);
    pl->addSpacing(16);
    pl->addWidget(label("LabelToplamVerilen", QStringLiteral("Verilen(Alacak) :"), Panel1));
    pl->addWidget(Label7);
    pl->addSpacing(16);
    pl->addWidget(label("LabelGuncelBakiye", QStringLiteral("Güncel Bakiye :"), Panel1));
    pl->addWidget(Label9);

    // Right-click menu with a single delete action, popped up from the grid's right-button signal
    // in wireUi.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    S1 = PopupMenu1->addAction(QStringLiteral("Sil"));
    S1->setObjectName(QStringLiteral("S1"));
    BitBtn3 = button("BitBtn3", QStringLiteral("Excel"), QStringLiteral("#217346"), this);
    BitBtn1 = button("BitBtn1", QStringLiteral("Raporla"), QStringLiteral("#1e78c8"), this);
    BitBtn2 = button("BitBtn2", QStringLiteral("KAPAT"), QStringLiteral("#d32f2f"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(Label5);
    top->addWidget(Label2, 1);
    top->addWidget(Label3);
    top->addWidget(Label1);
    top->addWidget(tarih1);
    top->addWidget(Label4);
    top->addWidget(tarih2);
    top->addWidget(BitBtn4);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    for (QPushButton* b : {BitBtn3, BitBtn1, BitBtn2}) bottom->addWidget(b);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 10, 12, 10);
    lay->addLayout(top);
    lay->addWidget(DBGrid1, 1);
    lay->addWidget(Panel1);
    lay->addLayout(bottom);
}

void TFormCariHesapEkstresi3::wireUi()
{
    connect(BitBtn4, &QPushButton::clicked, this, guarded(this, &TFormCariHesapEkstresi3::BitBtn4Click));
    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TFormCariHesapEkstresi3::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, guarded(this, &TFormCariHesapEkstresi3::BitBtn2Click));
    connect(BitBtn3, &QPushButton::clicked, this, guarded(this, &TFormCariHesapEkstresi3::BitBtn3Click));
    connect(S1, &QAction::triggered, this, guarded(this, &TFormCariHesapEkstresi3::S1Click));
    connect(DBGrid1, &DataGrid::rowDoubleClicked, this, guarded(this, &TFormCariHesapEkstresi3::DBGrid1DblClick));
    connect(DBGrid1, &DataGrid::rightButtonReleased, this, [this](const QPoint& p) { PopupMenu1->popup(p); });
    // Escape closes the window through this shortcut; keyPressEvent closes on Escape too.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

TFormCariHesapEkstresi3::~TFormCariHesapEkstresi3() = default;

// For Label11 holding 17 this gives [MusteriNo]= followed by the quoted 17.
QString TFormCariHesapEkstresi3::customerFilter() const { return QStringLiteral("[MusteriNo]=") + quoted(Label11->text()); }

void TFormCariHesapEkstresi3::setCustomer(const QString& musteriNo)
{
    // Returning early keeps a date range the operator already applied when the same customer is
    // set again.
    if (musteriNo == Label11->text() && tableCariHareketleri->isOpen()) return;   // already showing him
    Label11->setText(musteriNo);
    const QString f = customerFilter();
    // The finance window's payments table follows the same customer, but only while that window
    // still exists.
    if (m_finance) setFilterOn(m_finance->tableOdemeler, f);
    setFilterOn(tableCariHareketleri, f);
    tableCariHareketleri->open();
    setFilterOn(dsetCariHareketleri, f);   // opened when first needed
    // The Finans table is opened without any filter.
    tableTahsilat->open();
    // The name is looked up by the number as an integer; a number that does not parse becomes 0
    // and finds no row, leaving the name empty.
    const QVariant name = m_session->baglanti->scalar(QStringLiteral("SELECT AdiSoyadi FROM Musteriler WHERE MusteriNo = ?"), {musteriNo.toLongLong()});
    Label2->setText(name.toString());
    refreshTotals();
}

Dataset* TFormCariHesapEkstresi3::ledgerQuery()
{
    if (!dsetCariHareketleri->isOpen()) dsetCariHareketleri->open();
    return dsetCariHareketleri;
}

// The two sums cover only the rows the grid currently lists, so they follow the date range, while
// Label9 is the customer's stored ToplamBorc for all time; a missing balance reads 0.
void TFormCariHesapEkstresi3::refreshTotals()
{
    Label6->setText(tableCariHareketleri->sum(QStringLiteral("Alacak")).text());
    Label7->setText(tableCariHareketleri->sum(QStringLiteral("Borc")).text());
    const QVariant b = m_session->baglanti->scalar(QStringLiteral("SELECT ToplamBorc FROM Musteriler WHERE MusteriNo = ?"), {Label11->text().toLongLong()});
    Label9->setText(Money::fromUnits(b.isNull() ? 0 : b.toLongLong()).text());
}

// Tomorrow is still allowed: with today the 10th, a start of the 11th passes and the 12th is
// refused. Start, end and their order are checked in that sequence, and the offending picker gets
// focus.
bool TFormCariHesapEkstresi3::checkDates()
{
    const QDate tomorrow = Clock::today().addDays(1);
    if (tarih1->date() > tomorrow) {
        Messages::warning(QStringLiteral("Başlangıç Tarihi Gelecek bir tarih olamaz. Lütfen düzeltip tekrar deneyiniz."));
        tarih1->setFocus();
        return false;
    }
    if (tarih2->date() > tomorrow) {
        Messages::warning(QStringLiteral("Bitiş Tarihi Gelecek bir tarih olamaz. Lütfen düzeltip tekrar deneyiniz ."));
        tarih2->setFocus();
        return false;
    }
    if (tarih1->date() > tarih2->date()) {
        Messages::warning(QStringLiteral("Başlangıç Tarihi Bitiş tarihinden sonra olamaz. Lütfen düzeltip tekrar deneyiniz ."));
        tarih2->setFocus();
        return false;
    }
    return true;
}

void TFormCariHesapEkstresi3::BitBtn4Click()
{
    if (!checkDates()) return;
    // refused only for a customer without any movement: an empty range must not lock the next one out
    const qint64 all = m_session->baglanti->scalar(QStringLiteral("SELECT count(*) FROM cariHareketleri WHERE MusteriNo = ?"), {Label11->text()}).toLongLong();
    if (all == 0) {
        Messages::warning(QStringLiteral("Şimdiye Kadar hiç tahsilat veya ödeme yapılmamış."));
        return;
    }
    const QString f = dateFilter(tarih1->date(), tarih2->date(), Label11->text());
    // The range is applied to both the grid's table and the ledger query so double-click and
    // export see the same rows as the grid.
    setFilterOn(tableCariHareketleri, f);
    setFilterOn(dsetCariHareketleri, f);
    // The sort is set again after the filter changes.
    tableCariHareketleri->setSort(kNewestFirst);
    refreshTotals();
}

void TFormCariHesapEkstresi3::BitBtn1Click()
{
    // Both pickers must be chosen or both untouched; untouched pickers report on the customer's
    // whole history and skip date validation.
    const bool a = tarih1->isChosen(), b = tarih2->isChosen();
    if (a && !b) {
        Messages::warning(QStringLiteral("Başlangıç Tarihi seçtikten sonra Bitiş Tarihi Boş Olamaz"));
        return;
    }
    if (!a && b) {
        Messages::warning(QStringLiteral("Bitiş Tarihi seçtikten sonra Başlangıç Tarihi Boş Olamaz"));
        return;
    }
    if (a && b && !checkDates()) return;
    const QString f = (a && b) ? dateFilter(tarih1->date(), tarih2->date(), Label11->text())
                               : QStringLiteral("([MusteriNo]=") + quoted(Label11->text()) + QStringLiteral(")");
    // the report reads the shared views while its preview is open; afterwards they list everything again
    ViewScope finans(m_session->tableFinans, f);
    // The three scopes live until this method returns, so the report runs while the session's
    // shared views are narrowed.
    ViewScope ledger(m_session->tableCariHareketleri, f);
    // the printed balance is this customer's, as the window shows it
    ViewScope customer(m_session->tableMusteriler, QStringLiteral("[MusteriNo]=") + quoted(Label11->text()));
    showListReport(m_session->frxCariHesapEkstresi);
}

void TFormCariHesapEkstresi3::DBGrid1DblClick()
{
    // Nothing happens with no listed movement or no current row.
    if (ledgerQuery()->isEmpty() || tableCariHareketleri->currentKey() < 0) return;
    const QString kind = tableCariHareketleri->fieldByName(QStringLiteral("HareketTipi")).asString();
    if (kind == QLatin1String("Tahsilat")) {
        // A collection window already open is left as is; nothing is reopened or reset.
        if (tahsilatAcik) return;
        // The collection window is owned by the finance window, and its edit box is ticked right
        // after it opens.
        auto* w = openToolWindow(FormTahsilat3, m_session, m_finance.data(), nullptr);
        w->duzenletahsilat->setChecked(true);
    } else if (kind == QStringLiteral("Ödeme")) {
        if (odemeAcik) return;
        auto* w = openToolWindow(FormOdeme3, m_session, m_finance.data(), nullptr);
        w->duzenleodeme->setChecked(true);
    } else {
        Messages::warning(QStringLiteral("Hareket Tipi, Tahislat veya Ödeme olanlarda düzenleme yapılabilmektedir."));
    }
}

void TFormCariHesapEkstresi3::S1Click()
{
    Dataset& mv = *tableCariHareketleri;
    // With no current row the kind is empty, so the warning below appears.
    const QString kind = mv.currentKey() >= 0 ? mv[QStringLiteral("HareketTipi")].asString() : QString();
    const bool collection = kind == QLatin1String("Tahsilat");
    if (!collection && kind != QStringLiteral("Ödeme")) {
        Messages::warning(QStringLiteral("Hareket Tipi sadece Tahsilat ve Ödeme olanları silebilirsiniz."));
        return;
    }
    if (!Messages::question(QStringLiteral("Seçili Kaydı Silmek İstediğinizden Emin misiniz ?"), QStringLiteral("Cari Hesap Ekstresi"))) return;
    // Checked after the operator confirmed, so a closed finance window stops the deletion with an
    // error rather than leaving its views stale.
    if (!m_finance) throw AppError(QStringLiteral("Finans penceresi kapalı."));
    Dataset* customers = m_finance->dSetMusteriler;
    bool ok = true;
    try {
        // The ledger cancels the current movement at the present time; a LedgerConflict is shown
        // with its details and stops the later refreshes.
        m_session->ledger->cancelMovement(mv.currentKey(), Clock::now());
    } catch (const LedgerConflict& e) {
        ok = false;
        Messages::warning(e.text(), QString(), e.details());
    }
    // Refreshed on both outcomes, so the grid shows whatever the ledger left.
    tableTahsilat->refresh();
    mv.refresh();
    // After a conflict only the totals are recomputed; the customer lists and the finance window
    // are left untouched.
    if (!ok) {
        refreshTotals();
        return;
    }
    m_session->tableMusteriler->refresh();
    // The finance window's customer list is shown unfiltered again after its balances changed.
    customers->setFiltered(false);
    m_finance->tableCariHareketleri->refresh();
    m_finance->showBalance();
    // The ledger query is refreshed only if something already opened it.
    if (dsetCariHareketleri->isOpen()) dsetCariHareketleri->refresh();
    refreshTotals();
    Messages::info(QStringLiteral("Silme İşleminiz Başarılı Bir Şekilde Gerçekleştirilmiştir"));
}

void TFormCariHesapEkstresi3::BitBtn3Click()
{
    // The ledger query carries the same filter as the grid, so this refuses an empty selection.
    if (ledgerQuery()->isEmpty()) {
        Messages::warning(QStringLiteral("Lütfen Önce Veri Ekleyiniz."));
        return;
    }
    handOverWorkbook(exportWorkbook());
}

QString TFormCariHesapEkstresi3::exportWorkbook()
{
    // the grid's rows, walked by a view of their own so the grid's cursor stays where it is
    Dataset d(m_session->baglanti, QStringLiteral("cariHareketleri"));
    // Filter, filter flag and sort are copied so the workbook lists the grid's rows in the grid's
    // order.
    d.setFilter(tableCariHareketleri->filter());
    d.setFiltered(tableCariHareketleri->filtered());
    d.setSort(tableCariHareketleri->sort());
    d.open();
    d.last();
    Workbook::Writer w;
    w.setText(1, 3, QStringLiteral("Müşteri Adı :"));
    // The customer name comes from the last row; with no rows the window's name label is used.
    w.setText(1, 4, d.currentKey() >= 0 ? d[QStringLiteral("MusteriAdi")].asString() : Label2->text());
    const QStringList titles{QStringLiteral("Detaylı Tarih"), QStringLiteral("Hareket Tipi"), QStringLiteral("İşlem Tipi"), QStringLiteral("Açıklama"),
                             QStringLiteral("Alınan(Borç)"), QStringLiteral("Verilen(Alacak)"), QStringLiteral("Güncel Bakiye")};
    for (int c = 0; c < titles.size(); ++c) {
        w.setBold(2, c + 1);
        w.setText(2, c + 1, titles[c]);
    }
    // Spreadsheet date serial: days since 30 December 1899 plus the fraction of the day, so 1
    // January 1900 at 12:00 becomes 2 + 0.5 = 2.5.
    static const QDate excelEpoch(1899, 12, 30);
    // These handles are read inside the loop, once for each row the cursor moves to.
    const Field when = d[QStringLiteral("DetayliTarih")];
    const Field text[] = {d[QStringLiteral("HareketTipi")], d[QStringLiteral("islemTipi")], d[QStringLiteral("Aciklama")]};
    const Field amount[] = {d[QStringLiteral("Alacak")], d[QStringLiteral("Borc")], d[QStringLiteral("Bakiye")]};
    int n = 0;
    for (d.first(); !d.eof(); d.next(), ++n) {
        // Data starts at row 4, under the headings in row 2; with 5 movements they fill rows 4 to
        // 8 and the total lands on row 9.
        const int row = n + 4;
        if (!when.isNull()) {
            const QDateTime dt = when.asDateTime();
            w.setNumber(row, 1, double(excelEpoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0,
                        QStringLiteral("dd.mm.yyyy hh:mm:ss"));
        }
        for (int c = 0; c < 3; ++c) {
            const QString t = text[c].asString();
            // Empty texts and null amounts leave their cells blank.
            if (!t.isEmpty()) w.setText(row, c + 2, t);
        }
        for (int c = 0; c < 3; ++c)
            if (!amount[c].isNull()) w.setMoney(row, c + 5, amount[c].asMoney());
    }
    const int total = n + 4;
    w.setBold(total, 4);
    w.setText(total, 4, QStringLiteral("TOPLAM :"));
    // Columns 5 and 6 total the exported rows; column 7 holds the stored balance, the same figure
    // as Label9.
    w.setMoney(total, 5, d.sum(QStringLiteral("Alacak")));
    w.setMoney(total, 6, d.sum(QStringLiteral("Borc")));
    const QVariant b = m_session->baglanti->scalar(QStringLiteral("SELECT ToplamBorc FROM Musteriler WHERE MusteriNo = ?"), {Label11->text().toLongLong()});
    w.setMoney(total, 7, Money::fromUnits(b.isNull() ? 0 : b.toLongLong()));
    w.autoFitColumns();
    // The file name carries the customer number.
    const QString path = Workbook::newExportPath(QStringLiteral("Cari_Hesap_Ekstresi_") + Label11->text());
    w.save(path);
    return path;
}

void TFormCariHesapEkstresi3::handOverWorkbook(const QString& path) { Workbook::handOver(path); }

void TFormCariHesapEkstresi3::BitBtn2Click()
{
    // The finance window is enabled again before this one closes.
    if (m_finance) m_finance->setEnabled(true);
    close();
}

void TFormCariHesapEkstresi3::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Every key other than Escape goes to the base window.
    ToolWindow::keyPressEvent(e);
}

void TFormCariHesapEkstresi3::FormClose()
{
    // Clearing the flag allows another statement window to open.
    ekstreAcik = false;
    // The session's customer table is shown unfiltered again, since BitBtn1Click narrowed it for
    // the report; Guard::run wraps the call.
    Guard::run([this] { m_session->tableMusteriler->setFiltered(false); });
}
