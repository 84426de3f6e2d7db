/*
 * Shows the customer accounts window: the customer list dataset drives a movements dataset,
 * filtered to the current customer, and the balance label, while the two search boxes rewrite the
 * customer query. A group box adds or edits a customer through the session ledger, and the command
 * buttons and context menus open the collection, payment, statement, report and Excel windows, put
 * a customer on or off the blacklist, delete one or reprint a receipt. The constructor must build
 * the widgets, wire their signals and only then open the datasets, so that the first current-row
 * change filters the movements. After every ledger change the list is refreshed or reopened, and
 * so is the session's shared customer table.
 */
#include "accounts/FormAylikOdemeler3.h"
#include "data/Pricing.h"
#include "platform/WidgetStyle.h"
#include "accounts/FormExcelSec.h"
#include "accounts/FormCariHesapEkstresi3.h"
#include "accounts/FormTahsilat3.h"
#include "data/Session.h"
#include "data/ViewScope.h"
#include "intake/ReceiptPrinting.h"
#include "platform/DataGrid.h"
#include "platform/Guard.h"
#include "platform/Keyboard.h"
#include "platform/Messages.h"
#include "platform/MoneyBox.h"
#include "platform/Regional.h"
#include "platform/report/ReportCommands.h"
#include <algorithm>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

// This file only reads these flags: while one is true, the button that opens the matching window
// does nothing.
bool tahsilatAcik = false;
bool odemeAcik = false;
bool ekstreAcik = false;

// The single instance that openFinanceWindow hands to openToolWindow; as a QPointer it becomes
// null once the window is deleted.
QPointer<TformAylikOdemeler3> formAylikOdemeler3;
// When positive, this width replaces the primary screen's width in the constructor's scaling.
int TformAylikOdemeler3::screenWidthOverride = 0;

namespace {
// The unfiltered customer query. The constructor opens it, and BitBtn10Click restores it.
const QString kAllCustomers = QStringLiteral("select * from Musteriler ORDER BY AdiSoyadi");
const QString kNoCustomers = QStringLiteral("Lütfen Önce Müşteri Ekleyiniz.");

// Without a primary screen, the width is taken as 1280.
int screenWidth(int override_)
{
    if (override_ > 0) return override_;
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 1280;
}

double scaleFactor(int w)
{
    // A width of 1147 scales by 1.0 and 1920 by about 1.674. 1024 scales by about 1.048 and 2560
    // by about 1.139. Any other width below 1028 keeps 1.0.
    if (w >= 1028 && w <= 1976) return w / 1147.0;
    if (w == 1024) return 1024.0 / 977.0;
    if (w > 1976) return w / 2247.0;
    return 1.0;
}

// All command buttons share this one flat look, so they match.
QPushButton* bigButton(const char* name, const QString& text, const QString& colour, QWidget* parent)
{
    return WidgetStyle::colourButton(QString::fromLatin1(name), text, colour, parent, WidgetStyle::ButtonLook::flat(14, 64, 10));
}

QLabel* caption(const char* name, const QString& text, QWidget* parent)
{
    return WidgetStyle::boldLabel(QString::fromLatin1(name), text, parent, 14);
}
} // namespace

// Formats a money field for the balance label.
QString balanceText(const Field& f) { return f.asMoney().text(); }

TformAylikOdemeler3::TformAylikOdemeler3(Session* session, QWidget* opener)
    : ToolWindow(opener, true), m_session(session)
{
    setObjectName(QStringLiteral("formAylikOdemeler3"));
    setWindowTitle(QStringLiteral("FİNANS"));
    setStyleSheet(QStringLiteral("TformAylikOdemeler3 { border: 2px solid #51a8ff; }"));
    Database* db = session->baglanti;

    // All three datasets are children of the window and are deleted with it.
    dSetMusteriler = Dataset::query(db, kAllCustomers, this);
    dSetMusteriler->setObjectName(QStringLiteral("dSetMusteriler"));
    tableCariHareketleri = new Dataset(db, QStringLiteral("cariHareketleri"), this);
    tableCariHareketleri->setObjectName(QStringLiteral("tableCariHareketleri"));
    tableOdemeler = new Dataset(db, QStringLiteral("Odemeler"), this);
    tableOdemeler->setObjectName(QStringLiteral("tableOdemeler"));

    // wireUi connects widgets that buildUi creates, so buildUi must run first.
    buildUi();
    wireUi();

    // opening: scale by the screen width, newest movement first, the full list
    const double factor = scaleFactor(screenWidth(screenWidthOverride));
    QFont f = font();
    // pointSizeF is not positive when the font is sized in pixels, so a 10 pt base is scaled
    // instead.
    f.setPointSizeF(f.pointSizeF() > 0 ? f.pointSizeF() * factor : 10 * factor);
    setFont(f);
    QScreen* s = QGuiApplication::primaryScreen();
    const QSize avail = s ? s->availableGeometry().size() : QSize(1280, 1024);
    // The 1120×700 design size is scaled but kept inside the available area. At factor 1.674 it
    // wants 1875×1172, and on a 1920×1040 area it gets 1875×1000.
    resize(std::min(qRound(1120 * factor), avail.width() - 20), std::min(qRound(700 * factor), avail.height() - 40));
    // The sort is set before the first open, so the filtered movements come newest first.
    tableCariHareketleri->setSort(QStringLiteral("[DetayliTarih] DESC"));
    tableOdemeler->open();
    dSetMusteriler->open();   // selects the first customer, which opens his movements
    // An empty customer list changes no current row, so the handler runs directly: the movements
    // open on the "-1" filter, and the balance shows zero.
    if (!tableCariHareketleri->isOpen()) dSetMusterilerAfterScroll();
    centre();
}

void TformAylikOdemeler3::buildUi()
{
    // search strip
    Label1 = caption("Label1", QStringLiteral("Cari Adı :"), this);
    musteriAdi = new QLineEdit(this);
    musteriAdi->setObjectName(QStringLiteral("musteriAdi"));
    Label2 = caption("Label2", QStringLiteral("Cari Tel :"), this);
    Edit4 = new QLineEdit(this);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    for (QLineEdit* e : {musteriAdi, Edit4}) {
        e->setMinimumHeight(36);
        e->setStyleSheet(QStringLiteral("font-size: 16px;"));
    }
    BitBtn10 = bigButton("BitBtn10", QStringLiteral("Temizle"), QStringLiteral("#e08a1e"), this);
    BitBtn10->setMinimumHeight(36);

    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setTitlesWhole(true);   // no heading cut to a few letters
    GridColumn ad{QStringLiteral("AdiSoyadi"), QStringLiteral("Adı Soyadı"), 62.3};
    ad.fits = GridColumn::kName;
    DBGrid1->setSource(dSetMusteriler, {ad, GridColumn{QStringLiteral("TelefonNumarasi"), QStringLiteral("Telefon"), 30.84}});
    // Rows whose BabaAdi field holds "1" are drawn grey.
    DBGrid1->setGreyRowHook([this](int row) {
        return dSetMusteriler->valueAt(row, QStringLiteral("BabaAdi")).toString() == QLatin1String("1");
    });

    Label3 = new QLabel(QStringLiteral("Seçili Cari\nTOPLAM BAKİYE"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    lBorc = new QLabel(this);
    lBorc->setObjectName(QStringLiteral("lBorc"));
    lBorc->setAlignment(Qt::AlignCenter);
    lBorc->setMinimumHeight(48);
    lBorc->setMinimumWidth(200);   // a seven-figure balance fits at the large size
    lBorc->setStyleSheet(QStringLiteral("background: #d32f2f; color: white; font-size: 24px; font-weight: bold; border-radius: 6px;"));

    // Builds a right-aligned Money column for the movements grid.
    auto money = [](const char* field, const QString& title, double pct) {
        GridColumn c{QString::fromLatin1(field), title, pct};
        c.format = GridColumn::Format::Money;
        c.alignment = Qt::AlignRight | Qt::AlignVCenter;
        return c;
    };
    GridColumn when{QStringLiteral("DetayliTarih"), QStringLiteral("Tarih"), 19.29};
    when.format = GridColumn::Format::DateTime;
    // Untitled columns sized by designWidth; F1Click reads SatisNo from the current movement.
    GridColumn islem{QStringLiteral("islemTipi"), QString(), 0};
    islem.designWidth = 90;
    GridColumn satis{QStringLiteral("SatisNo"), QString(), 0};
    satis.designWidth = 80;
    DBGrid2 = new DataGrid(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setTitlesWhole(true);   // no heading cut to a few letters
    DBGrid2->setSource(tableCariHareketleri,
                       {when, GridColumn{QStringLiteral("HareketTipi"), QStringLiteral("Hareket"), 16.56},
                        GridColumn{QStringLiteral("Aciklama"), QStringLiteral("Açıklama"), 20.07},
                        money("Alacak", QStringLiteral("Alınan"), 13.45), money("Borc", QStringLiteral("Verilen"), 12.67),
                        money("Bakiye", QStringLiteral("Bakiye"), 13.25), islem, satis});
    Label9 = new QLabel(QStringLiteral("NOT: Seçili Cari Sağ Tıklama ya da dokumatik ekranlarda basılı tutarak farklı seçeneklere ulaşabilirsiniz."), this);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->setWordWrap(true);
    Label9->setStyleSheet(QStringLiteral("font-style: italic;"));

    // quick add / edit
    GroupBox1 = new QGroupBox(QStringLiteral("Hızlı Cari/Müşteri Ekle"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    // The phone box starts as "05"; Button1Click treats a bare "05" as empty.
    Edit3 = new QLineEdit(QStringLiteral("05"), GroupBox1);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Memo1 = new QPlainTextEdit(GroupBox1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setMaximumHeight(70);
    Edit5 = new QLineEdit(GroupBox1);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    EditTCKimlik = new QLineEdit(GroupBox1);
    EditTCKimlik->setObjectName(QStringLiteral("EditTCKimlik"));
    DigitsBox::install(EditTCKimlik, QStringLiteral("T.C. Kimlik No"), 11);
    EditTCKimlik->setPlaceholderText(QStringLiteral("İsteğe bağlı, 11 hane"));
    Button1 = bigButton("Button1", QStringLiteral("Kaydet"), QStringLiteral("#2e9d4f"), GroupBox1);
    Button2 = bigButton("Button2", QStringLiteral("Yeni Cari"), QStringLiteral("#1e78c8"), GroupBox1);
    Button8 = bigButton("Button8", QStringLiteral("Klavye"), QStringLiteral("#5b6b7c"), GroupBox1);
    Button8->setFocusPolicy(Qt::NoFocus);   // the box being typed in keeps the caret
    for (QPushButton* b : {Button1, Button2, Button8}) b->setMinimumHeight(44);
    // Hidden holder of the MusteriNo being edited: C1Click writes it, and the update path of
    // Button1Click reads it.
    Label10 = new QLabel(QStringLiteral("MusteriNoGizli"), GroupBox1);
    Label10->setObjectName(QStringLiteral("Label10"));
    Label10->setVisible(false);
    auto* g = new QGridLayout(GroupBox1);
    g->addWidget(caption("Label4", QStringLiteral("Cari Adı :"), GroupBox1), 0, 0);
    g->addWidget(Edit2, 0, 1, 1, 3);
    g->addWidget(caption("Label5", QStringLiteral("Telefon :"), GroupBox1), 1, 0);
    g->addWidget(Edit3, 1, 1, 1, 3);
    g->addWidget(caption("Label6", QStringLiteral("Adres :"), GroupBox1), 2, 0);
    g->addWidget(Memo1, 2, 1, 1, 3);
    g->addWidget(caption("Label7", QStringLiteral("NOT :"), GroupBox1), 3, 0);
    g->addWidget(Edit5, 3, 1, 1, 3);
    g->addWidget(caption("LabelTCKimlik", QStringLiteral("T.C. Kimlik No :"), GroupBox1), 4, 0);
    g->addWidget(EditTCKimlik, 4, 1, 1, 3);
    g->addWidget(Button1, 5, 1);
    g->addWidget(Button2, 5, 2);
    g->addWidget(Button8, 5, 3);

    BitBtn2 = bigButton("BitBtn2", QStringLiteral("TAHSİLAT\n(AL)"), QStringLiteral("#2e9d4f"), this);
    BitBtn3 = bigButton("BitBtn3", QStringLiteral("ÖDEME\n(VER)"), QStringLiteral("#c0392b"), this);
    BitBtn6 = bigButton("BitBtn6", QStringLiteral("CARİ EKSTRE\n(DETAY)"), QStringLiteral("#1e78c8"), this);
    BitBtn7 = bigButton("BitBtn7", QStringLiteral("CARİ \nTAHSİLAT/ÖDEME\nRAPORU"), QStringLiteral("#6c3fa0"), this);
    BitBtn5 = bigButton("BitBtn5", QStringLiteral("EXCEL"), QStringLiteral("#217346"), this);
    BitBtn1 = bigButton("BitBtn1", QStringLiteral("CARİ SİL"), QStringLiteral("#7f1d1d"), this);
    kapat = bigButton("kapat", QStringLiteral("KAPAT"), QStringLiteral("#d32f2f"), this);

    // PopupMenu1 belongs to the customer grid and PopupMenu2 to the movements grid; each opens on
    // that grid's right-button signal.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    K1 = PopupMenu1->addAction(QStringLiteral("Kara Listeye Al"));
    K1->setObjectName(QStringLiteral("K1"));
    K2 = PopupMenu1->addAction(QStringLiteral("Kara Listeden Çıkar"));
    K2->setObjectName(QStringLiteral("K2"));
    C1 = PopupMenu1->addAction(QStringLiteral("Cari Düzenle"));
    C1->setObjectName(QStringLiteral("C1"));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    F1 = PopupMenu2->addAction(QStringLiteral("Fiş'i Tekrar Yazdır"));
    F1->setObjectName(QStringLiteral("F1"));

    // layout: customers left, balance and movements right, commands at the bottom
    musteriAdi->setMinimumWidth(220);
    Edit4->setMinimumWidth(150);
    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(musteriAdi, 3);
    top->addWidget(Label2);
    top->addWidget(Edit4, 2);
    top->addWidget(BitBtn10);
    top->addSpacing(12);
    top->addWidget(Label3);
    top->addWidget(lBorc, 3);
    auto* left = new QVBoxLayout;
    left->addWidget(DBGrid1, 1);
    left->addWidget(Label9);
    auto* right = new QVBoxLayout;
    right->addWidget(DBGrid2, 1);
    right->addWidget(GroupBox1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(left, 4);
    middle->addLayout(right, 5);
    auto* commands = new QHBoxLayout;
    for (QPushButton* b : {BitBtn2, BitBtn3, BitBtn6, BitBtn7, BitBtn5, BitBtn1, kapat}) commands->addWidget(b);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 10, 12, 10);
    lay->addLayout(top);
    lay->addLayout(middle, 1);
    lay->addLayout(commands);
}

void TformAylikOdemeler3::wireUi()
{
    // A new current row and a reloaded list both refilter the movements and refresh the balance.
    connect(dSetMusteriler, &RowSource::currentRowChanged, this, [this] { Guard::run([this] { dSetMusterilerAfterScroll(); }); });
    connect(dSetMusteriler, &RowSource::rowsReset, this, [this] { Guard::run([this] { dSetMusterilerAfterScroll(); }); });
    connect(musteriAdi, &QLineEdit::textChanged, this, guarded(this, &TformAylikOdemeler3::musteriAdiChange));
    connect(Edit4, &QLineEdit::textChanged, this, guarded(this, &TformAylikOdemeler3::Edit4Change));
    connect(BitBtn10, &QPushButton::clicked, this, guarded(this, &TformAylikOdemeler3::BitBtn10Click));
    connect(BitBtn5, &QPushButton::clicked, this, guarded(this, &TformAylikOdemeler3::BitBtn5Click));
    connect(Button1, &QPushButton::clicked, this, guarded(this, &TformAylikOdemeler3::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guarded(this, &TformAylikOdemeler3::Button2Click));
    connect(Button8, &QPushButton::clicked, this, guarded(this, &TformAylikOdemeler3::Button8Click));
    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TformAylikOdemeler3::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, guarded(this, &TformAylikOdemeler3::BitBtn2Click));
    connect(BitBtn3, &QPushButton::clicked, this, guarded(this, &TformAylikOdemeler3::BitBtn3Click));
    connect(BitBtn6, &QPushButton::clicked, this, guarded(this, &TformAylikOdemeler3::BitBtn6Click));
    connect(BitBtn7, &QPushButton::clicked, this, guarded(this, &TformAylikOdemeler3::BitBtn7Click));
    connect(kapat, &QPushButton::clicked, this, guarded(this, &TformAylikOdemeler3::kapatClick));
    connect(K1, &QAction::triggered, this, guarded(this, &TformAylikOdemeler3::K1Click));
    connect(K2, &QAction::triggered, this, guarded(this, &TformAylikOdemeler3::K2Click));
    connect(C1, &QAction::triggered, this, guarded(this, &TformAylikOdemeler3::C1Click));
    connect(F1, &QAction::triggered, this, guarded(this, &TformAylikOdemeler3::F1Click));
    connect(DBGrid1, &DataGrid::rowDoubleClicked, this, guarded(this, &TformAylikOdemeler3::DBGrid1DblClick));
    connect(DBGrid1, &DataGrid::rightButtonReleased, this, [this](const QPoint& p) { PopupMenu1->popup(p); });
    connect(DBGrid2, &DataGrid::rightButtonReleased, this, [this](const QPoint& p) { PopupMenu2->popup(p); });
    // Escape closes the window here and also in keyPressEvent.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

TformAylikOdemeler3::~TformAylikOdemeler3() = default;

bool TformAylikOdemeler3::hasCustomers() { return !dSetMusteriler->isEmpty(); }

void TformAylikOdemeler3::showBalance()
{
    // Without a current row (key below 0), the label shows a zero Money.
    lBorc->setText(dSetMusteriler->currentKey() >= 0 ? balanceText(dSetMusteriler->fieldByName(QStringLiteral("ToplamBorc")))
                                                     : Money().text());
}

void TformAylikOdemeler3::dSetMusterilerAfterScroll()
{
    // Nothing happens while the list is closed or being edited.
    if (!dSetMusteriler->isOpen() || dSetMusteriler->state() != Dataset::State::Browse) return;
    const bool any = dSetMusteriler->currentKey() >= 0;
    // The name box is not overwritten while the user types in it, and the blocker keeps setText
    // from rerunning the search in musteriAdiChange.
    if (any && !musteriAdi->hasFocus()) {
        const QSignalBlocker b(musteriAdi);
        musteriAdi->setText(dSetMusteriler->fieldByName(QStringLiteral("AdiSoyadi")).asString());
    }
    showBalance();
    // For customer 42 the filter is "[MusteriNo]=" followed by the quoted "42"; without a current
    // row, the placeholder "-1" is used.
    const QString f = QStringLiteral("[MusteriNo]=") +
                      quoted(any ? dSetMusteriler->fieldByName(QStringLiteral("MusteriNo")).asString() : QStringLiteral("-1"));
    Dataset* m = tableCariHareketleri;
    // An unchanged filter on an open dataset is not reloaded.
    if (m->filter() == f && m->filtered() && m->isOpen()) return;   // same customer
    // straight from one customer to the next: the whole ledger is never listed in between
    m->setFilter(f);
    m->setFiltered(true);
    m->open();
}

// "EXCEL": the customer exchange; an import brings the customer list up to date.
void TformAylikOdemeler3::BitBtn5Click()
{
    // Each click connects to the window it opens, so the import signal reopens the list with its
    // current command text.
    TFormExcelSec* w = openExcelChoiceWindow(m_session, this);
    connect(w, &TFormExcelSec::customersImported, this, [this] {
        Guard::run([this] {
            dSetMusteriler->close();
            dSetMusteriler->open();
        });
    });
}

void TformAylikOdemeler3::runCommand(const QString& sql)
{
    // The dataset is closed before its command text changes and reopened on the new query.
    dSetMusteriler->close();
    dSetMusteriler->setCommandText(sql);
    dSetMusteriler->open();
}

void TformAylikOdemeler3::musteriAdiChange()
{
    // The text is upper-cased in place, with the box blocked so that the new text does not run
    // this handler again.
    const QString up = TurkceBuyukHarf(musteriAdi->text());
    if (up != musteriAdi->text()) {
        const QSignalBlocker b(musteriAdi);
        musteriAdi->setText(up);
    }
    // The search runs only when the user is typing and the text is not blank. Typing "ALI" gives
    // LIKE with the quoted "%ALI%".
    if (musteriAdi->hasFocus() && !up.trimmed().isEmpty()) {
        runCommand(QStringLiteral("select * from Musteriler WHERE AdiSoyadi LIKE ") + quoted(QStringLiteral("%") + up + QStringLiteral("%")) +
                   QStringLiteral(" ORDER BY AdiSoyadi"));
        // The cursor goes to the end, where setText had moved it from.
        musteriAdi->setCursorPosition(musteriAdi->text().size());
    }
}

void TformAylikOdemeler3::Edit4Change()
{
    // Only typing in the phone box searches; text set by code does not.
    if (!Edit4->hasFocus()) return;
    runCommand(QStringLiteral("select * from Musteriler WHERE TelefonNumarasi LIKE ") + quoted(QStringLiteral("%") + Edit4->text() + QStringLiteral("%")) +
               QStringLiteral("ORDER BY TelefonNumarasi"));
}

void TformAylikOdemeler3::BitBtn10Click()
{
    // The filter is dropped before the full query runs again.
    dSetMusteriler->setFiltered(false);
    runCommand(kAllCustomers);
}

void TformAylikOdemeler3::Button2Click()
{
    // Returns the group box to add mode; the caption of Button1 decides between add and update.
    Edit2->clear();
    Memo1->clear();
    Edit5->clear();
    EditTCKimlik->clear();
    Edit3->setText(QStringLiteral("05"));
    Button1->setText(QStringLiteral("Kaydet"));
}

void TformAylikOdemeler3::C1Click()
{
    // Without a current customer the box is left as it is. Otherwise it is filled for editing, and
    // the "Güncelle" caption sends Button1Click down the update path.
    if (dSetMusteriler->currentKey() < 0) return;
    Dataset& d = *dSetMusteriler;
    Edit2->setText(d[QStringLiteral("AdiSoyadi")].asString());
    Edit3->setText(d[QStringLiteral("TelefonNumarasi")].asString());
    Memo1->setPlainText(d[QStringLiteral("FaturaAdresi")].asString());
    Edit5->setText(d[QStringLiteral("Aciklama")].asString());
    Label10->setText(d[QStringLiteral("MusteriNo")].asString());
    EditTCKimlik->setText(TcKimlik::of(m_session->baglanti, d[QStringLiteral("MusteriNo")].asInteger()));
    Button1->setText(QStringLiteral("Güncelle"));
}

void TformAylikOdemeler3::Button1Click()
{
    const QString tel = Edit3->text();
    // The phone is checked in three steps: empty or bare "05", then exactly 11 characters, then
    // the "05" prefix. "0532123456" (10 characters) fails the length check.
    if (tel == QLatin1String("05") || tel.isEmpty()) {
        Messages::warning(QStringLiteral("Müşteri Telefon Boş Olamaz."));
        return;
    }
    if (tel.size() != 11) {
        Messages::warning(QStringLiteral("Müşteri Telefon Numarası 11 haneli olmalı."));
        return;
    }
    if (!tel.startsWith(QLatin1String("05"))) {
        Messages::warning(QStringLiteral("Müşteri Telefon Numarası 05 ile başlamalı."));
        return;
    }
    // The T.C. Kimlik number is optional; only a non-empty value is validated, and a failure puts
    // focus back in its box.
    const QString tc = EditTCKimlik->text().trimmed();
    if (!tc.isEmpty()) {
        const QString problem = TcKimlik::problem(tc);
        if (!problem.isEmpty()) {
            Messages::warning(problem);
            EditTCKimlik->setFocus();
            return;
        }
    }
    const Ledger::Customer details{Edit2->text(), Edit3->text(), Memo1->toPlainText(), Edit5->text(), tc};
    // Any caption other than "Güncelle" adds a new customer.
    if (Button1->text() != QStringLiteral("Güncelle")) {
        const qint64 no = m_session->ledger->addCustomer(details);
        dSetMusteriler->refresh();
        // The list moves to the new customer by the key that addCustomer returns.
        dSetMusteriler->gotoKey(no);
        showBalance();
    } else {
        // the customer, his receipts and his cancelled receipts change together or not at all
        const qint64 key = dSetMusteriler->currentKey();
        try {
            m_session->ledger->updateCustomer(Label10->text().toLongLong(), details);
        } catch (const LedgerConflict& e) {
            dSetMusteriler->refresh();
            Messages::warning(e.text(), QString(), e.details());
            return;
        }
        dSetMusteriler->setFiltered(false);
        if (key >= 0) dSetMusteriler->gotoKey(key);
        // These receipt tables are refreshed so that open views show the changed customer.
        for (Dataset* d : {m_session->tableUretimHizmet, m_session->tableUretimHizmet_iptal}) d->refresh();
        showBalance();
        Messages::info(QStringLiteral("Müşteri Bilgileri başarılı bir şekilde güncellenmiştir."));
    }
    // Runs after both the add and the update path.
    m_session->tableMusteriler->refresh();
}

void TformAylikOdemeler3::BitBtn1Click()
{
    if (!hasCustomers()) {
        Messages::warning(kNoCustomers);
        return;
    }
    // A non-zero stored balance refuses the delete before asking.
    if (!dSetMusteriler->fieldByName(QStringLiteral("ToplamBorc")).asMoney().isZero()) {
        Messages::warning(QStringLiteral("Bu Müşterinin Aktif Tahsilat/Ödemesi Olduğundan Kayıtlardan Silmenize İzin Verilmedi."));
        return;
    }
    if (!Messages::question(QStringLiteral("Seçili Kaydı Silmek İstediğinizden Emin misiniz ?"), QStringLiteral("Cari Listesi"))) return;
    // the balance that decides is the one stored when the delete runs: another desk may have
    // posted to this customer since the list was read
    const int row = dSetMusteriler->recNo();
    try {
        m_session->ledger->deleteCustomer(dSetMusteriler->currentKey());
    } catch (const LedgerConflict& e) {
        dSetMusteriler->refresh();
        showBalance();
        Messages::warning(e.text(), QString(), e.details());
        return;
    }
    dSetMusteriler->refresh();
    if (dSetMusteriler->recordCount() > 0) dSetMusteriler->setRecNo(std::min(row, dSetMusteriler->recordCount()));
    m_session->tableMusteriler->refresh();
    musteriAdi->setFocus();
}

void TformAylikOdemeler3::setBlacklist(bool on)
{
    // Without a current customer only the reload runs; a conflict is shown, and the list is still
    // reloaded.
    if (dSetMusteriler->currentKey() >= 0) {
        const QString q = on ? QStringLiteral("Kara Listeye Almak İstediğinizden Emin misiniz ?")
                             : QStringLiteral("Kara Listeden Çıkarmak İstediğinizden Emin misiniz ?");
        if (!Messages::question(q, QStringLiteral("ZEMRA"))) return;
        try {
            m_session->ledger->setBlacklisted(dSetMusteriler->currentKey(), on);
        } catch (const LedgerConflict& e) {
            Messages::warning(e.text(), QString(), e.details());
        }
    }
    // The list is reopened so that the grey-row flag is redrawn.
    dSetMusteriler->close();
    dSetMusteriler->open();
    m_session->tableMusteriler->refresh();
}

void TformAylikOdemeler3::K1Click() { setBlacklist(true); }
void TformAylikOdemeler3::K2Click() { setBlacklist(false); }

void TformAylikOdemeler3::BitBtn2Click()
{
    if (!hasCustomers()) {
        Messages::warning(kNoCustomers);
        return;
    }
    // While the flag is set, no second collection window opens.
    if (tahsilatAcik) return;
    auto* w = openToolWindow(FormTahsilat3, m_session, this, nullptr);
    w->gizliaylikodeme->setChecked(true);
}

void TformAylikOdemeler3::BitBtn3Click()
{
    if (!hasCustomers()) {
        Messages::warning(kNoCustomers);
        return;
    }
    if (odemeAcik) return;
    openToolWindow(FormOdeme3, m_session, this, static_cast<QWidget*>(this));
}

void TformAylikOdemeler3::openStatement()
{
    // Without a current customer, no statement window opens.
    if (dSetMusteriler->currentKey() < 0) return;   // nothing to show a statement of
    dSetMusteriler->setFiltered(false);
    TFormCariHesapEkstresi3* w = FormCariHesapEkstresi3;
    // The existing statement window is reused when the flag is set and the pointer is still alive;
    // otherwise a new one opens.
    if (!ekstreAcik || !w) w = openToolWindow(FormCariHesapEkstresi3, m_session, this);
    else w->show();
    w->setCustomer(dSetMusteriler->fieldByName(QStringLiteral("MusteriNo")).asString());
}

void TformAylikOdemeler3::BitBtn6Click()
{
    if (!hasCustomers()) {
        Messages::warning(kNoCustomers);
        return;
    }
    openStatement();
}

void TformAylikOdemeler3::DBGrid1DblClick() { openStatement(); }

void TformAylikOdemeler3::BitBtn7Click()
{
    if (!hasCustomers()) {
        Messages::warning(kNoCustomers);
        return;
    }
    // The customer number is read before the shared tables are narrowed.
    const QString no = dSetMusteriler->fieldByName(QStringLiteral("MusteriNo")).asString();
    m_session->tableFinans->refresh();
    // the report reads both views while the preview is open; afterwards they list everything again
    ViewScope customers(m_session->tableMusteriler, QStringLiteral("[MusteriNo]=") + quoted(no));
    ViewScope finans(m_session->tableFinans, QStringLiteral("[MusteriNo]=") + quoted(no));
    // The early return also ends both scopes. The name comes from the customer table, which is
    // already narrowed to this customer.
    if (m_session->tableFinans->isEmpty()) {
        const QString name = m_session->tableMusteriler->fieldByName(QStringLiteral("AdiSoyadi")).asString();
        Messages::info(QStringLiteral("Ödeme/Tahsilat ") + name + QStringLiteral(" için veri bulunmamaktadır. "));
        return;
    }
    showListReport(m_session->frxCariFinans);
}

void TformAylikOdemeler3::F1Click()
{
    Dataset& m = *tableCariHareketleri;
    if (m.currentKey() < 0) return;
    // Only a movement of that type has a receipt that can be reprinted.
    if (m[QStringLiteral("HareketTipi")].asString() != QLatin1String("FINDIK ALIMI")) {
        Messages::warning(QStringLiteral("Sadece FINDIK ALIMI hareketlerinin fişi tekrar yazdırılabilir."));
        return;
    }
    // A local dataset for this call only, filtered to the receipt whose HizmetNo equals the
    // movement's SatisNo for the same customer.
    Dataset receipts(m_session->baglanti, QStringLiteral("uretim_hizmet"));
    receipts.setFilter(QStringLiteral("([HizmetNo]=") + quoted(m[QStringLiteral("SatisNo")].asString()) + QStringLiteral(") and ([MusteriNo]=") +
                       quoted(m[QStringLiteral("MusteriNo")].asString()) + QStringLiteral(")"));
    receipts.setFiltered(true);
    receipts.open();
    if (receipts.currentKey() < 0) {
        Messages::warning(QStringLiteral("Bu hareketin fişi bulunamadı."));
        return;
    }
    reprintStoredReceipt(m_session->frxUretimHizmetFormu, m_session->dsTABLO3, &receipts);
}

void TformAylikOdemeler3::Button8Click() { launchKeyboard(); }

void TformAylikOdemeler3::kapatClick() { close(); }

void TformAylikOdemeler3::keyPressEvent(QKeyEvent* e)
{
    // Escape closes the window; every other key goes to the base class.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    ToolWindow::keyPressEvent(e);
}

// On close, the shared customer table is unfiltered and refreshed, and the tableUreticiler filter
// is dropped.
void TformAylikOdemeler3::FormClose()
{
    Guard::run([this] {
        Dataset* m = m_session->tableMusteriler;
        m->setFiltered(false);
        m->refresh();
        m_session->tableUreticiler->setFiltered(false);
    });
}

TformAylikOdemeler3* openFinanceWindow(Session* session, QWidget* opener)
{
    return openToolWindow(formAylikOdemeler3, session, opener);
}

// Runs when the window is activated. Nothing reloads unless the connection reports changes since
// m_seenChanges; refreshKeepingRow stays on the current customer.
void TformAylikOdemeler3::activated()
{
    // another desk stored or removed customers or movements: the lists show them, on the same customer
    if (!m_session->baglanti->changedElsewhereSince(m_seenChanges)) return;
    dSetMusteriler->refreshKeepingRow();
    tableCariHareketleri->refresh();
    showBalance();
}
