#include "security/FormGuvenlik.h"
#include "platform/WidgetStyle.h"
#include "security/FormIsYeriAyari.h"
#include "security/FormSunucuBaglantisi.h"
#include "security/FormSifreDegisimi.h"
#include "accounts/FormAylikOdemeler3.h"
#include "accounts/FormCariListesi.h"
#include "intake/FormTasarimDizayn.h"
#include "intake/FormGunlukFiyat.h"
#include "intake/MustahsilDokumu.h"
#include "intake/PriceBreakdown.h"
#include "intake/FormUretimiptal.h"
#include "intake/FormUrunHazir.h"
#include "expenses/FormMasraflarGiderler.h"
#include "intake/ReceiptPrinting.h"
#include "app/MdiForm.h"
#include "app/Application.h"
#include "app/Backup.h"
#include "data/Session.h"
#include "intake/IntakePanel.h"
#include "intake/FormKantarAyarlari.h"
#include "intake/ScaleInput.h"
#include "platform/Guard.h"
#include "platform/DataGrid.h"
#include "platform/Screen.h"
#include "platform/Regional.h"
#include "data/Settings.h"
#include "platform/Clock.h"
#include "platform/Keyboard.h"
#include "platform/Messages.h"
#include "platform/Themes.h"
#include "platform/ToolWindow.h"
#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsBlurEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QScroller>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QVBoxLayout>
#include <cmath>

QPointer<TMdiForm> MdiForm;
int& TMdiForm::screenWidthOverride = Screen::widthOverride;

namespace {

// Design size of the window's client area, before screen scaling.
constexpr int kDesignWidth = 559;
constexpr int kDesignHeight = 482;
// What the window frame takes around the client area (title bar and borders).
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 34;

int screenWidth() { return Screen::width(); }

using WidgetStyle::captionLabel;
using WidgetStyle::setPixelFont;


enum class Glyph { Customer, Expense, Reports, Settings, Exit, Cancelled };

// Line icons of the command bar, drawn in the bar's text colour.
QIcon commandIcon(Glyph glyph, const QColor& colour)
{
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::Customer: {
        p.drawEllipse(QPointF(32, 20), 10, 10);
        QPainterPath body;
        body.moveTo(12, 56);
        body.cubicTo(12, 36, 52, 36, 52, 56);
        p.drawPath(body);
        break;
    }
    case Glyph::Expense: {
        p.drawRoundedRect(QRectF(8, 18, 48, 34), 6, 6);
        p.drawLine(QPointF(14, 18), QPointF(40, 8));
        p.drawRoundedRect(QRectF(38, 29, 18, 12), 4, 4);
        p.setBrush(colour);
        p.drawEllipse(QPointF(46, 35), 1.5, 1.5);
        break;
    }
    case Glyph::Reports: {
        p.drawLine(QPointF(8, 56), QPointF(56, 56));
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(13, 36, 9, 16), 2, 2);
        p.drawRoundedRect(QRectF(27, 24, 9, 28), 2, 2);
        p.drawRoundedRect(QRectF(41, 10, 9, 42), 2, 2);
        break;
    }
    case Glyph::Settings: {
        QPen tooth(colour, 8, Qt::SolidLine, Qt::FlatCap);
        p.setPen(tooth);
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(32 + 16 * std::cos(a), 32 + 16 * std::sin(a)),
                       QPointF(32 + 25 * std::cos(a), 32 + 25 * std::sin(a)));
        }
        p.setPen(pen);
        p.drawEllipse(QPointF(32, 32), 15, 15);
        p.drawEllipse(QPointF(32, 32), 5, 5);
        break;
    }
    case Glyph::Exit: {
        QPainterPath door;
        door.moveTo(34, 14);
        door.lineTo(34, 8);
        door.lineTo(10, 8);
        door.lineTo(10, 56);
        door.lineTo(34, 56);
        door.lineTo(34, 50);
        p.drawPath(door);
        p.drawLine(QPointF(24, 32), QPointF(56, 32));
        p.drawLine(QPointF(46, 22), QPointF(56, 32));
        p.drawLine(QPointF(46, 42), QPointF(56, 32));
        break;
    }
    case Glyph::Cancelled: {
        QPainterPath sheet;
        sheet.moveTo(14, 6);
        sheet.lineTo(40, 6);
        sheet.lineTo(50, 16);
        sheet.lineTo(50, 58);
        sheet.lineTo(14, 58);
        sheet.closeSubpath();
        p.drawPath(sheet);
        p.drawLine(QPointF(23, 26), QPointF(41, 44));
        p.drawLine(QPointF(41, 26), QPointF(23, 44));
        break;
    }
    }
    return QIcon(pm);
}

QToolButton* commandButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(74, 58);
    b->setIconSize(QSize(22, 22));
    setPixelFont(b, 11, true);
    return b;
}

// The keypad lock keeps the window disabled until a password matches.
void startKeypadLock(TMdiForm* form)
{
    showKeypadLock(form->session, form);
    // once the lock lets the operator in, typing starts at the customer's name
    if (FormGUVENLIK)
        QObject::connect(FormGUVENLIK.data(), &QObject::destroyed, form, [form] {
            if (form->isEnabled() && form->intake->comboMusteriAdi->isEnabled()) {
                form->activateWindow();
                form->intake->comboMusteriAdi->setFocus(Qt::OtherFocusReason);
            }
        });
}

// Multiplies every size, font and spacing of the window by `factor` (fonts are pixel-sized).
void scaleTree(QWidget* root, double factor)
{
    auto sc = [factor](int v) { return qRound(v * factor); };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (w->testAttribute(Qt::WA_SetFont) && w->font().pixelSize() > 0) {
            QFont f = w->font();
            f.setPixelSize(qMax(1, sc(f.pixelSize())));
            w->setFont(f);
        }
        const QSize mn = w->minimumSize();
        const QSize mx = w->maximumSize();
        w->setMinimumSize(sc(mn.width()), sc(mn.height()));
        w->setMaximumSize(mx.width() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : sc(mx.width()),
                          mx.height() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : sc(mx.height()));
        if (auto* tb = qobject_cast<QToolButton*>(w))
            tb->setIconSize(QSize(sc(tb->iconSize().width()), sc(tb->iconSize().height())));
    }
    for (QLayout* l : root->findChildren<QLayout*>()) {
        const QMargins m = l->contentsMargins();
        l->setContentsMargins(sc(m.left()), sc(m.top()), sc(m.right()), sc(m.bottom()));
        if (l->spacing() > 0)
            l->setSpacing(sc(l->spacing()));
        if (auto* g = qobject_cast<QGridLayout*>(l)) {
            if (g->horizontalSpacing() > 0)
                g->setHorizontalSpacing(sc(g->horizontalSpacing()));
            if (g->verticalSpacing() > 0)
                g->setVerticalSpacing(sc(g->verticalSpacing()));
        }
    }
}

// Draws every size, font and spacing of the window at `ratio` times what it was at the screen's
// scale. Each value is worked out from the one it had at that scale, never from the last step's
// rounded result: steps down and back up leave no pixels behind (a box one pixel taller than
// the bar that holds it). A value that code set in between counts as its new value at the ratio
// it was set at.
void drawTreeAt(QWidget* root, double oldRatio, double ratio)
{
    const auto scaled = [oldRatio, ratio](QObject* o, const char* key, int now) {
        const QByteArray baseKey = QByteArray("drawnBase_") + key, setKey = QByteArray("drawnSet_") + key;
        const QVariant set = o->property(setKey.constData());
        const double base = set.isValid() && set.toInt() == now ? o->property(baseKey.constData()).toDouble() : now / oldRatio;
        const int v = qMax(now > 0 ? 1 : 0, qRound(base * ratio));
        o->setProperty(baseKey.constData(), base);
        o->setProperty(setKey.constData(), v);
        return v;
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (w->testAttribute(Qt::WA_SetFont) && w->font().pixelSize() > 0) {
            QFont f = w->font();
            f.setPixelSize(scaled(w, "font", f.pixelSize()));
            w->setFont(f);
        }
        const QSize mn = w->minimumSize();
        const QSize mx = w->maximumSize();
        w->setMinimumSize(scaled(w, "minW", mn.width()), scaled(w, "minH", mn.height()));
        w->setMaximumSize(mx.width() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : scaled(w, "maxW", mx.width()),
                          mx.height() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : scaled(w, "maxH", mx.height()));
        if (auto* tb = qobject_cast<QToolButton*>(w))
            tb->setIconSize(QSize(scaled(tb, "iconW", tb->iconSize().width()), scaled(tb, "iconH", tb->iconSize().height())));
    }
    for (QLayout* l : root->findChildren<QLayout*>()) {
        const QMargins m = l->contentsMargins();
        l->setContentsMargins(scaled(l, "left", m.left()), scaled(l, "top", m.top()), scaled(l, "right", m.right()),
                              scaled(l, "bottom", m.bottom()));
        if (auto* g = qobject_cast<QGridLayout*>(l)) {
            if (g->horizontalSpacing() > 0)
                g->setHorizontalSpacing(scaled(g, "hspacing", g->horizontalSpacing()));
            if (g->verticalSpacing() > 0)
                g->setVerticalSpacing(scaled(g, "vspacing", g->verticalSpacing()));
        } else if (l->spacing() > 0) {
            l->setSpacing(scaled(l, "spacing", l->spacing()));
        }
    }
}

// The command bar's icons follow the look: white on a theme's coloured bar, dark on the plain one.
void updateCommandIcons(TMdiForm* f)
{
    const QColor c = Themes::current() == Themes::plainName() ? QColor(50, 50, 50) : QColor(Qt::white);
    const std::pair<const char*, Glyph> icons[] = {
        {"sSpeedButton4", Glyph::Customer}, {"sSpeedButton59", Glyph::Expense},
        {"sSpeedButton2", Glyph::Reports},  {"sSpeedButton9", Glyph::Settings},
        {"sSpeedButton8", Glyph::Exit},     {"sSpeedButton5", Glyph::Cancelled},
    };
    for (const auto& [name, glyph] : icons)
        if (auto* button = f->findChild<QToolButton*>(QLatin1String(name))) button->setIcon(commandIcon(glyph, c));
}

void showDisabledLook(TMdiForm* f, bool disabled);

// The theme selector: its items are the themes' stored names (what the setting holds and the
// selector's text reads), drawn as the operator knows them, without the "(internal)" mark.
class ThemeItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = Themes::shownName(option->text);
    }
};

class ThemeSelector : public QComboBox {
public:
    explicit ThemeSelector(QWidget* parent) : QComboBox(parent) { setItemDelegate(new ThemeItemDelegate(this)); }
protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        opt.currentText = Themes::shownName(opt.currentText);
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        p.drawControl(QStyle::CE_ComboBoxLabel, opt);
    }
};

} // namespace

double TMdiForm::scaleDivisor(int w)
{
    if (w >= 1028 && w <= 1976)
        return 1147;
    if (w == 1024)
        return 977;
    if (w > 1976)
        return 2247;
    return 0;
}

TMdiForm::TMdiForm(std::unique_ptr<Database> db, QWidget* parent)
    : QMainWindow(parent)
{
    MdiForm = this;
    setObjectName(QStringLiteral("MdiForm"));

    // the connection's shared views are open before anything else runs
    session = new Session(std::move(db));
    session->openAll();
    createMainReports(session);

    // the theme's style sheet is in place before the widgets are made: each is styled once as
    // it is first shown, instead of every widget being styled again when the theme comes
    m_startTheme = startTheme();
    Themes::apply(m_startTheme);

    buildUi();
    FormCreate();
}

TMdiForm::~TMdiForm()
{
    // Tool windows have no Qt parent and work on this connection: they go first, then the
    // views, and the connection last.
    ToolWindow::closeAll();
    delete session;
    session = nullptr;
    if (MdiForm == this)
        MdiForm = nullptr;
}

void TMdiForm::buildUi()
{
    setWindowTitle(Application::title());
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("merkezPanel"));
    setCentralWidget(central);
    auto* root = new QVBoxLayout(central);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // --- top bar: customer warning strip, theme selector
    sPanel2 = new QFrame(central);
    sPanel2->setObjectName(QStringLiteral("sPanel2"));
    sPanel2->setFixedHeight(36);
    auto* top = new QHBoxLayout(sPanel2);
    top->setContentsMargins(6, 3, 6, 3);   // a pixel to spare: sizes rounded at another scale still fit
    top->setSpacing(8);
    intake = new IntakePanel(session, central);
    intake->uyariAlani->setParent(sPanel2);
    top->addWidget(intake->uyariAlani, 1);

    sPanel3 = new QFrame(sPanel2);
    sPanel3->setObjectName(QStringLiteral("sPanel3"));
    auto* themeRow = new QHBoxLayout(sPanel3);
    themeRow->setContentsMargins(0, 0, 0, 0);
    themeRow->setSpacing(6);
    themeRow->addWidget(captionLabel(QStringLiteral("TEMA :"), sPanel3, 11));
    sSkinSelector1 = new ThemeSelector(sPanel3);
    sSkinSelector1->setObjectName(QStringLiteral("sSkinSelector1"));
    sSkinSelector1->addItem(Themes::plainCaption());
    sSkinSelector1->addItems(Themes::names());
    sSkinSelector1->setFixedSize(168, 28);
    sSkinSelector1->setFocusPolicy(Qt::NoFocus);
    setPixelFont(sSkinSelector1, 11);
    themeRow->addWidget(sSkinSelector1);
    top->addWidget(sPanel3, 0, Qt::AlignRight);
    root->addWidget(sPanel2);

    // --- command bar: a horizontally scrollable strip of flat buttons
    sPanel4 = new QFrame(central);
    sPanel4->setObjectName(QStringLiteral("sPanel4"));
    sPanel4->setFixedHeight(66);
    auto* bar = new QHBoxLayout(sPanel4);
    bar->setContentsMargins(2, 3, 2, 3);
    bar->setSpacing(0);
    auto* scrollLeft = new QToolButton(sPanel4);
    scrollLeft->setObjectName(QStringLiteral("sPageScroller2Geri"));
    scrollLeft->setArrowType(Qt::LeftArrow);
    scrollLeft->setAutoRaise(true);
    scrollLeft->setFixedWidth(21);
    scrollLeft->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* scrollRight = new QToolButton(sPanel4);
    scrollRight->setObjectName(QStringLiteral("sPageScroller2Ileri"));
    scrollRight->setArrowType(Qt::RightArrow);
    scrollRight->setAutoRaise(true);
    scrollRight->setFixedWidth(21);
    scrollRight->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    sPageScroller2 = new QScrollArea(sPanel4);
    sPageScroller2->setObjectName(QStringLiteral("sPageScroller2"));
    sPageScroller2->setFrameShape(QFrame::NoFrame);
    // a tap on a command leaves the caret where the operator was typing (a scroll area would take
    // it for itself); the arrows beside the bar scroll it
    sPageScroller2->setFocusPolicy(Qt::NoFocus);
    sPageScroller2->setWidgetResizable(true);
    sPageScroller2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sPageScroller2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(sPageScroller2->viewport(), QScroller::TouchGesture);
    sPanel5 = new QWidget;
    sPanel5->setObjectName(QStringLiteral("sPanel5"));
    auto* cmds = new QHBoxLayout(sPanel5);
    cmds->setContentsMargins(4, 0, 4, 0);
    cmds->setSpacing(4);
    sSpeedButton4 = commandButton("sSpeedButton4", QStringLiteral("Cari\nMüşteri"), sPanel5);
    sSpeedButton59 = commandButton("sSpeedButton59", QStringLiteral("Masraf\nGider"), sPanel5);
    sSpeedButton2 = commandButton("sSpeedButton2", QStringLiteral("Raporlar"), sPanel5);
    sSpeedButton9 = commandButton("sSpeedButton9", QStringLiteral("Ayarlar"), sPanel5);
    sSpeedButton8 = commandButton("sSpeedButton8", QStringLiteral("Çıkış"), sPanel5);
    sSpeedButton5 = commandButton("sSpeedButton5", QStringLiteral("İptal Edilen Fişler"), sPanel5);
    sSpeedButton5->setFixedWidth(130);
    for (QToolButton* b : {sSpeedButton4, sSpeedButton59, sSpeedButton2, sSpeedButton9, sSpeedButton8, sSpeedButton5})
        cmds->addWidget(b);
    cmds->addStretch(1);

    MenuRAPORLAR = new QMenu(this);
    MenuRAPORLAR->setObjectName(QStringLiteral("MenuRAPORLAR"));
    MenuItem6 = MenuRAPORLAR->addAction(QStringLiteral("Müşteriler Raporu"));
    MenuItem6->setObjectName(QStringLiteral("MenuItem6"));
    MenuMustahsilDokumu = MenuRAPORLAR->addAction(QStringLiteral("Müstahsil Dökümü"));
    MenuMustahsilDokumu->setObjectName(QStringLiteral("MenuMustahsilDokumu"));
    sSpeedButton2->setMenu(MenuRAPORLAR);
    sSpeedButton2->setPopupMode(QToolButton::InstantPopup);

    MenuAYARLAR = new QMenu(this);
    MenuAYARLAR->setObjectName(QStringLiteral("MenuAYARLAR"));
    N2 = MenuAYARLAR->addAction(QStringLiteral("Genel Ayarlar"));
    N2->setObjectName(QStringLiteral("N2"));
    MenuItem3 = MenuAYARLAR->addAction(QStringLiteral("Fiş Tasarım Dizayn"));
    MenuItem3->setObjectName(QStringLiteral("MenuItem3"));
    MenuGunlukFiyat = MenuAYARLAR->addAction(QStringLiteral("Günlük Fiyat"));
    MenuGunlukFiyat->setObjectName(QStringLiteral("MenuGunlukFiyat"));
    V2 = MenuAYARLAR->addAction(QStringLiteral("Veritabanı yedekle"));
    V2->setObjectName(QStringLiteral("V2"));
    Gvenlik1 = MenuAYARLAR->addAction(QStringLiteral("Güvenlik && Şifre"));
    Gvenlik1->setObjectName(QStringLiteral("Gvenlik1"));
    MenuSunucu = MenuAYARLAR->addAction(QStringLiteral("Sunucu Bağlantısı"));
    MenuSunucu->setObjectName(QStringLiteral("MenuSunucu"));
    Kantar1 = MenuAYARLAR->addAction(QStringLiteral("Kantar"));
    Kantar1->setObjectName(QStringLiteral("Kantar1"));
    sSpeedButton9->setMenu(MenuAYARLAR);
    sSpeedButton9->setPopupMode(QToolButton::InstantPopup);
    for (QMenu* m : {MenuRAPORLAR, MenuAYARLAR}) {
        QFont f = m->font();
        f.setPixelSize(14);
        m->setFont(f);
    }

    sPageScroller2->setWidget(sPanel5);
    bar->addWidget(scrollLeft);
    bar->addWidget(sPageScroller2, 1);
    bar->addWidget(scrollRight);
    // the arrows appear only when the buttons do not fit
    QScrollBar* hbar = sPageScroller2->horizontalScrollBar();
    auto updateArrows = [hbar, scrollLeft, scrollRight] {
        // judged as if the arrows were hidden, so that showing them does not keep itself going
        const int arrows = scrollLeft->isVisible() ? scrollLeft->width() + scrollRight->width() : 0;
        const bool overflow = hbar->maximum() > arrows;
        scrollLeft->setVisible(overflow);
        scrollRight->setVisible(overflow);
        scrollLeft->setEnabled(hbar->value() > hbar->minimum());
        scrollRight->setEnabled(hbar->value() < hbar->maximum());
    };
    connect(hbar, &QScrollBar::rangeChanged, this, updateArrows);
    connect(hbar, &QScrollBar::valueChanged, this, updateArrows);
    connect(scrollLeft, &QToolButton::clicked, this, [hbar] { hbar->setValue(hbar->value() - hbar->pageStep() / 2); });
    connect(scrollRight, &QToolButton::clicked, this, [hbar] { hbar->setValue(hbar->value() + hbar->pageStep() / 2); });
    scrollLeft->hide();
    scrollRight->hide();
    root->addWidget(sPanel4);

    Panel1 = new QFrame(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(4);
    root->addWidget(Panel1);

    // --- intake group
    auto* groupHolder = new QWidget(central);
    auto* holder = new QHBoxLayout(groupHolder);
    holder->setContentsMargins(6, 2, 6, 6);
    intake->setParent(groupHolder);
    holder->addWidget(intake);
    root->addWidget(groupHolder, 1);

    // --- status strip
    sPanel1 = new QFrame(central);
    sPanel1->setObjectName(QStringLiteral("sPanel1"));
    sPanel1->setFixedHeight(14);
    root->addWidget(sPanel1);

    // --- events
    connect(sSkinSelector1, &QComboBox::activated, this, guarded(this, &TMdiForm::sSkinSelector1Change));
    connect(intake->Button25, &QPushButton::clicked, this, guarded(this, &TMdiForm::Button25Click));
    connect(intake->Button2, &QPushButton::clicked, this, guarded(this, &TMdiForm::Button2Click));
    connect(sSpeedButton4, &QToolButton::clicked, this, guarded(this, &TMdiForm::sSpeedButton4Click));
    connect(sSpeedButton59, &QToolButton::clicked, this, guarded(this, &TMdiForm::sSpeedButton59Click));
    connect(sSpeedButton8, &QToolButton::clicked, this, guarded(this, &TMdiForm::sSpeedButton8Click));
    connect(sSpeedButton5, &QToolButton::clicked, this, guarded(this, &TMdiForm::sSpeedButton5Click));
    connect(MenuItem6, &QAction::triggered, this, guarded(this, &TMdiForm::MenuItem6Click));
    connect(N2, &QAction::triggered, this, guarded(this, &TMdiForm::N2Click));
    connect(MenuItem3, &QAction::triggered, this, guarded(this, &TMdiForm::MenuItem3Click));
    connect(MenuGunlukFiyat, &QAction::triggered, this, guarded(this, &TMdiForm::MenuGunlukFiyatClick));
    connect(MenuMustahsilDokumu, &QAction::triggered, this, guarded(this, &TMdiForm::MenuMustahsilDokumuClick));
    connect(V2, &QAction::triggered, this, guarded(this, &TMdiForm::V2Click));
    connect(Gvenlik1, &QAction::triggered, this, guarded(this, &TMdiForm::Gvenlik1Click));
    connect(MenuSunucu, &QAction::triggered, this, guarded(this, &TMdiForm::MenuSunucuClick));
    connect(Kantar1, &QAction::triggered, this, guarded(this, &TMdiForm::Kantar1Click));
    connect(intake, &IntakePanel::customerListWanted, this,
            [this](const QString& name, const QString& telephone) { Guard::run([&] { openCustomerListFor(name, telephone); }); });

    // while a tool window holds the main window disabled, the window is shown blurred and dimmed
    auto* dim = new QWidget(this);
    dim->setObjectName(QStringLiteral("karartma"));
    dim->setAttribute(Qt::WA_TransparentForMouseEvents);
    dim->setAttribute(Qt::WA_StyledBackground);
    dim->setStyleSheet(QStringLiteral("background: rgba(16, 24, 32, 144);"));
    dim->hide();
    central->installEventFilter(this);
}

namespace {
void showDisabledLook(TMdiForm* f, bool disabled)
{
    auto* dim = f->findChild<QWidget*>(QStringLiteral("karartma"), Qt::FindDirectChildrenOnly);
    if (disabled) {
        auto* blur = new QGraphicsBlurEffect;
        blur->setBlurRadius(4);
        f->centralWidget()->setGraphicsEffect(blur);
        dim->setGeometry(f->rect());
        dim->raise();
        dim->show();
    } else {
        f->centralWidget()->setGraphicsEffect(nullptr);
        dim->hide();
    }
}
} // namespace

QString TMdiForm::startTheme()
{
    // settings of earlier installations first: they may carry the theme; a move that stops
    // early is simply tried again next time
    try {
        AnahtarTasi();
    } catch (...) {
    }
    QString theme = Settings::read(QStringLiteral("TEMA"));
    if (theme.isEmpty()) {
        theme = Themes::defaultName();
        try {
            Settings::write(QStringLiteral("TEMA"), theme);
        } catch (const AppError&) {
            // a settings store that cannot be written does not stop the program: the default
            // theme is used and written again at the next start
        }
    }
    return theme;
}

void TMdiForm::FormCreate()
{
    // laid out for one design size: the desk's screen decides how large everything is drawn
    const int w = screenWidth();
    const double d = scaleDivisor(w);
    double factor = d > 0 ? w / d : 1.0;
    QSize size(qRound(kDesignWidth * factor), qRound(kDesignHeight * factor));
    if (w == 1024) {
        // a 1024×768 desk screen: the window takes the screen, and its boxes and letters grow
        // with the height it gets (the design scale left it at 586×505, a quarter of the screen)
        const int h = Screen::availableHeight() - kFrameHeight;
        if (h > size.height()) {
            factor = double(h) / kDesignHeight;
            size = QSize(w - kFrameWidth, h);
        }
    }
    if (factor != 1.0)
        scaleTree(this, factor);
    // the name box shows a name of 30 letters whole: the window grows as wide as that takes,
    // within the screen (where the screen is narrower, the box shrinks a long name's letters)
    QLineEdit* name = intake->comboMusteriAdi;
    name->setMinimumWidth(QFontMetrics(name->font()).horizontalAdvance(GridColumn::kName) + 12);
    const int room = qMax(size.width(), (w > 0 ? w : size.width()) - kFrameWidth);
    const int need = centralWidget()->minimumSizeHint().width();
    if (need > room) name->setMinimumWidth(0);
    size.setWidth(qBound(size.width(), need, room));
    setFixedSize(size);
    m_factor = m_screenFactor = factor;
    m_baseHeight = size.height();
    m_baseWidth = size.width();

    // Settings of earlier installations were moved by startTheme(), and money texts need no
    // currency symbol cleared (Regional never adds one): nothing to do for either here.

    // the theme went on before the window was built, so it is applied again only when it changed since
    const QString theme = startTheme();
    if (theme != m_startTheme || Themes::current().isEmpty()) Themes::apply(theme);
    {
        const QSignalBlocker block(sSkinSelector1);
        const int idx = Themes::current() == Themes::plainName() ? 0 : sSkinSelector1->findText(Themes::current());
        sSkinSelector1->setCurrentIndex(qMax(0, idx));
    }
    updateCommandIcons(this);

    // the name stays empty until a workplace profile is entered
    QString workplace;
    Dataset* profile = session->tableUreticiler;
    if (profile->isOpen() && !profile->isEmpty())
        workplace = profile->fieldByName(QStringLiteral("UreticiAdi")).asString();
    showWorkplaceName(workplace);

    // wider than the screen, the intake group would push its buttons out of reach
    if (w > 0)
        intake->setMaximumWidth(w);

    // today's figures from the start, not only after the first save
    intake->refreshDayBox();

    // the rows this desk shows (price strip, weighing row) are in place: the window takes their room
    fitToContent();
    // and takes it again whenever what the intake shows changes
    intake->installEventFilter(this);

    // centred on the screen
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        // the frame's title bar counts: a window that takes the screen's height keeps its foot on it
        const QRect avail = s->availableGeometry();
        move(avail.x() + (avail.width() - width()) / 2, avail.y() + qMax(0, (avail.height() - height() - kFrameHeight) / 2));
    }
}

void TMdiForm::showWorkplaceName(const QString& name)
{
    intake->showWorkplaceName(name);
}

void TMdiForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TMdiForm::FormShow()
{
    if (screenWidth() == 1024) {
        // the design's 120 and 83 pixels, grown as much as the window grew beyond the design scale
        // (and drawn as much smaller as the rows this desk shows made everything)
        const double grow = double(m_baseHeight) / qRound(kDesignHeight * 1024 / 977.0) * (m_factor / m_screenFactor);
        intake->Panel21->setFixedWidth(qRound(1024 * 0.117 * grow));
        intake->Panel22->setFixedWidth(qRound(1024 * 0.081 * grow));
    }
    startKeypadLock(this);
}

void TMdiForm::closeEvent(QCloseEvent* e)
{
    // the program ends with its main window, tool windows included
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            w->close();
    e->accept();
}

void TMdiForm::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    // back at the front: the day box counts what other desks stored meanwhile
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && isEnabled() && intake)
        Guard::run([this] { intake->refreshDayBoxIfStale(); });
}

void TMdiForm::rescale(double factor)
{
    // the window's own size is fitToContent's to set: only what it holds is drawn smaller
    const QSize least = minimumSize(), most = maximumSize();
    drawTreeAt(this, m_factor / m_screenFactor, factor / m_screenFactor);
    setMinimumSize(least);
    setMaximumSize(most);
    intake->letterSizeScaled(factor / m_factor);
    m_factor = factor;
    // limits that belong to the screen, not to the drawing scale
    if (screenWidth() > 0) intake->setMaximumWidth(screenWidth());
}

void TMdiForm::fitToContent()
{
    m_fitQueued = false;
    const int room = Screen::availableHeight() - kFrameHeight;
    if (room <= 0) return;
    QWidget* content = centralWidget();
    // back to the screen's own scale once the rows that made the window smaller have gone
    if (m_factor < m_screenFactor - 0.005) {
        // with a margin, or the steps down below would undo it at every turn
        const double up = qMin(m_screenFactor, m_factor * 0.98 * room / double(content->minimumSizeHint().height()));
        if (up > m_factor * 1.02 || (up >= m_screenFactor && up > m_factor)) rescale(up);
    }
    int height = m_baseHeight;   // what the screen's scale gave the window
    if (content->minimumSizeHint().height() > m_baseHeight || m_factor < m_screenFactor - 0.005) {
        // smaller, a step at a time (not every size follows the scale: frames, borders)
        for (int i = 0; i < 6 && content->minimumSizeHint().height() > room; ++i)
            rescale(m_factor * qMin(0.99, room / double(content->minimumSizeHint().height())));
        height = qBound(qMin(m_baseHeight, room), content->minimumSizeHint().height(), room);
    }
    // as wide as the screen's scale made it, wider only for what the intake needs, never wider
    // than the screen
    const int screen = screenWidth() > 0 ? screenWidth() - kFrameWidth : qMax(m_baseWidth, content->minimumSizeHint().width());
    const int width = qMin(qMax(m_baseWidth, content->minimumSizeHint().width()), qMax(m_baseWidth, screen));
    if (height != this->height() || width != this->width()) {
        setFixedSize(width, height);
        // a window that grew keeps its foot on the screen
        if (const QScreen* s = QGuiApplication::primaryScreen(); s && isVisible()) {
            const QRect avail = s->availableGeometry();
            if (y() + height + kFrameHeight > avail.bottom() + 1) move(x(), avail.y() + qMax(0, (avail.height() - height - kFrameHeight) / 2));
        }
    }
}

bool TMdiForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && watched == intake && !m_fitQueued) {
        m_fitQueued = true;
        QMetaObject::invokeMethod(this, [this] { fitToContent(); }, Qt::QueuedConnection);
    }
    if (event->type() == QEvent::EnabledChange && watched == centralWidget())
        showDisabledLook(this, !isEnabled());
    return QMainWindow::eventFilter(watched, event);
}

void TMdiForm::sSkinSelector1Change()
{
    const int idx = sSkinSelector1->currentIndex();
    const QString caption = sSkinSelector1->currentText();
    Themes::apply(idx <= 0 ? Themes::plainName() : caption);
    updateCommandIcons(this);
    try {
        if (idx <= 0 || Themes::current() == Themes::plainName())
            Settings::write(QStringLiteral("TEMA"), Themes::plainName());
        else if (!caption.isEmpty())
            Settings::write(QStringLiteral("TEMA"), caption);
    } catch (...) {
        // the look stays as picked even when it can't be remembered
    }
}

// Commands: each opens its window over this one with the session.
void TMdiForm::Button25Click() { openCustomerList(session, intake, this); }
void TMdiForm::sSpeedButton4Click() { openFinanceWindow(session, this); }
void TMdiForm::sSpeedButton59Click() { openExpensesWindow(session, this); }
void TMdiForm::sSpeedButton5Click() { openCancelledReceipts(session, this); }

void TMdiForm::Button2Click()
{
    // cancelled receipts change today's totals and the picked customer's: both boxes are
    // recomputed when the list closes
    TFormUrunHazir* w = openPastReceipts(session, this);
    connect(w, &TFormUrunHazir::receiptsChanged, intake, guarded(intake, &IntakePanel::refreshDayBox));
    connect(w, &TFormUrunHazir::receiptsChanged, intake, guarded(intake, &IntakePanel::refreshCustomerBox));
}
void TMdiForm::MenuItem6Click() { showCustomersReport(session); }
void TMdiForm::MenuItem3Click() { openDesignWindow(session, this); }

void TMdiForm::MenuGunlukFiyatClick()
{
    TFormGunlukFiyat* w = openDayPriceWindow(session, this);
    w->setUserName(intake->kullaniciAdi->text());
    // the intake's breakdown takes the new price at once
    connect(w, &TFormGunlukFiyat::priceSaved, intake->FiyatDokumu, &PriceBreakdown::recompute);
}

void TMdiForm::MenuMustahsilDokumuClick() { openProducerStatement(session, this); }
void TMdiForm::Gvenlik1Click() { openPasswordWindow(session, this); }
void TMdiForm::MenuSunucuClick() { openServerConnection(session, this); }

void TMdiForm::Kantar1Click()
{
    TFormKantarAyarlari* w = openScaleSettings(this);
    connect(w, &TFormKantarAyarlari::settingsSaved, intake->kantarPaneli, guarded(intake->kantarPaneli, &ScaleInput::applySettings));
}

void TMdiForm::N2Click()
{
    TFormIsYeriAyari* w = openWorkplaceSettings(session, this);
    connect(w, &TFormIsYeriAyari::workplaceNameChanged, this, &TMdiForm::showWorkplaceName);
}

// Several customers match the intake's search: the pick list takes the search over.
void TMdiForm::openCustomerListFor(const QString& name, const QString& telephone)
{
    TFormCARI_LISTESI* liste = openCustomerList(session, intake, this);
    if (!name.isEmpty()) {
        liste->Edit1->setText(name);
        liste->Edit1KeyDown(Qt::Key_Return);
    } else {
        liste->Edit2->setText(telephone);
        liste->Edit2->setFocus();
        liste->Edit2KeyDown(Qt::Key_Return);
    }
}

void TMdiForm::V2Click()
{
    const QString chosen = Backup::chooseFileName ? Backup::chooseFileName() : QString();
    if (chosen.isEmpty())
        return;
    if (Backup::run(session->baglanti, Backup::targetPath(chosen, Clock::today())))
        Messages::info(QStringLiteral(" Veritabanınız başarılı bir şekilde yedeklendi."));
    else
        Messages::error(QStringLiteral("HATA! Şuanda işleminizi gerçekleştiremiyoruz."));
}

void TMdiForm::sSpeedButton8Click()
{
    close();
}
