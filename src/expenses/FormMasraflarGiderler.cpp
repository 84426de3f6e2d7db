/*
 * Window for entering rows into the MasrafGiderler table and browsing them in descending Kimlik
 * order, with a day total, a thirty-day total and a date-range total. Its own Dataset on that
 * table feeds the grid and is given to the report. New entries and deletions go through the
 * session's ledger, after which the dataset is refreshed and the two period totals are summed
 * again. The period totals run inside a ViewScope, so they leave the list as it was, while
 * clicking a total or the range button narrows the list itself through filterTo. On activation,
 * changes the connection reports since m_seenChanges trigger a refresh.
 */
#include "expenses/FormMasraflarGiderler.h"
#include "data/ViewScope.h"
#include "platform/WidgetStyle.h"
#include "accounts/FormCariListesi.h"
#include "data/Dataset.h"
#include "data/Session.h"
#include "intake/ReceiptPrinting.h"
#include "platform/Clock.h"
#include "platform/DataGrid.h"
#include "platform/Guard.h"
#include "platform/Messages.h"
#include "platform/MoneyBox.h"
#include "platform/Money.h"
#include "platform/Regional.h"
#include "platform/report/ReportCommands.h"
#include <QAction>
#include <QDateEdit>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The one open window, if any. QPointer turns null by itself when the window is destroyed, and
// openExpensesWindow passes it to openToolWindow.
QPointer<TFormMasraflarGiderler> FormMasraflarGiderler;

namespace {
const QString kCaption = QStringLiteral("Masraflar & Giderler");
// The sort text every reset of the list goes back to: descending Kimlik, so the largest key comes
// first.
const QString kNewestFirst = QStringLiteral("[Kimlik] DESC");

QPushButton* button(const QString& name, const QString& text, const QString& colour, QWidget* parent)
{
    return WidgetStyle::colourButton(name, text, colour, parent);
}

// Each total label starts as "0,00" and reacts to clicks. buildUi then changes Label6's style,
// alignment and width after creating it here.
ClickLabel* totalLabel(const QString& name, QWidget* parent)
{
    auto* l = new ClickLabel(QStringLiteral("0,00"), parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    l->setCursor(Qt::PointingHandCursor);
    l->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold; color: #d32f2f;"));
    return l;
}

QGroupBox* group(const QString& name, const QString& title, QWidget* parent)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(name);
    // The selector names only this box, so the bold title is not passed on to the group boxes and
    // widgets nested inside it.
    g->setStyleSheet(QStringLiteral("QGroupBox#%1 { font-weight: bold; font-size: 14px; }").arg(name));
    return g;
}
}

TFormMasraflarGiderler::TFormMasraflarGiderler(Session* session, QWidget* opener)
    : ToolWindow(opener, true), m_session(session)
{
    setObjectName(QStringLiteral("FormMasraflarGiderler"));
    setWindowTitle(kCaption);
    setStyleSheet(QStringLiteral("TFormMasraflarGiderler { border: 2px solid #51a8ff; }"));

    // A Dataset of this window's own, separate from the one in SharedViews, so the filters and
    // sorts set here change only this window's list.
    tableMasraflarGiderler = new Dataset(session->baglanti, QStringLiteral("MasrafGiderler"), this);
    tableMasraflarGiderler->setObjectName(QStringLiteral("tableMasraflarGiderler"));
    tableMasraflarGiderler->setSort(kNewestFirst);
    tableMasraflarGiderler->open();
    frxReportMASRAFGIDERLER = createExpensesReport(this, tableMasraflarGiderler);

    buildUi();
    wireUi();
    // FormCreate needs the widgets from buildUi and the connections from wireUi, so it runs last.
    Guard::run([this] { FormCreate(); });
}

void TFormMasraflarGiderler::buildUi()
{
    LabelBaslik = new QLabel(QStringLiteral("Masraflar ve Giderler"), this);
    LabelBaslik->setObjectName(QStringLiteral("LabelBaslik"));
    LabelBaslik->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold;"));

    // entry
    GroupBoxEkle = group(QStringLiteral("GroupBoxEkle"), QStringLiteral("Masraf && Gider Ekle"), this);
    auto* lAd = new QLabel(QStringLiteral("Gider Adı Ne Olduğu *"), GroupBoxEkle);
    EdtGiderAdi = new QLineEdit(GroupBoxEkle);
    EdtGiderAdi->setObjectName(QStringLiteral("EdtGiderAdi"));
    EdtGiderAdi->setMaxLength(255);
    auto* lNot = new QLabel(QStringLiteral("NOT*"), GroupBoxEkle);
    EdtGiderAciklamasi = new QPlainTextEdit(GroupBoxEkle);
    EdtGiderAciklamasi->setObjectName(QStringLiteral("EdtGiderAciklamasi"));
    // Tab moves focus on to the amount box instead of putting a tab character into the note.
    EdtGiderAciklamasi->setTabChangesFocus(true);
    EdtGiderAciklamasi->setMaximumHeight(80);
    auto* lTutar = new QLabel(QStringLiteral("Tutar*"), GroupBoxEkle);
    EdtGiderMiktari = new QLineEdit(GroupBoxEkle);
    EdtGiderMiktari->setObjectName(QStringLiteral("EdtGiderMiktari"));
    // a decimal comma and the grouping dots like every other money box; typed and pasted alike
    MoneyBox::install(EdtGiderMiktari, QStringLiteral("Tutar"));
    for (QWidget* w : {static_cast<QWidget*>(EdtGiderAdi), static_cast<QWidget*>(EdtGiderMiktari)}) {
        w->setMinimumHeight(36);
        w->setStyleSheet(QStringLiteral("font-size: 16px;"));
    }
    // Watched by eventFilter, so that Escape in the name box closes the window.
    EdtGiderAdi->installEventFilter(this);
    BitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("Masraf && Gideri Kaydet"), QStringLiteral("#2e9d4f"), GroupBoxEkle);
    auto* ekle = new QVBoxLayout(GroupBoxEkle);
    ekle->addWidget(lAd);
    ekle->addWidget(EdtGiderAdi);
    ekle->addWidget(lNot);
    ekle->addWidget(EdtGiderAciklamasi);
    ekle->addWidget(lTutar);
    ekle->addWidget(EdtGiderMiktari);
    ekle->addSpacing(6);
    ekle->addWidget(BitBtn1);
    ekle->addStretch(1);

    // totals
    GroupBoxAnaliz = group(QStringLiteral("GroupBoxAnaliz"), QStringLiteral("Analiz && Detay"), this);
    GroupBoxGunluk = group(QStringLiteral("GroupBoxGunluk"), QStringLiteral("Günlük Gider"), GroupBoxAnaliz);
    GroupBoxAylik = group(QStringLiteral("GroupBoxAylik"), QStringLiteral("Aylık Gider"), GroupBoxAnaliz);
    LabelGunluk = totalLabel(QStringLiteral("LabelGunluk"), GroupBoxGunluk);
    LabelAylik = totalLabel(QStringLiteral("LabelAylik"), GroupBoxAylik);
    (new QVBoxLayout(GroupBoxGunluk))->addWidget(LabelGunluk);
    (new QVBoxLayout(GroupBoxAylik))->addWidget(LabelAylik);
    LabelIpucu = new QLabel(QStringLiteral("*Giderleri Filtrelemek  için \nGider Kutucuklarda ki Sayılara Tıklayın."), GroupBoxAnaliz);
    LabelIpucu->setObjectName(QStringLiteral("LabelIpucu"));
    LabelIpucu->setStyleSheet(QStringLiteral("font-style: italic;"));
    auto* analiz = new QVBoxLayout(GroupBoxAnaliz);
    auto* kutular = new QHBoxLayout;
    kutular->addWidget(GroupBoxGunluk);
    kutular->addWidget(GroupBoxAylik);
    analiz->addLayout(kutular);
    analiz->addWidget(LabelIpucu);

    // range
    auto* lBas = new QLabel(QStringLiteral("Başlangıç"), this);
    auto* lBit = new QLabel(QStringLiteral("Bitiş"), this);
    tarih1 = new QDateEdit(this);
    tarih1->setObjectName(QStringLiteral("tarih1"));
    tarih2 = new QDateEdit(this);
    tarih2->setObjectName(QStringLiteral("tarih2"));
    for (QDateEdit* d : {tarih1, tarih2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setMinimumHeight(34);
    }
    BtnZamanagore = button(QStringLiteral("BtnZamanagore"), QStringLiteral("Filtrele"), QStringLiteral("#1e6fd9"), this);
    Label7 = new QLabel(QStringLiteral("Toplam Gideriniz"), this);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setStyleSheet(QStringLiteral("font-weight: bold;"));
    Label6 = totalLabel(QStringLiteral("Label6"), this);
    Label6->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: #d32f2f;"));
    Label6->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label6->setMinimumWidth(180);
    // The range caption and total stay hidden until BtnZamanagoreClick applies a range, and
    // BitBtn3Click hides them again.
    Label7->hide();
    Label6->hide();
    auto* aralik = new QHBoxLayout;
    aralik->addWidget(lBas);
    aralik->addWidget(tarih1);
    aralik->addWidget(lBit);
    aralik->addWidget(tarih2);
    aralik->addWidget(BtnZamanagore);
    aralik->addSpacing(16);
    aralik->addWidget(Label7);
    aralik->addWidget(Label6);
    aralik->addStretch(1);

    // list
    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setTitlesWhole(true);   // no heading cut to a few letters
    GridColumn tarih{QStringLiteral("Tarih"), QStringLiteral("TARİH")};
    tarih.format = GridColumn::Format::Date;
    GridColumn ad{QStringLiteral("GiderAdi"), QStringLiteral("GİDERİN NE OLDUĞU")};
    GridColumn not_{QStringLiteral("GiderAciklamasi"), QStringLiteral("NOT")};
    GridColumn tutar{QStringLiteral("Miktar"), QStringLiteral("TUTAR")};
    tutar.format = GridColumn::Format::Money;
    tutar.alignment = Qt::AlignRight | Qt::AlignVCenter;
    // The columns are bound by field name, with Tarih shown as a date and Miktar as money aligned
    // right. FormCreate sets their width shares in this same order.
    DBGrid1->setSource(tableMasraflarGiderler, {tarih, ad, not_, tutar});
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    S1 = PopupMenu1->addAction(QStringLiteral("Sil"));
    S1->setObjectName(QStringLiteral("S1"));
    // S1 is the menu's only action. DBGrid1MouseUp opens the menu at the pointer when the right
    // button is released over the grid.
    PopupMenu1->setDefaultAction(S1);

    BitBtn2 = button(QStringLiteral("BitBtn2"), QStringLiteral("RAPORLA"), QStringLiteral("#5b6b7c"), this);
    BitBtn3 = button(QStringLiteral("BitBtn3"), QStringLiteral("Yenile"), QStringLiteral("#e08a1e"), this);
    Button2 = button(QStringLiteral("Button2"), QStringLiteral("KAPAT"), QStringLiteral("#d32f2f"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(GroupBoxEkle, 2);
    top->addWidget(GroupBoxAnaliz, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BitBtn2);
    bottom->addWidget(BitBtn3);
    bottom->addStretch(1);
    bottom->addWidget(Button2);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(14, 10, 14, 10);
    lay->addWidget(LabelBaslik);
    lay->addLayout(top);
    lay->addLayout(aralik);
    lay->addWidget(DBGrid1, 1);
    lay->addLayout(bottom);

    QScreen* s = QGuiApplication::primaryScreen();
    // Without a primary screen the size is fitted to 1280×1024. Otherwise the window is at most
    // 1100×760 and leaves 40 and 60 pixels of the available area free. For an available area of
    // 1366×728: min(1100, 1326) = 1100 wide and min(760, 668) = 668 high.
    const QSize avail = s ? s->availableGeometry().size() : QSize(1280, 1024);
    resize(std::min(1100, avail.width() - 40), std::min(760, avail.height() - 60));
    centre();
}

void TFormMasraflarGiderler::wireUi()
{
    // The right-click handler is connected directly. Every other handler goes through guarded.
    connect(DBGrid1, &DataGrid::rightButtonReleased, this, &TFormMasraflarGiderler::DBGrid1MouseUp);
    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TFormMasraflarGiderler::BitBtn1Click));
    connect(LabelGunluk, &ClickLabel::clicked, this, guarded(this, &TFormMasraflarGiderler::LabelGunlukClick));
    connect(LabelAylik, &ClickLabel::clicked, this, guarded(this, &TFormMasraflarGiderler::LabelAylikClick));
    connect(Label6, &ClickLabel::clicked, this, guarded(this, &TFormMasraflarGiderler::Label6Click));
    connect(BtnZamanagore, &QPushButton::clicked, this, guarded(this, &TFormMasraflarGiderler::BtnZamanagoreClick));
    connect(BitBtn3, &QPushButton::clicked, this, guarded(this, &TFormMasraflarGiderler::BitBtn3Click));
    connect(S1, &QAction::triggered, this, guarded(this, &TFormMasraflarGiderler::S1Click));
    connect(BitBtn2, &QPushButton::clicked, this, guarded(this, &TFormMasraflarGiderler::BitBtn2Click));
    connect(Button2, &QPushButton::clicked, this, guarded(this, &TFormMasraflarGiderler::Button2Click));
}

TFormMasraflarGiderler::~TFormMasraflarGiderler() = default;

QString TFormMasraflarGiderler::todayCondition() const
{
    // An equality on the quoted date text of Clock::today(). BitBtn1Click stores new entries at
    // midnight of today, so they match it.
    return QStringLiteral("[Tarih]=") + quoted(Regional::dateText(Clock::today()));
}

QString TFormMasraflarGiderler::thirtyDayCondition() const
{
    // A lower bound only: rows from thirty days before today onward, including any dated after
    // today.
    return QStringLiteral("[Tarih]>=") + quoted(Regional::dateText(Clock::today().addDays(-30)));
}

void TFormMasraflarGiderler::filterTo(const QString& expression)
{
    // Replaces whatever filter the list had instead of combining with it. The switch goes off
    // before the text changes and back on after.
    tableMasraflarGiderler->setFiltered(false);
    tableMasraflarGiderler->setFilter(expression);
    tableMasraflarGiderler->setFiltered(true);
}

// The two period totals are exact sums in SQL over the whole table, so they never depend on
// what the list shows; the list keeps its filter, sort and row.
void TFormMasraflarGiderler::gunlukToplam()
{
    // clearFilter only switches the filter off and leaves its text alone, so the scope only has to
    // switch it back on when it ends.
    ViewScope all(tableMasraflarGiderler);
    all.clearFilter();
    LabelGunluk->setText(tableMasraflarGiderler->sum(QStringLiteral("Miktar"), todayCondition()).text());
}

void TFormMasraflarGiderler::aylikToplam()
{
    ViewScope all(tableMasraflarGiderler);
    all.clearFilter();
    LabelAylik->setText(tableMasraflarGiderler->sum(QStringLiteral("Miktar"), thirtyDayCondition()).text());
}

void TFormMasraflarGiderler::aralikToplam()
{
    // No condition of its own is passed here. BtnZamanagoreClick calls this right after it sets
    // the range filter.
    Label6->setText(tableMasraflarGiderler->sum(QStringLiteral("Miktar")).text());
}

void TFormMasraflarGiderler::FormCreate()
{
    const QDate today = Clock::today();
    // The range starts as the thirty days before today through today, the same start as the
    // thirty-day total.
    tarih1->setDate(today.addDays(-30));
    tarih2->setDate(today);
    gunlukToplam();
    aylikToplam();
    // The list starts unfiltered and in descending Kimlik order, whatever the dataset held before.
    tableMasraflarGiderler->setFiltered(false);
    // Width shares of the four columns in setSource order. Together they come to 10.09 + 27.2 +
    // 47.96 + 11.92 = 97.17 percent.
    DBGrid1->setColumnWidthPercent(0, 10.09);
    DBGrid1->setColumnWidthPercent(1, 27.2);
    DBGrid1->setColumnWidthPercent(2, 47.96);
    DBGrid1->setColumnWidthPercent(3, 11.92);
    tableMasraflarGiderler->setSort(kNewestFirst);
}

bool TFormMasraflarGiderler::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Only Escape in EdtGiderAdi is consumed. Other keys, and every other watched widget, go
        // on to ToolWindow.
        if (watched == EdtGiderAdi && k->key() == Qt::Key_Escape) {
            Guard::run([this] { Button2Click(); });
            return true;
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

void TFormMasraflarGiderler::BitBtn1Click()
{
    // The amount is checked first, then the name. Each check returns after focusing the empty box,
    // and the amount box also has its text selected.
    if (EdtGiderMiktari->text().isEmpty()) {
        Messages::warning(QStringLiteral("LÜTFEN TUTARI BOŞ BIRAKMAYINIZ."));
        EdtGiderMiktari->setFocus();
        EdtGiderMiktari->selectAll();
        return;
    }
    if (EdtGiderAdi->text().isEmpty()) {
        Messages::warning(QStringLiteral("LÜTFEN GİDERİN NE OLDUĞUNU BOŞ BIRAKMAYINIZ."));
        EdtGiderAdi->setFocus();
        return;
    }
    const Money miktar = Money::parse(EdtGiderMiktari->text(), QStringLiteral("Tutar"));
    // The ledger stores the expense dated today at midnight and returns its key, which the next
    // lines use to find the stored row.
    const qint64 no = m_session->ledger->addExpense(EdtGiderAdi->text(), EdtGiderAciklamasi->toPlainText(), miktar,
                                                    QDateTime(Clock::today(), QTime(0, 0)));
    tableMasraflarGiderler->refresh();
    tableMasraflarGiderler->gotoKey(no);   // the stored row, as an append leaves it
    Messages::info(QStringLiteral("YENİ GİDER BAŞARIYLA KAYDEDİLDİ."));
    gunlukToplam();
    aylikToplam();
    EdtGiderAdi->clear();
    EdtGiderAciklamasi->clear();
    EdtGiderMiktari->clear();
    // After the message and the totals the form is reset: the boxes are cleared, the filter is
    // switched off, the order is back to descending Kimlik and the cursor is on the first row.
    tableMasraflarGiderler->setFiltered(false);
    tableMasraflarGiderler->setSort(kNewestFirst);
    tableMasraflarGiderler->first();
    EdtGiderAdi->setFocus();
}

void TFormMasraflarGiderler::LabelGunlukClick()
{
    // Narrows the list itself to today's rows. BitBtn3Click shows every row again.
    filterTo(todayCondition());
}

void TFormMasraflarGiderler::LabelAylikClick()
{
    // Narrows the list to the thirty-day condition used by the month total.
    filterTo(thirtyDayCondition());
}

void TFormMasraflarGiderler::Label6Click()
{
    filterTo(thirtyDayCondition());
}

void TFormMasraflarGiderler::BtnZamanagoreClick()
{
    // Dates up to tomorrow are accepted. A start or an end after tomorrow is refused, and so is a
    // start after the end; each refusal focuses the date to correct.
    const QDate tomorrow = Clock::today().addDays(1);
    const QDate d1 = tarih1->date();
    const QDate d2 = tarih2->date();
    if (d1 > tomorrow) {
        Messages::warning(QStringLiteral("Başlangıç Tarihi Gelecek bir tarih olamaz. Lütfen düzeltip tekrar deneyiniz."));
        tarih1->setFocus();
        return;
    }
    if (d2 > tomorrow) {
        Messages::warning(QStringLiteral("Bitiş Tarihi Gelecek bir tarih olamaz. Lütfen düzeltip tekrar deneyiniz ."));
        tarih2->setFocus();
        return;
    }
    if (d1 > d2) {
        Messages::warning(QStringLiteral("Başlangıç Tarihi Bitiş tarihinden sonra olamaz. Lütfen düzeltip tekrar deneyiniz ."));
        tarih2->setFocus();
        return;
    }
    // Both ends are inclusive, so with d1 equal to d2 the list narrows to that single day.
    filterTo(QStringLiteral("([Tarih]>=") + quoted(Regional::dateText(d1)) + QStringLiteral(")") + QStringLiteral(" and ([Tarih]<=") +
             quoted(Regional::dateText(d2)) + QStringLiteral(")"));
    // The caption and the range total appear only after a range has passed the checks.
    Label6->show();
    Label7->show();
    aralikToplam();
}

void TFormMasraflarGiderler::BitBtn3Click()
{
    // Shows every row again and hides the range total. The sort and the current row are left as
    // they are.
    tableMasraflarGiderler->setFiltered(false);
    Label6->hide();
    // Puts back the alignment and minimum width that buildUi gave Label6.
    Label6->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label6->setMinimumWidth(180);
    Label7->hide();
}

void TFormMasraflarGiderler::DBGrid1MouseUp(const QPoint& globalPos)
{
    PopupMenu1->popup(globalPos);
}

void TFormMasraflarGiderler::S1Click()
{
    // An empty list has nothing to delete. The row number is kept so that the cursor can return to
    // the same position after the refresh.
    if (tableMasraflarGiderler->recordCount() == 0) return;
    if (!Messages::question(QStringLiteral("Seçili Kaydı Silmek İstediğinizden Emin misiniz ?"), kCaption)) return;
    const int row = tableMasraflarGiderler->recNo();
    try {
        // A LedgerConflict is shown with its details, and the refresh below still runs. Any other
        // exception leaves the handler before the refresh.
        m_session->ledger->deleteExpense(tableMasraflarGiderler->currentKey());
    } catch (const LedgerConflict& e) {
        Messages::warning(e.text(), kCaption, e.details());
    }
    tableMasraflarGiderler->refresh();
    // The cursor goes back to the same position, clamped to the new count. For example, if row 5
    // of 5 is deleted, min(5, 4) puts the cursor on row 4.
    if (tableMasraflarGiderler->recordCount() > 0)
        tableMasraflarGiderler->setRecNo(std::min(row, tableMasraflarGiderler->recordCount()));
    gunlukToplam();
    aylikToplam();
    // The filter is switched off last, after the cursor has been placed and the totals summed.
    tableMasraflarGiderler->setFiltered(false);
}

void TFormMasraflarGiderler::BitBtn2Click()
{
    showListReport(frxReportMASRAFGIDERLER);
}

void TFormMasraflarGiderler::Button2Click()
{
    close();
}

TFormMasraflarGiderler* openExpensesWindow(Session* session, QWidget* opener)
{
    return openToolWindow(FormMasraflarGiderler, session, opener);
}

void TFormMasraflarGiderler::activated()
{
    // another desk added or deleted expenses: the list and the totals show them
    if (!m_session->baglanti->changedElsewhereSince(m_seenChanges)) return;
    // refreshKeepingRow keeps the current row. The totals are summed again because they cover the
    // whole table, not just the list.
    tableMasraflarGiderler->refreshKeepingRow();
    gunlukToplam();
    aylikToplam();
}
