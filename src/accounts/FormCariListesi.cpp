/*
 * Shows the customer table in a grid that the operator narrows by name or telephone, then hands
 * the picked customer to the intake panel. The constructor opens dsetMusteriler sorted by name,
 * buildUi lays out the two search boxes, the grid and four coloured label-buttons, and wireUi
 * connects their signals through guarded. Every search replaces the command of that one dataset
 * through runCommand, so the grid always shows the last query run. Key presses in the boxes and
 * the grid reach eventFilter, which drives the name search, Enter-to-pick and Escape-to-close.
 * pick refuses rows whose BabaAdi is "1" and closes the window after handing a customer over.
 */
#include "accounts/FormCariListesi.h"
#include "data/Session.h"
#include "intake/IntakePanel.h"
#include "platform/Guard.h"
#include "platform/Regional.h"
#include "platform/DataGrid.h"
#include "platform/Keyboard.h"
#include "platform/Messages.h"
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

// Filled by openToolWindow in openCustomerList; as a QPointer it becomes null once the window is
// deleted.
QPointer<TFormCARI_LISTESI> FormCARI_LISTESI;
// Zero or less means buildUi measures the primary screen instead.
int TFormCARI_LISTESI::screenWidthOverride = 0;

void ClickLabel::mouseReleaseEvent(QMouseEvent* e)
{
    QLabel::mouseReleaseEvent(e);
    // Emits only when the release lands inside the label, so pressing and then dragging off the
    // label cancels the click.
    if (rect().contains(e->position().toPoint())) emit clicked();
}

namespace {
// Used by the clear button and by an emptied name search. It lists the newest customer number
// first, unlike the name order the window opens with.
const QString kNewestFirst = QStringLiteral("select * from Musteriler ORDER BY MusteriNo DESC");

// Builds a rounded coloured frame around one centred clickable label. The frame comes back through
// panel so the caller can lay it out and size it, and the label is returned for connecting
// clicked. The #name selector keeps the background on the frame and off its child label.
ClickLabel* commandLabel(QFrame*& panel, const QString& panelName, const QString& name, const QString& text,
                         const QString& colour, QWidget* parent)
{
    panel = new QFrame(parent);
    panel->setObjectName(panelName);
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 8px; }").arg(panelName, colour));
    panel->setMinimumHeight(56);
    auto* l = new ClickLabel(text, panel);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    l->setCursor(Qt::PointingHandCursor);
    l->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 16px; background: transparent;"));
    auto* lay = new QVBoxLayout(panel);
    lay->setContentsMargins(8, 4, 8, 4);
    lay->addWidget(l);
    return l;
}
}

TFormCARI_LISTESI::TFormCARI_LISTESI(Session* session, IntakePanel* intake, QWidget* opener)
    : ToolWindow(opener, true), m_intake(intake)
{
    setObjectName(QStringLiteral("FormCARI_LISTESI"));
    setWindowTitle(QStringLiteral("Cari Listesi"));
    // background and text come from the theme, so every theme keeps the labels readable
    setStyleSheet(QStringLiteral("TFormCARI_LISTESI { border: 2px solid #51a8ff; }"));

    Database* db = session->baglanti;
    // The window opens in name order; later searches replace this command through runCommand.
    dsetMusteriler = Dataset::query(db, QStringLiteral("select * from Musteriler ORDER BY AdiSoyadi ASC"), this);
    dsetMusteriler->setObjectName(QStringLiteral("dsetMusteriler"));
    dsetMusteriler->open();

    buildUi();
    wireUi();
}

void TFormCARI_LISTESI::buildUi()
{
    sLabelFX1 = new QLabel(QStringLiteral("CARİ\nLİSTESİ"), this);
    sLabelFX1->setObjectName(QStringLiteral("sLabelFX1"));
    sLabelFX1->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
    Label2 = new QLabel(QStringLiteral("Cari Adı"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label8 = new QLabel(QStringLiteral("Telefon"), this);
    Label8->setObjectName(QStringLiteral("Label8"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    // Both boxes share size and font, and both report to this window's eventFilter, where their
    // key handling happens.
    for (QLineEdit* e : {Edit1, Edit2}) {
        e->setMinimumHeight(40);
        e->setStyleSheet(QStringLiteral("font-size: 18px;"));
        e->installEventFilter(this);
    }
    for (QLabel* l : {Label2, Label8}) l->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold;"));

    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    GridColumn no{QStringLiteral("MusteriNo"), QStringLiteral("CARİ NO"), 8.05};
    no.alignment = Qt::AlignCenter;
    no.titleAlignment = Qt::AlignCenter;
    GridColumn ad{QStringLiteral("AdiSoyadi"), QStringLiteral("ADI SOYADI"), 42.58};
    GridColumn tel{QStringLiteral("TelefonNumarasi"), QStringLiteral("TELEFON"), 30.92};
    GridColumn borc{QStringLiteral("ToplamBorc"), QStringLiteral("BORÇ/BAKİYE"), 15.28};
    borc.format = GridColumn::Format::Money;
    borc.alignment = Qt::AlignRight | Qt::AlignVCenter;
    DBGrid1->setSource(dsetMusteriler, {no, ad, tel, borc});
    // Rows whose BabaAdi is "1" are drawn grey, the same mark that pick refuses.
    DBGrid1->setGreyRowHook([this](int row) {
        return dsetMusteriler->valueAt(row, QStringLiteral("BabaAdi")).toString() == QLatin1String("1");
    });
    // The title font scales with screen width. A 1920-pixel screen gives qRound(15.36) = 15
    // points; with no primary screen, 1280 gives 10.
    int w = screenWidthOverride;
    if (w <= 0) w = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().width() : 1280;
    DBGrid1->setTitleFontPointSize(qRound(w * 8 / 1000.0));
    // Lets eventFilter catch Enter on the grid and pick the current row.
    DBGrid1->installEventFilter(this);

    Label3 = commandLabel(sPanel3, QStringLiteral("sPanel3"), QStringLiteral("Label3"), QStringLiteral("KLAVYE"), QStringLiteral("#5b6b7c"), this);
    Label15 = commandLabel(sPanel6, QStringLiteral("sPanel6"), QStringLiteral("Label15"), QStringLiteral("TEMİZLE"), QStringLiteral("#e08a1e"), this);
    Label10 = commandLabel(sPanel2, QStringLiteral("sPanel2"), QStringLiteral("Label10"), QStringLiteral("SEÇ"), QStringLiteral("#2e9d4f"), this);
    Label1 = commandLabel(sBitBtn4, QStringLiteral("sBitBtn4"), QStringLiteral("Label1"), QStringLiteral("KAPAT"), QStringLiteral("#d32f2f"), this);
    Label7 = new QLabel(QStringLiteral("Not: Seçmek için çift tıklayın."), this);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setStyleSheet(QStringLiteral("font-style: italic;"));

    auto* top = new QHBoxLayout;
    top->addWidget(sLabelFX1);
    auto* searches = new QGridLayout;
    searches->addWidget(Label2, 0, 0);
    searches->addWidget(Edit1, 1, 0);
    searches->addWidget(Label8, 0, 1);
    searches->addWidget(Edit2, 1, 1);
    searches->setColumnStretch(0, 3);
    searches->setColumnStretch(1, 2);
    top->addLayout(searches, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(sPanel3);
    buttons->addWidget(sPanel6);
    buttons->addWidget(Label7, 1);
    buttons->addWidget(sPanel2);
    buttons->addWidget(sBitBtn4);
    for (QFrame* f : {sPanel3, sPanel6, sPanel2, sBitBtn4}) f->setMinimumWidth(130);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(14, 12, 14, 12);
    lay->addLayout(top);
    lay->addWidget(DBGrid1, 1);
    lay->addLayout(buttons);

    // The window is at most 980 by 640 and stays 40 and 60 pixels inside the available area. For
    // example, a 1024 by 600 area gives 980 by 540.
    QScreen* s = QGuiApplication::primaryScreen();
    const QSize avail = s ? s->availableGeometry().size() : QSize(1280, 1024);
    resize(std::min(980, avail.width() - 40), std::min(640, avail.height() - 60));
    centre();
}

void TFormCARI_LISTESI::wireUi()
{
    connect(DBGrid1, &DataGrid::rowDoubleClicked, this, guarded(this, &TFormCARI_LISTESI::DBGrid1DblClick));
    connect(Label3, &ClickLabel::clicked, this, guarded(this, &TFormCARI_LISTESI::Label3Click));
    connect(Label15, &ClickLabel::clicked, this, guarded(this, &TFormCARI_LISTESI::Label15Click));
    connect(Label10, &ClickLabel::clicked, this, guarded(this, &TFormCARI_LISTESI::Label10Click));
    connect(Label1, &ClickLabel::clicked, this, guarded(this, &TFormCARI_LISTESI::Label1Click));
    // Edit1's textChanged only upper-cases the text; the name search runs from Edit1KeyDown inside
    // eventFilter.
    connect(Edit1, &QLineEdit::textChanged, this, guarded(this, &TFormCARI_LISTESI::Edit1Change));
    connect(Edit2, &QLineEdit::textChanged, this, guarded(this, &TFormCARI_LISTESI::Edit2Change));
}

TFormCARI_LISTESI::~TFormCARI_LISTESI() = default;

void TFormCARI_LISTESI::showEvent(QShowEvent* e)
{
    ToolWindow::showEvent(e);
    // The name box takes the focus on every show, so typing starts a name search at once.
    Edit1->setFocus();
}

// Closes the dataset, swaps its command and reopens it, so the grid lists the rows of the new SQL.
void TFormCARI_LISTESI::runCommand(const QString& sql)
{
    dsetMusteriler->close();
    dsetMusteriler->setCommandText(sql);
    dsetMusteriler->open();
}

// Empty text restores the newest-first list and turns off any filter. Otherwise likePrefix is
// followed by the quoted text wrapped in % wildcards, so "ALİ" matches any name containing ALİ, in
// name order.
void TFormCARI_LISTESI::searchByName(const QString& text, const QString& likePrefix)
{
    if (text.isEmpty()) {
        runCommand(kNewestFirst);
        dsetMusteriler->setFiltered(false);
    } else {
        runCommand(likePrefix + quoted(QStringLiteral("%") + text + QStringLiteral("%")) + QStringLiteral(" ORDER BY AdiSoyadi"));
    }
}

void TFormCARI_LISTESI::Edit1Change()
{
    // TurkceBuyukHarf upper-cases by Turkish rules, so the name search compares against upper-case
    // text.
    const QString up = TurkceBuyukHarf(Edit1->text());
    if (up != Edit1->text()) Edit1->setText(up);   // re-enters once with text that no longer changes
    // Keeps the caret after the last character whether or not the text was rewritten.
    Edit1->setCursorPosition(Edit1->text().size());
}

void TFormCARI_LISTESI::Edit1KeyDown(int key)
{
    // the box holds the text as it was before this key's character
    if (Edit1->hasFocus())
        searchByName(Edit1->text(), QStringLiteral("select * from Musteriler WHERE AdiSoyadi LIKE "));
    // Enter searches again on the same text. Down hands the focus to the grid so the arrow keys
    // walk the results.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        searchByName(Edit1->text(), QStringLiteral("select * from Musteriler WHERE AdiSoyadi LIKE  "));
    if (key == Qt::Key_Down) DBGrid1->setFocus();
}

void TFormCARI_LISTESI::Edit2Change()
{
    // The telephone search ignores surrounding spaces. An empty box goes back to newest first but,
    // unlike searchByName, leaves the dataset's filter setting as it is.
    const QString t = Edit2->text().trimmed();
    if (!t.isEmpty())
        runCommand(QStringLiteral("SELECT * FROM Musteriler WHERE TelefonNumarasi LIKE ") + quoted(QStringLiteral("%") + t + QStringLiteral("%")) +
                   QStringLiteral(" ORDER BY AdiSoyadi"));
    else
        runCommand(QStringLiteral("SELECT * FROM Musteriler ORDER BY MusteriNo DESC"));
}

void TFormCARI_LISTESI::Edit2KeyDown(int key)
{
    if (key == Qt::Key_Down) DBGrid1->setFocus();
    // Enter reruns the query that textChanged already ran for the current text.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) Edit2Change();
}

// Clearing the boxes fires their textChanged handlers after the reset, so Edit2Change runs the
// newest-first query once more and Edit1Change finds nothing to change.
void TFormCARI_LISTESI::Label15Click()
{
    runCommand(kNewestFirst);
    dsetMusteriler->setFiltered(false);
    Edit1->clear();
    Edit2->clear();
}

void TFormCARI_LISTESI::Label3Click() { launchKeyboard(); }

void TFormCARI_LISTESI::Label1Click() { close(); }

void TFormCARI_LISTESI::Label10Click() { pick(); }

void TFormCARI_LISTESI::DBGrid1DblClick() { pick(); }

void TFormCARI_LISTESI::pick()
{
    Dataset& d = *dsetMusteriler;
    // Nothing is picked while currentKey is negative.
    if (d.currentKey() < 0) return;
    // A blacklisted (grey) row stops here with a warning, and the window stays open.
    if (d[QStringLiteral("BabaAdi")].asString() == QLatin1String("1")) {
        Messages::warning(QStringLiteral("Cari/Müşteri Kara Listede Olduğundan İşlem Yapılmasına İzin Verilemiyor."));
        return;
    }
    // Writes name, telephone, number, note and the BabaAdi flag into the intake. The window closes
    // even when the intake panel no longer exists.
    if (m_intake)
        m_intake->MusteriSec(d[QStringLiteral("AdiSoyadi")].asString(), d[QStringLiteral("TelefonNumarasi")].asString(),
                             d[QStringLiteral("MusteriNo")].asString(), d[QStringLiteral("Aciklama")].asString(),
                             d[QStringLiteral("BabaAdi")].asString(), false);
    close();
}

void TFormCARI_LISTESI::FormClose()
{
    // the opener is enabled by the tool window; the quantity box takes the focus
    if (QWidget* o = opener()) {
        o->setEnabled(true);
        o->raise();
        o->activateWindow();
    }
    // Checked on every close, since the quantity box may be disabled or hidden at that moment.
    if (m_intake && m_intake->Edit6->isEnabled() && m_intake->Edit6->isVisible()) m_intake->Edit6->setFocus();
}

// Handles key presses from both boxes and the grid; an eaten event never reaches the widget.
bool TFormCARI_LISTESI::eventFilter(QObject* watched, QEvent* event)
{
    bool eaten = false;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        Guard::run([&] {
            if (watched == Edit1) Edit1KeyDown(key);
            else if (watched == Edit2) Edit2KeyDown(key);
            else if (watched == DBGrid1 && (key == Qt::Key_Return || key == Qt::Key_Enter)) { pick(); eaten = true; }
            // Escape closes the window from any watched widget, unless an earlier branch has
            // already used the key.
            if (!eaten && key == Qt::Key_Escape) { close(); eaten = true; }
        });
    }
    // Keys that are not eaten, including those handled by the box handlers, continue to the base
    // filter, so the typed character still reaches its box.
    return eaten || ToolWindow::eventFilter(watched, event);
}

// Going through openToolWindow keeps FormCARI_LISTESI pointing at the window it opens.
TFormCARI_LISTESI* openCustomerList(Session* session, IntakePanel* intake, QWidget* opener)
{
    return openToolWindow(FormCARI_LISTESI, session, intake, opener);
}
