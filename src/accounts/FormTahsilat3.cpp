/*
 * Drives one cash window in two kinds, collection (money received) and payment (money given);
 * TFormTahsilat3 and TFormOdeme3 only fix the kind and expose the shared widgets under their own
 * names. For a new posting the customer comes from the finance window's current row, readInputs
 * checks the boxes, and the session's ledger receives one CashPosting. Checking the hidden edit
 * box loads the open account statement's selected movement and finds its Finans row, which the
 * ledger then edits or deletes. After each ledger call that returns or ends in a LedgerConflict,
 * afterPosting refreshes the datasets and the finance and statement windows. The flags
 * tahsilatAcik and odemeAcik are set while a window of that kind is open and cleared in FormClose,
 * which also re-enables the windows this one disabled.
 */
#include "accounts/FormTahsilat3.h"
#include "platform/PrintBuffer.h"
#include "platform/WidgetStyle.h"
#include "accounts/FormAylikOdemeler3.h"
#include "accounts/FormCariHesapEkstresi3.h"
#include "data/Session.h"
#include "data/ViewScope.h"
#include "intake/ReceiptPrinting.h"
#include "platform/Clock.h"
#include "platform/Guard.h"
#include "platform/Messages.h"
#include "platform/MoneyBox.h"
#include "platform/Regional.h"
#include "platform/report/Report.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QShortcut>
#include <QTextCursor>
#include <algorithm>
#include <QVBoxLayout>

// Other windows reach the open collection or payment window through these; a QPointer reads null
// once its window is destroyed.
QPointer<TFormTahsilat3> FormTahsilat3;
QPointer<TFormOdeme3> FormOdeme3;

namespace {
// Each label gets an object name so it can be found again with findChild, as the collection
// constructor does for sLabelFX6.
QLabel* label(const char* name, const QString& text, QWidget* parent, int px = 15)
{
    return WidgetStyle::boldLabel(QString::fromLatin1(name), text, parent, px);
}

QPushButton* button(const char* name, const QString& text, const QString& colour, QWidget* parent)
{
    return WidgetStyle::colourButton(QString::fromLatin1(name), text, colour, parent, WidgetStyle::ButtonLook::flat(16, 52, 12));
}

// Shown when an edit or delete has no Finans row for the movement, so the operator knows nothing
// was written.
QString finansNotFound()
{
    return QStringLiteral("Bu harekete ait Tahsilat/Ödeme kaydı bulunamadı. Hareket değiştirilemez; hiçbir kayıt değiştirilmedi.");
}

// The note stored with a collection that carried a discount.

} // namespace

TCashWindow::TCashWindow(Kind kind, Session* session, TformAylikOdemeler3* finance, QWidget* opener)
    : ToolWindow(opener, true), m_kind(kind), m_session(session), m_finance(finance)
{
    const bool c = kind == Kind::Collection;
    setWindowTitle(c ? QStringLiteral("PARA ALIYORUM") : QStringLiteral("PARA VERİYORUM"));
    setStyleSheet(QStringLiteral("TFormTahsilat3, TFormOdeme3 { border: 2px solid %1; }").arg(c ? QStringLiteral("#2e9d4f") : QStringLiteral("#c0392b")));
    // The window's own Finans view: postNew moves it to the newly posted row, and editModeSetup
    // filters it to find an edited movement's row.
    Database* db = session->baglanti;
    m_finans = new Dataset(db, QStringLiteral("Finans"), this);
    m_finans->setObjectName(c ? QStringLiteral("tableTahsilat") : QStringLiteral("tabelOdeme"));
    m_finans->open();
    // Each window has its own print buffer; printReceipt fills it with one row, and the report
    // reads it together with session->tableUreticiler.
    YEDEK1_TABLO = makeCashPrintBuffer(this);
    YEDEK1_TABLO->setObjectName(QStringLiteral("YEDEK1_TABLO"));
    m_report = c ? createCollectionReceiptReport(this, YEDEK1_TABLO, session->tableUreticiler)
                 : createPaymentReceiptReport(this, YEDEK1_TABLO, session->tableUreticiler);
    m_report->setObjectName(c ? QStringLiteral("frxTAHSILAT") : QStringLiteral("frxODEME"));

    buildUi();
    wireUi();

    // the types to choose from, and the customer the finance window has selected, if any
    TahsilatTipi->addItems({QStringLiteral("Nakit"), QStringLiteral("Kredi Kartı"), QStringLiteral("Çek")});
    // No type starts selected, so readInputs makes the operator choose one.
    TahsilatTipi->setCurrentIndex(-1);
    (c ? tahsilatAcik : odemeAcik) = true;
    // Without a finance window or a current customer row the customer fields keep their initial
    // values, and postNew then requires m_customerNo to be non-negative.
    if (m_finance && m_finance->dSetMusteriler->currentKey() >= 0) {
        Dataset& m = *m_finance->dSetMusteriler;
        m_customerNo = m.currentKey();
        m_customerName = m[QStringLiteral("AdiSoyadi")].asString();
        // Narrows the finance window's payment list to this customer; the filter is switched off
        // before the change and on again after it.
        m_finance->tableOdemeler->setFiltered(false);
        m_finance->tableOdemeler->setFilter(QStringLiteral("[MusteriNo]=") + quoted(m_customerNo));
        m_finance->tableOdemeler->setFiltered(true);
        Label5->setText(m_customerName);
        // Label6 stays hidden; it only carries the balance as text so readInputs can check the
        // balance a new posting would leave.
        Label6->setText(m[QStringLiteral("ToplamBorc")].asMoney().plainText());
    }
    centre();
}

// The discount row and the hidden from-finance check box exist only for a collection; for a
// payment the later code tests m_discount and m_fromFinance before using them.
void TCashWindow::buildUi()
{
    const bool c = m_kind == Kind::Collection;
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setStyleSheet(QStringLiteral("QFrame#Panel1 { background: %1; border-radius: 8px; }").arg(c ? QStringLiteral("#2e9d4f") : QStringLiteral("#c0392b")));
    Label8 = label("Label8", c ? QStringLiteral("PARA ALIYORUM") : QStringLiteral("PARA VERİYORUM"), panel, 26);
    Label8->setStyleSheet(Label8->styleSheet() + QStringLiteral(" color: white;"));
    Label8->setAlignment(Qt::AlignCenter);
    auto* pl = new QVBoxLayout(panel);
    pl->addWidget(Label8);
    sLabelFX3 = label("sLabelFX3", c ? QStringLiteral("ALINAN / TAHSİLAT") : QStringLiteral("VERİLEN / ÖDEME"), this, 18);
    sLabelFX3->setAlignment(Qt::AlignCenter);
    sLabelFX2 = label("sLabelFX2", c ? QStringLiteral("PARA ALDIĞINIZ KİŞİ") : QStringLiteral("PARA VERDİĞİNİZ KİŞİ"), this);
    Label5 = label("Label5", QString(), this, 18);
    sLabelFX1 = label("sLabelFX1", c ? QStringLiteral("ALDIĞINIZ PARA MİKTARI") : QStringLiteral("VERDİĞİNİZ PARA MİKTARI"), this);
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(c ? QStringLiteral("tahsilatMiktari") : QStringLiteral("odemeMiktari"));
    sLabelFX5 = label("sLabelFX5", c ? QStringLiteral("TAHSİLAT TİPİ") : QStringLiteral("ÖDEME TİPİ"), this);
    TahsilatTipi = new QComboBox(this);
    TahsilatTipi->setObjectName(QStringLiteral("TahsilatTipi"));
    // the list only: a discount typed into a free-text box would be stored as the type
    TahsilatTipi->setEditable(false);
    sLabelFX4 = label("sLabelFX4", QStringLiteral("AÇIKLAMA  (NOT)"), this);
    Aciklama = new QPlainTextEdit(this);
    Aciklama->setObjectName(QStringLiteral("Aciklama"));
    Aciklama->setMaximumHeight(90);
    Aciklama->setTabChangesFocus(true);   // Tab moves on to the buttons, as in every other box
    m_save = button(c ? "kaydet" : "BitBtn1", QStringLiteral("Kaydet"), QStringLiteral("#2e9d4f"), this);
    yenile = button("yenile", QStringLiteral("Yenile"), QStringLiteral("#e08a1e"), this);
    BitBtn2 = button("BitBtn2", QStringLiteral("Sil"), QStringLiteral("#7f1d1d"), this);
    // Delete is shown only once editModeSetup has loaded a stored movement.
    BitBtn2->setVisible(false);
    BitBtn3 = button("BitBtn3", QStringLiteral("KAPAT"), QStringLiteral("#d32f2f"), this);
    Label6 = new QLabel(this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setVisible(false);
    m_number = new QLabel(this);
    m_number->setObjectName(c ? QStringLiteral("Label11") : QStringLiteral("Label9"));
    m_number->setVisible(false);
    m_editCheck = new QCheckBox(this);
    m_editCheck->setObjectName(c ? QStringLiteral("duzenletahsilat") : QStringLiteral("duzenleodeme"));
    // Hidden; checking it turns the window into an edit of the statement's selected movement (see
    // wireUi).
    m_editCheck->setVisible(false);
    for (QWidget* w : {static_cast<QWidget*>(m_amount), static_cast<QWidget*>(TahsilatTipi)}) {
        w->setMinimumHeight(40);
        w->setStyleSheet(QStringLiteral("font-size: 18px;"));
    }
    // Key presses in the money boxes go through eventFilter and amountKey before the box sees
    // them.
    m_amount->installEventFilter(this);
    TahsilatTipi->installEventFilter(this);

    auto* form = new QGridLayout;
    int row = 0;
    form->addWidget(sLabelFX2, row, 0);
    form->addWidget(Label5, row++, 1);
    form->addWidget(sLabelFX1, row, 0);
    form->addWidget(m_amount, row++, 1);
    if (c) {
        m_fromFinance = new QCheckBox(this);
        m_fromFinance->setObjectName(QStringLiteral("gizliaylikodeme"));
        m_fromFinance->setVisible(false);
        m_discount = new QLineEdit(this);
        m_discount->setObjectName(QStringLiteral("Edit1"));
        m_discount->setMinimumHeight(40);
        m_discount->setStyleSheet(QStringLiteral("font-size: 18px;"));
        m_discount->installEventFilter(this);
        MoneyBox::install(m_discount, QStringLiteral("ZEMRA SATIŞ İNDİRİMİ"));
        form->addWidget(label("sLabelFX6", QStringLiteral("ZEMRA SATIŞ İNDİRİMİ"), this), row, 0);
        form->addWidget(m_discount, row++, 1);
    }
    form->addWidget(sLabelFX5, row, 0);
    form->addWidget(TahsilatTipi, row++, 1);
    form->addWidget(sLabelFX4, row, 0, Qt::AlignTop);
    form->addWidget(Aciklama, row++, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_save, yenile, BitBtn2, BitBtn3}) buttons->addWidget(b);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(14, 12, 14, 12);
    lay->addWidget(panel);
    lay->addWidget(sLabelFX3);
    lay->addLayout(form);
    lay->addLayout(buttons);
    resize(620, c ? 520 : 470);
    // Tab and Enter follow the form from top to bottom
    MoneyBox::install(m_amount, c ? QStringLiteral("ALDIĞINIZ PARA MİKTARI") : QStringLiteral("VERDİĞİNİZ PARA MİKTARI"));
    // m_discount is null for a payment; the loop skips it, so the payment's amount box chains
    // straight to the type box.
    QWidget* order[] = {m_amount, m_discount, TahsilatTipi, Aciklama, m_save, yenile, BitBtn2, BitBtn3};
    QWidget* prev = nullptr;
    for (QWidget* w : order) {
        if (!w) continue;
        if (prev) setTabOrder(prev, w);
        prev = w;
    }
}

void TCashWindow::wireUi()
{
    // the note is stored with texts in front of it (a discount, a later cancellation): the box
    // takes no more than the column keeps beside them
    connect(Aciklama, &QPlainTextEdit::textChanged, this, [this] {
        // Example: with a limit of 200 and 205 characters pasted with the cursor at the end, the
        // text is cut to 200 and the cursor placed at 200; setPlainText raises textChanged again,
        // which returns at once because the text now fits.
        const int limit = Ledger::noteLimit();
        const QString t = Aciklama->toPlainText();
        if (t.size() <= limit) return;
        const int pos = std::min(Aciklama->textCursor().position(), limit);
        Aciklama->setPlainText(t.left(limit));
        QTextCursor cur = Aciklama->textCursor();
        cur.setPosition(pos);
        Aciklama->setTextCursor(cur);
    });
    connect(m_save, &QPushButton::clicked, this, guarded(this, &TCashWindow::saveClick));
    connect(yenile, &QPushButton::clicked, this, guarded(this, &TCashWindow::yenileClick));
    connect(BitBtn2, &QPushButton::clicked, this, guarded(this, &TCashWindow::BitBtn2Click));
    connect(BitBtn3, &QPushButton::clicked, this, guarded(this, &TCashWindow::BitBtn3Click));
    // an amount box never stays empty: it shows 0
    connect(m_amount, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Clearing the box (yenileClick, or Backspace over the last digit) writes 0 back; that
        // write re-enters this slot once, now with non-empty text.
        if (t.isEmpty()) m_amount->setText(QStringLiteral("0"));
    });
    connect(m_editCheck, &QCheckBox::toggled, this, [this](bool on) {
        // Only switching on acts, and unchecking undoes nothing; editModeSetup throws AppError
        // when no statement or movement is at hand, so it runs under Guard::run.
        if (on) Guard::run([this] { editModeSetup(); });
    });
    if (m_fromFinance)
        connect(m_fromFinance, &QCheckBox::toggled, this, [this](bool on) {
            // A collection opened from the finance window keeps that window disabled until
            // FormClose enables it again.
            if (on && m_finance) m_finance->setEnabled(false);
        });
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

QString TCashWindow::text(const char* collection, const char* payment) const
{
    // The literals contain Turkish letters, so they are read as UTF-8.
    return QString::fromUtf8(m_kind == Kind::Collection ? collection : payment);
}

// Returns true to swallow the key. Digits and one decimal comma pass, and the comma may not come
// first: with "12" a ',' passes, with "12,5" a second ',' or a letter is refused. Text made of
// more than one unit, such as a surrogate pair, is refused whole. Enter moves focus on and is
// swallowed only when enterMovesOn is set.
bool TCashWindow::amountKey(QLineEdit* box, QKeyEvent* e, bool enterMovesOn)
{
    // true: the key is refused
    const int key = e->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (enterMovesOn) focusNextChild();
        return enterMovesOn;
    }
    if (key == Qt::Key_Backspace) return false;
    const QString t = e->text();
    if (t.isEmpty() || e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;   // navigation, shortcuts
    const QChar ch = t.at(0);
    // control keys (Tab, Escape) pass; every other character is judged, an emoji's halves too
    if (ch.category() == QChar::Other_Control) return false;
    if (t.size() > 1) return true;
    const bool digit = ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    // The check uses the whole box text, not the cursor position or the selection.
    if (box->text().isEmpty() && ch == QLatin1Char(',')) return true;
    if (box->text().contains(QLatin1Char(','))) return !digit;
    return !(digit || ch == QLatin1Char(','));
}

bool TCashWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_amount || (m_discount && watched == m_discount)))
        if (amountKey(static_cast<QLineEdit*>(watched), static_cast<QKeyEvent*>(event), true)) return true;
    if (event->type() == QEvent::KeyPress && watched == TahsilatTipi) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // While the popup list is open, Enter picks an item as usual; when it is closed, Enter
        // moves on as it does in the money boxes.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !TahsilatTipi->view()->isVisible()) {
            focusNextChild();
            return true;
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

void TCashWindow::keyPressEvent(QKeyEvent* e)
{
    // The QShortcut from wireUi also closes on Escape; this covers the key when it reaches the
    // window itself.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    ToolWindow::keyPressEvent(e);
}

void TCashWindow::yenileClick()
{
    // The textChanged slot refills the amount with 0; the discount box is left as it is.
    m_amount->clear();
    TahsilatTipi->setCurrentIndex(-1);
    Aciklama->clear();
}

bool TCashWindow::readInputs(Money* amount, Money* discount)
{
    // The checks run in order: empty amount, missing type, parse, sign, discount, balance range.
    // The first that fails warns, focuses its box and returns false.
    auto refuse = [](const QString& msg, QWidget* focus) {
        Messages::warning(msg);
        focus->setFocus();
        return false;
    };
    if (m_amount->text().isEmpty())
        return refuse(text("Tahsilat Miktarınız boş olamaz.", "Ödeme Miktarınız boş olamaz."), m_amount);
    if (TahsilatTipi->currentText().isEmpty())
        return refuse(text("Lütfen Tahsilat Tipini Seçiniz.", "Lütfen Ödeme Tipini Seçiniz."), TahsilatTipi);
    // pasted text passes no key filter: letters or several commas are refused here
    if (!Money::tryParse(m_amount->text(), amount))
        return refuse(text("Tahsilat Miktarınız geçerli bir sayı olmalıdır.", "Ödeme Miktarınız geçerli bir sayı olmalıdır."), m_amount);
    if (*amount <= Money())
        return refuse(text("Tahsilat Miktarınız \"0\" dan büyük olmalıdır.", "Ödeme Miktarınız \"0\" dan büyük olmalıdır."), m_amount);
    *discount = Money();
    // The discount counts only when its box exists, holds text and is writable. editModeSetup
    // makes it read-only, so an edit always reaches here with discount 0.
    if (m_discount && !m_discount->text().isEmpty() && !m_discount->isReadOnly()) {
        if (!Money::tryParse(m_discount->text(), discount) || *discount < Money())
            return refuse(QStringLiteral("İndirim miktarı geçerli bir sayı olmalıdır."), m_discount);
    }
    // the balance this posting would leave must fit a money field; the message quotes what the
    // operator typed, not a balance the program worked out
    const bool c = m_kind == Kind::Collection;
    Money before;
    // The balance is known only for a new posting whose Label6 text parses; in an edit, or with no
    // customer shown, only the range of amount plus discount is checked.
    const bool known = !m_editCheck->isChecked() && Money::tryParse(Label6->text(), &before);
    const Money effect = Money::fromUnits(amount->units() + discount->units());   // both within range: no overflow
    // Example: a balance of 100,00 with a collection of 30,00 and a discount of 5,00 gives effect
    // 35,00 and after 65,00; a payment of 30,00 gives 130,00.
    const Money after = Money::fromUnits(before.units() + (c ? -effect.units() : effect.units()));
    if (!effect.inRange() || (known && !after.inRange())) {
        QString typed = QStringLiteral("'") + m_amount->text() + QStringLiteral("'");
        if (!discount->isZero()) typed += QStringLiteral(" (indirim '") + m_discount->text() + QStringLiteral("')");
        return refuse(text("Tahsilat Miktarınız ", "Ödeme Miktarınız ") + typed +
                          QStringLiteral(" kaydedilemez: müşterinin bakiyesi en fazla 99.999.999.999,99 olabilir."),
                      m_amount);
    }
    return true;
}

void TCashWindow::saveClick()
{
    Money amount, discount;
    if (!readInputs(&amount, &discount)) return;
    if (m_editCheck->isChecked()) postEdit(amount);
    else postNew(amount, discount);
}

void TCashWindow::postNew(Money a, Money d)
{
    // Refuses when there is no finance window or no customer number.
    if (!m_finance || m_customerNo < 0) throw AppError(QStringLiteral("Seçili müşteri yok."));
    const bool c = m_kind == Kind::Collection;
    const QString type = TahsilatTipi->currentText();
    const QString n = Aciklama->toPlainText();
    Ledger::CashPosting p;
    p.kind = c ? Ledger::Cash::Collection : Ledger::Cash::Payment;
    p.customerNo = m_customerNo;
    p.customerName = m_customerName;
    p.type = type;
    p.amount = a;
    // A payment never carries a discount, whatever d holds.
    p.discount = c ? d : Money();
    p.note = n;
    p.at = Clock::now();
    qint64 finansNo = -1;
    try {
        finansNo = m_session->ledger->postCash(p).finansNo;
    } catch (const LedgerConflict& e) {
        afterPosting();
        Messages::warning(e.text(), QString(), e.details());
        return;
    }
    afterPosting();
    // Places the window's Finans view on the new row before the receipt question.
    m_finans->gotoKey(finansNo);
    if (Messages::question(text("Tahsilat Başarıyla Eklendi. Yazdırmak İster misiniz?", "Ödeme Başarıyla Eklendi. Yazdırmak İster misiniz?"),
                           text("TAHSİLAT - PARA ALDIM", "ÖDEME - PARA VERDİM")))
        printReceipt(QString::number(finansNo), n);
    // Closing goes through BitBtn3Click so the finance window is enabled again.
    BitBtn3Click();
}

void TCashWindow::afterPosting()
{
    // rows another posting added or removed: the views list what is stored now (the shared
    // views of the session when they are next used)
    if (m_finans->isOpen()) m_finans->refresh();
    for (Dataset* d : {m_session->tableCariHareketleri, m_session->tableFinans})
        if (d && d->isOpen()) d->refreshWhenUsed();
    if (m_finance) {
        // the posting moved this customer's balance; the list of customers is the same
        m_finance->dSetMusteriler->rowValuesStored(m_customerNo, {QStringLiteral("ToplamBorc")});
        m_finance->tableCariHareketleri->refresh();
        m_finance->showBalance();
        // The connection generation is recorded at this refresh so that FormClose can skip a
        // second reload when nothing has been written since.
        m_financeShownAt = qint64(m_session->baglanti->generation());
    }
    if (m_statement) {
        m_statement->ledgerQuery()->refresh();
        if (m_statement->tableCariHareketleri->isOpen()) m_statement->tableCariHareketleri->refresh();
        m_statement->refreshTotals();
    }
}

void TCashWindow::printReceipt(const QString& documentNo, const QString& note)
{
    Money balance;
    // The balance is read fresh from Musteriler, so the receipt shows the stored balance after the
    // posting; with a negative customer number it prints as zero.
    if (m_customerNo >= 0) {
        Dataset c(m_session->baglanti, QStringLiteral("Musteriler"));
        c.setFilter(QStringLiteral("[MusteriNo]=") + quoted(m_customerNo));
        c.setFiltered(true);
        c.open();
        balance = c.fieldByName(QStringLiteral("ToplamBorc")).asMoney();
    }
    // Alan1 is the Finans number passed in (the new row, or m_finansKey in an edit); Alan5 is the
    // amount as typed, not the parsed value.
    QHash<QString, QString> row{{QStringLiteral("Alan1"), documentNo},
                                {QStringLiteral("Alan2"), m_customerName},
                                {QStringLiteral("Alan3"), QString::number(m_customerNo)},
                                {QStringLiteral("Alan4"), Regional::dateTimeText(Clock::now())},
                                {QStringLiteral("Alan5"), m_amount->text()},
                                {QStringLiteral("Alan6"), TahsilatTipi->currentText()},
                                {QStringLiteral("Alan7"), note},
                                {QStringLiteral("Alan8"), balance.plainText()}};
    // The discount line is printed only when the discount box has text.
    if (m_discount && !m_discount->text().isEmpty()) row.insert(QStringLiteral("Alan9"), QStringLiteral("İNDİRİM : ") + m_discount->text());
    // the window's own rows: another desk printing at the same moment never touches them
    YEDEK1_TABLO->clear();
    YEDEK1_TABLO->append(row);
    try {
        printCashReceipt(m_report, YEDEK1_TABLO);
    } catch (const AppError& e) {
        // the movement is stored: the window goes on as after a print, and the operator learns
        // that the receipt did not come out, not that the save failed
        Messages::error(QStringLiteral("%1 numaralı %2 kaydedildi, ancak yazdırılamadı:\n%3")
                            .arg(documentNo, text("tahsilat", "ödeme"), e.text()));
    }
}

// A stored type that is not in the list (written by an older version) joins the list, so that
// an edit keeps it.
void TCashWindow::selectType(const QString& type)
{
    // An empty type adds nothing and matches no listed item, so the box is left unselected.
    if (!type.isEmpty() && TahsilatTipi->findText(type) < 0) TahsilatTipi->addItem(type);
    TahsilatTipi->setCurrentIndex(TahsilatTipi->findText(type));
}

bool TCashWindow::locateFinans(Dataset* finans)
{
    if (m_finansKey < 0) return false;
    finans->setFiltered(false);
    finans->setFilter(QStringLiteral("[FinansNo]=") + quoted(m_finansKey));
    finans->setFiltered(true);
    return finans->currentKey() == m_finansKey;
}

void TCashWindow::editModeSetup()
{
    const bool c = m_kind == Kind::Collection;
    m_statement = FormCariHesapEkstresi3;
    // Needs an open statement window and a selected movement; either one missing throws AppError.
    if (!m_statement) throw AppError(QStringLiteral("Cari hesap ekstresi açık değil."));
    if (c) {
        // For a collection the statement stays disabled until FormClose enables it.
        m_statement->setEnabled(false);
        yenile->setVisible(false);
    } else {
        m_save->setFixedWidth(113);
        yenile->setFixedWidth(105);
    }
    BitBtn2->setVisible(true);
    (c ? tahsilatAcik : odemeAcik) = true;

    Dataset& mv = *m_statement->tableCariHareketleri;
    if (mv.currentKey() < 0) throw AppError(QStringLiteral("Seçili hareket yok."));
    m_ledgerKey = mv.currentKey();
    m_customerNo = mv[QStringLiteral("MusteriNo")].asInteger();
    // The movement's customer name is used only when the finance window supplied none.
    if (m_customerName.isEmpty()) m_customerName = mv[QStringLiteral("MusteriAdi")].asString();
    const QString satisNo = mv[QStringLiteral("SatisNo")].asString();
    const Money alacak = mv[QStringLiteral("Alacak")].asMoney();
    const Money borc = mv[QStringLiteral("Borc")].asMoney();
    const QString type = mv[QStringLiteral("islemTipi")].asString();
    const QString stored = mv[QStringLiteral("Aciklama")].asString();
    m_number->setText(satisNo);

    // the movement's Finans row: by its number, or for rows without one by their contents
    {
        ViewScope f(m_finans);
        QString filter;
        bool usable = true;
        // A numeric SatisNo is taken as the Finans number; a non-numeric one leaves m_finansKey at
        // -1, so save and delete are disabled below.
        if (!satisNo.isEmpty()) {
            qint64 no = 0;
            bool ok = false;
            no = satisNo.toLongLong(&ok);
            usable = ok;
            filter = QStringLiteral("[FinansNo]=") + quoted(no);
        } else {
            // Without a number the Finans row is matched on customer, type, the movement's Alacak
            // or Borc amount, and the note as stored.
            filter = QStringLiteral("([MusteriNo]=") + quoted(m_customerNo) + QStringLiteral(") and ([islemTipi]=") + quoted(type) +
                     (c ? QStringLiteral(") and ([tahsilatMiktari]=") + quoted(alacak.plainText())
                        : QStringLiteral(") and ([OdemeMiktari]=") + quoted(borc.plainText())) +
                     QStringLiteral(") and ([Aciklama]=") + quoted(stored) + QStringLiteral(")");
        }
        if (usable) f.setFilter(filter);
        m_finansKey = usable ? m_finans->currentKey() : -1;
        // For a collection the discount stored on the Finans row is kept, both for display and for
        // the amount shown.
        if (m_finansKey >= 0 && c) m_storedDiscount = m_finans->fieldByName(QStringLiteral("indirim")).asMoney();   // empty reads 0
    }

    if (c) {
        // Example: Alacak 105,00 with a stored discount of 5,00 shows 100,00 in the amount box and
        // 5,00 in the read-only discount box.
        m_amount->setText((m_storedDiscount > Money() ? alacak - m_storedDiscount : alacak).plainText());
        m_discount->setText(m_storedDiscount.plainText());
        m_discount->setReadOnly(true);   // an edit keeps the discount stored with the collection
        selectType(type);
        // only the prefix this window writes is taken off; a note of the operator's own stays whole
        QString memo = stored;
        // Example: "İndirim: 5,00 TL kira" becomes "kira"; only the text after the first "TL" is
        // kept, trimmed.
        if (stored.startsWith(QStringLiteral("İndirim:")) && stored.contains(QStringLiteral("TL")))
            memo = stored.mid(stored.indexOf(QStringLiteral("TL")) + 2).trimmed();
        Aciklama->setPlainText(memo);
    } else {
        m_amount->setText(borc.plainText());
        selectType(type);
        Aciklama->setPlainText(stored);
    }
    // With no Finans row, save and delete stay disabled and the operator is told that nothing will
    // change.
    if (m_finansKey < 0) {
        m_save->setEnabled(false);
        BitBtn2->setEnabled(false);
        Messages::warning(finansNotFound());
    }
}

void TCashWindow::postEdit(Money a)
{
    const bool c = m_kind == Kind::Collection;
    (c ? tahsilatAcik : odemeAcik) = true;
    // Needs the Finans row found by editModeSetup together with both windows; otherwise it writes
    // nothing.
    if (m_finansKey < 0 || !m_statement || !m_finance) {
        Messages::warning(finansNotFound());
        return;
    }
    const QString type = TahsilatTipi->currentText();
    const QString n = Aciklama->toPlainText();
    try {
        // editCash receives no discount; the amount is the value typed, which excludes the stored
        // discount.
        m_session->ledger->editCash(c ? Ledger::Cash::Collection : Ledger::Cash::Payment, m_finansKey, m_ledgerKey, type, a, n, Clock::now());
    } catch (const LedgerConflict& e) {
        afterPosting();
        Messages::warning(e.text(), QString(), e.details());
        return;
    }
    afterPosting();
    if (m_finance) m_finance->showBalance();
    if (m_statement) m_statement->refreshTotals();
    if (Messages::question(text("Tahsilat Başarıyla Güncellendi. Yazdırmak İster misiniz?", "Ödeme Başarıyla Güncellendi. Yazdırmak İster misiniz?"),
                           text("TAHSİLAT - PARA ALDIM", "ÖDEME - PARA VERDİM")))
        printReceipt(QString::number(m_finansKey), n);
    // Closes directly; FormClose re-enables the statement and clears the open flag.
    close();
}

void TCashWindow::BitBtn2Click()
{
    // Nothing is removed unless the operator confirms.
    if (!Messages::question(QStringLiteral("Seçili Kaydı Silmek İstediğinizden Emin misiniz ?"), QStringLiteral("Cari Hesap Ekstresi"))) return;
    const bool c = m_kind == Kind::Collection;
    if (m_finansKey < 0 || !m_statement || !m_finance) {
        Messages::warning(finansNotFound());
        return;
    }
    try {
        m_session->ledger->deleteCash(c ? Ledger::Cash::Collection : Ledger::Cash::Payment, m_finansKey, m_ledgerKey);
    } catch (const LedgerConflict& e) {
        afterPosting();
        Messages::warning(e.text(), QString(), e.details());
        return;
    }
    afterPosting();
    if (m_finance) m_finance->showBalance();
    Messages::info(QStringLiteral("Silme İşleminiz Başarılı Bir Şekilde Gerçekleştirilmiştir"));
    // The statement pointer is copied before close(), so no member of this window is read after it
    // closes; the QPointer reads null if the statement has gone meanwhile.
    QPointer<TFormCariHesapEkstresi3> statement = m_statement;
    close();
    if (statement) statement->close();
}

void TCashWindow::BitBtn3Click()
{
    // A collection in edit mode leaves the finance window as it is; in every other case the window
    // is enabled before closing.
    if (m_finance && (m_kind == Kind::Payment || !m_editCheck->isChecked())) m_finance->setEnabled(true);
    close();
}

void TCashWindow::FormClose()
{
    const bool c = m_kind == Kind::Collection;
    // Undoes the disabling done at opening or at the edit, then clears this kind's open flag.
    if (c) {
        if (m_editCheck->isChecked() && m_statement) m_statement->setEnabled(true);
        if (m_fromFinance && m_fromFinance->isChecked() && m_finance) m_finance->setEnabled(true);
        tahsilatAcik = false;
    } else {
        // a payment edited from an open statement leaves the finance window to the statement
        if (m_finance && !(ekstreAcik && FormCariHesapEkstresi3)) m_finance->setEnabled(true);
        odemeAcik = false;
    }
    Guard::run([this] {
        if (!m_finance) return;
        // The finance window's customer list is shown unfiltered again, and its balance redrawn.
        m_finance->dSetMusteriler->setFiltered(false);
        // listed anew unless nothing was written since the posting listed it
        if (m_financeShownAt != qint64(m_session->baglanti->generation())) m_finance->tableCariHareketleri->refresh();
        m_finance->showBalance();
    });
    if (m_statement) Guard::run([this] { m_statement->refreshTotals(); });
}

// Exposes the shared widgets under the collection window's names; sLabelFX6 is found by object
// name because buildUi creates it only for a collection.
TFormTahsilat3::TFormTahsilat3(Session* session, TformAylikOdemeler3* finance, QWidget* opener)
    : TCashWindow(Kind::Collection, session, finance, opener)
{
    setObjectName(QStringLiteral("FormTahsilat3"));
    tahsilatMiktari = m_amount;
    Edit1 = m_discount;
    sLabelFX6 = findChild<QLabel*>(QStringLiteral("sLabelFX6"));
    kaydet = m_save;
    Label11 = m_number;
    duzenletahsilat = m_editCheck;
    gizliaylikodeme = m_fromFinance;
    tableTahsilat = m_finans;
    frxTAHSILAT = m_report;
}

// The payment window has no discount box or from-finance check box, so only the remaining widgets
// get names here.
TFormOdeme3::TFormOdeme3(Session* session, TformAylikOdemeler3* finance, QWidget* opener)
    : TCashWindow(Kind::Payment, session, finance, opener)
{
    setObjectName(QStringLiteral("FormOdeme3"));
    odemeMiktari = m_amount;
    BitBtn1 = m_save;
    Label9 = m_number;
    duzenleodeme = m_editCheck;
    tabelOdeme = m_finans;
    frxODEME = m_report;
}
