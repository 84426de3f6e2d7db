#include "intake/MustahsilDokumu.h"
#include "data/Database.h"
#include "data/Pricing.h"
#include "data/Session.h"
#include "intake/PriceBreakdown.h"
#include "intake/ReceiptLayouts.h"
#include "platform/Clock.h"
#include "platform/Guard.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include "platform/WidgetStyle.h"
#include "platform/Workbook.h"
#include "platform/report/Report.h"
#include "platform/report/ReportCommands.h"
#include "platform/report/ReportPainter.h"
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>

QPointer<TFormMustahsilDokumu> FormMustahsilDokumu;

namespace MustahsilDokumu {

namespace {
QString sortable(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"); }
const QString kOther = QStringLiteral("Diğer Kesintiler");
} // namespace

QString Statement::periodText() const
{
    return QStringLiteral("Dönem: %1 - %2").arg(Regional::dateText(from), Regional::dateText(to));
}

Statement build(Database* db, const QDate& from, const QDate& to)
{
    Statement s;
    s.from = from;
    s.to = to;
    QHash<qint64, QString> tc;
    {
        PreparedStatement st = db->prepared(QStringLiteral("SELECT \"MusteriNo\",\"TCKimlikNo\" FROM \"MusteriKimlik\""));
        while (st.step()) tc.insert(st.integer(0), st.text(1));
        st.reset();
    }
    // one pass over the period's receipts joined to their money lines, a producer's receipts together
    PreparedStatement st = db->prepared(QStringLiteral(
        "SELECT u.\"HizmetNo\", u.\"VerilisTarihi\", ifnull(u.\"MusteriNo\",0), u.\"MusteriAdi\", ifnull(u.\"RANDIMAN\",0), "
        "l.\"IslemAdi\", ifnull(l.\"miktar\",0), ifnull(l.\"fiyat\",0), l.\"tutar\" "
        "FROM \"uretim_hizmet\" u JOIN \"uretim_hizmette_islemler\" l ON l.\"HizmetNo\" = u.\"HizmetNo\" "
        "WHERE u.\"VerilisTarihi\" >= ? AND u.\"VerilisTarihi\" < ? AND l.\"tutar\" IS NOT NULL "
        "ORDER BY u.\"MusteriAdi\", u.\"MusteriNo\", u.\"VerilisTarihi\", u.\"HizmetNo\", l.\"ID\""));
    st.bindAll({sortable(from), sortable(to.addDays(1))});
    struct Cut { int receipt; QString name; Money amount; };
    QVector<Row> receipts;
    QVector<Cut> cuts;
    QStringList names;
    const QString hazelnut = Pricing::hazelnutLineName();
    qint64 lastNo = -1;
    while (st.step()) {
        const qint64 no = st.integer(0);
        if (no != lastNo) {
            lastNo = no;
            Row r;
            r.receiptNo = no;
            r.at = QDateTime::fromString(st.text(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            r.customerNo = st.integer(2);
            r.producer = st.text(3);
            r.tcKimlik = tc.value(r.customerNo);
            r.yield = Money::fromUnits(st.integer(4));
            r.receipts = 1;
            receipts << r;
        }
        Row& r = receipts.last();
        const QString name = st.text(5);
        const Money amount = Money::fromUnits(st.integer(8));
        if (name == hazelnut && r.gross.isZero() && r.quantity.isZero()) {
            r.quantity = Money::fromUnits(st.integer(6));
            r.unitPrice = Money::fromUnits(st.integer(7));
            r.gross = amount;
        } else {
            cuts.push_back({int(receipts.size() - 1), name, -amount});
            if (!names.contains(name)) names << name;
        }
        r.net += amount;
    }
    st.reset();
    // more deduction names than the page has columns for: the last column takes the rest
    if (names.size() > Statement::kMaxColumns) {
        names = names.mid(0, Statement::kMaxColumns - 1);
        names << kOther;
    }
    s.deductionNames = names;
    for (Row& r : receipts) r.deducted.fill(Money(), names.size());
    for (const Cut& c : cuts) {
        int col = names.indexOf(c.name);
        if (col < 0) col = names.size() - 1;
        receipts[c.receipt].deducted[col] += c.amount;
    }

    auto add = [&](Row& total, const Row& r) {
        total.quantity += r.quantity;
        total.gross += r.gross;
        total.net += r.net;
        total.receipts += r.receipts;
        for (int i = 0; i < names.size(); ++i) total.deducted[i] += r.deducted[i];
    };
    Row grand;
    grand.kind = RowKind::GrandTotal;
    grand.deducted.fill(Money(), names.size());
    for (int i = 0; i < receipts.size();) {
        Row sub;
        sub.kind = RowKind::ProducerTotal;
        sub.customerNo = receipts[i].customerNo;
        sub.producer = receipts[i].producer;
        sub.tcKimlik = receipts[i].tcKimlik;
        sub.deducted.fill(Money(), names.size());
        int j = i;
        for (; j < receipts.size() && receipts[j].customerNo == sub.customerNo && receipts[j].producer == sub.producer; ++j) {
            add(sub, receipts[j]);
            s.rows << receipts[j];
        }
        add(grand, sub);
        s.rows << sub;
        i = j;
    }
    s.rows << grand;
    return s;
}

namespace {
QStringList headings(const Statement& s)
{
    QStringList h = {QStringLiteral("Tarih"), QStringLiteral("Fiş No"), QStringLiteral("Üretici"), QStringLiteral("T.C. Kimlik No"),
                     QStringLiteral("Miktar (kg)"), QStringLiteral("Randıman"), QStringLiteral("Birim Fiyat"), QStringLiteral("Brüt Tutar")};
    h << s.deductionNames << QStringLiteral("Net Ödenen");
    return h;
}

QString producerText(const Row& r)
{
    switch (r.kind) {
    case RowKind::Receipt: return r.producer;
    case RowKind::ProducerTotal: return QStringLiteral("ARA TOPLAM: %1 (%2 fiş)").arg(r.producer).arg(r.receipts);
    case RowKind::GrandTotal: return QStringLiteral("GENEL TOPLAM (%1 fiş)").arg(r.receipts);
    }
    return QString();
}
} // namespace

void writeXlsx(const Statement& s, const QString& path)
{
    Workbook::Writer w(QStringLiteral("Müstahsil Dökümü"), Workbook::Writer::Order::RowByRow);
    w.setText(1, 1, QStringLiteral("MÜSTAHSİL DÖKÜMÜ"));
    w.setBold(1, 1);
    w.setText(2, 1, s.periodText());
    const QStringList h = headings(s);
    for (int c = 0; c < h.size(); ++c) {
        w.setText(4, c + 1, h[c]);
        w.setBold(4, c + 1);
    }
    int row = 5;
    for (const Row& r : s.rows) {
        if (r.kind == RowKind::Receipt) {
            w.setDate(row, 1, r.at.date());
            w.setNumber(row, 2, double(r.receiptNo), QStringLiteral("0"));
        }
        w.setText(row, 3, producerText(r));
        if (!r.tcKimlik.isEmpty() && r.kind != RowKind::GrandTotal) w.setText(row, 4, r.tcKimlik);
        w.setNumber(row, 5, r.quantity.toDouble(), QStringLiteral("#,##0.00"));
        if (r.kind == RowKind::Receipt) {
            w.setNumber(row, 6, r.yield.toDouble(), QStringLiteral("0.00"));
            w.setNumber(row, 7, r.unitPrice.toDouble(), QStringLiteral("#,##0.00##"));
        }
        w.setMoney(row, 8, r.gross);
        for (int i = 0; i < s.deductionNames.size(); ++i) w.setMoney(row, 9 + i, r.deducted[i]);
        w.setMoney(row, 9 + int(s.deductionNames.size()), r.net);
        if (r.kind != RowKind::Receipt)
            for (int c = 1; c <= h.size(); ++c) w.setBold(row, c);
        ++row;
    }
    w.setColumnWidth(3, 34);
    w.autoFitColumns();
    w.save(path);
}

void Rows::setStatement(const Statement* s)
{
    m_s = s;
    m_current = s && !s->rows.isEmpty() ? 0 : -1;
    emit rowsReset();
}

int Rows::rowCount() { return m_s ? int(m_s->rows.size()) : 0; }

QStringList Rows::fieldNames()
{
    QStringList f = {QStringLiteral("Tarih"), QStringLiteral("FisNo"), QStringLiteral("Uretici"), QStringLiteral("TCKimlikNo"),
                     QStringLiteral("Miktar"), QStringLiteral("Randiman"), QStringLiteral("BirimFiyat"), QStringLiteral("Brut"),
                     QStringLiteral("Net"), QStringLiteral("Donem")};
    for (int i = 1; i <= (m_s ? m_s->deductionNames.size() : 0); ++i) f << QStringLiteral("Kesinti%1").arg(i);
    return f;
}

bool Rows::isMoneyField(const QString& field)
{
    return field.compare(QLatin1String("Brut"), Qt::CaseInsensitive) == 0 || field.compare(QLatin1String("Net"), Qt::CaseInsensitive) == 0
           || field.startsWith(QLatin1String("Kesinti"), Qt::CaseInsensitive);
}

QVariant Rows::valueAt(int row, const QString& field)
{
    if (!m_s || row < 0 || row >= m_s->rows.size()) return QVariant();
    const Row& r = m_s->rows[row];
    const bool receipt = r.kind == RowKind::Receipt;
    auto is = [&](const char* n) { return field.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("Tarih")) return receipt ? Regional::dateText(r.at.date()) : QString();
    if (is("FisNo")) return receipt ? QString::number(r.receiptNo) : QString();
    if (is("Uretici")) return producerText(r);
    if (is("TCKimlikNo")) return r.kind == RowKind::GrandTotal ? QString() : r.tcKimlik;
    if (is("Miktar")) return r.quantity.text();
    if (is("Randiman")) return receipt ? r.yield.plainText() : QString();
    if (is("BirimFiyat")) return receipt ? PriceTexts::unitPrice(r.unitPrice) : QString();
    if (is("Brut")) return QVariant::fromValue(r.gross);
    if (is("Net")) return QVariant::fromValue(r.net);
    if (is("Donem")) return m_s->periodText();
    if (field.startsWith(QLatin1String("Kesinti"), Qt::CaseInsensitive)) {
        bool ok = false;
        const int i = field.mid(7).toInt(&ok);
        if (ok && i >= 1 && i <= r.deducted.size()) return QVariant::fromValue(r.deducted[i - 1]);
    }
    return QVariant();
}

} // namespace MustahsilDokumu

// ------------------------------------------------------------------------------------ window

TFormMustahsilDokumu::TFormMustahsilDokumu(Session* session, QWidget* opener)
    : ToolWindow(opener, false), m_session(session), m_rows(new MustahsilDokumu::Rows(this))
{
    setObjectName(QStringLiteral("FormMustahsilDokumu"));
    setWindowTitle(QStringLiteral("Müstahsil Dökümü"));
    WidgetStyle::setPixelFont(this, 14);
    auto* g = new QGridLayout(this);
    g->setContentsMargins(14, 12, 14, 12);
    const QDate today = Clock::today();
    DateBaslangic = new QDateEdit(QDate(today.year(), today.month(), 1), this);
    DateBaslangic->setObjectName(QStringLiteral("DateBaslangic"));
    DateBitis = new QDateEdit(today, this);
    DateBitis->setObjectName(QStringLiteral("DateBitis"));
    for (QDateEdit* d : {DateBaslangic, DateBitis}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
        d->setMinimumHeight(34);
    }
    g->addWidget(WidgetStyle::captionLabel(QStringLiteral("Başlangıç Tarihi :"), this, 14, true), 0, 0);
    g->addWidget(DateBaslangic, 0, 1);
    g->addWidget(WidgetStyle::captionLabel(QStringLiteral("Bitiş Tarihi :"), this, 14, true), 1, 0);
    g->addWidget(DateBitis, 1, 1);
    auto* buttons = new QHBoxLayout;
    ButtonOnizle = new QPushButton(QStringLiteral("Önizle"), this);
    ButtonOnizle->setObjectName(QStringLiteral("ButtonOnizle"));
    ButtonYazdir = new QPushButton(QStringLiteral("Yazdır"), this);
    ButtonYazdir->setObjectName(QStringLiteral("ButtonYazdir"));
    ButtonPdf = new QPushButton(QStringLiteral("PDF"), this);
    ButtonPdf->setObjectName(QStringLiteral("ButtonPdf"));
    ButtonExcel = new QPushButton(QStringLiteral("Excel"), this);
    ButtonExcel->setObjectName(QStringLiteral("ButtonExcel"));
    ButtonKapat = new QPushButton(QStringLiteral("Kapat"), this);
    ButtonKapat->setObjectName(QStringLiteral("ButtonKapat"));
    for (QPushButton* b : {ButtonOnizle, ButtonYazdir, ButtonPdf, ButtonExcel, ButtonKapat}) {
        b->setMinimumHeight(42);
        WidgetStyle::setPixelFont(b, 14, true);
        buttons->addWidget(b);
    }
    g->addLayout(buttons, 2, 0, 1, 2);
    LabelOzet = new QLabel(QStringLiteral("Yalnızca günlük fiyatla girilen fişler (fiyat ve kesinti satırları olanlar) dökülür."), this);
    LabelOzet->setObjectName(QStringLiteral("LabelOzet"));
    LabelOzet->setWordWrap(true);
    g->addWidget(LabelOzet, 3, 0, 1, 2);

    m_report = makeReport(ReceiptLayouts::producerStatement({}), this,
                          {{ReceiptLayouts::dsProducerStatement, m_rows}, {ReceiptLayouts::dsProfile, session->tableUreticiler}});
    m_report->setObjectName(QStringLiteral("frxMustahsilDokumu"));

    connect(ButtonOnizle, &QPushButton::clicked, this, guarded(this, &TFormMustahsilDokumu::ButtonOnizleClick));
    connect(ButtonYazdir, &QPushButton::clicked, this, guarded(this, &TFormMustahsilDokumu::ButtonYazdirClick));
    connect(ButtonPdf, &QPushButton::clicked, this, guarded(this, &TFormMustahsilDokumu::ButtonPdfClick));
    connect(ButtonExcel, &QPushButton::clicked, this, guarded(this, &TFormMustahsilDokumu::ButtonExcelClick));
    connect(ButtonKapat, &QPushButton::clicked, this, &QWidget::close);
    resize(560, 220);
    centre();
}

bool TFormMustahsilDokumu::prepare()
{
    if (DateBitis->date() < DateBaslangic->date()) {
        Messages::warning(QStringLiteral("Bitiş tarihi başlangıç tarihinden önce olamaz."));
        return false;
    }
    m_rows->setStatement(nullptr);
    m_statement = MustahsilDokumu::build(m_session->baglanti, DateBaslangic->date(), DateBitis->date());
    const MustahsilDokumu::Row& total = m_statement.grandTotal();
    if (total.receipts == 0) {
        Messages::info(QStringLiteral("Bu dönemde günlük fiyatla girilmiş fiş yok."));
        return false;
    }
    LabelOzet->setText(QStringLiteral("%1 fiş, %2 kg; brüt %3 TL, kesinti %4 TL, net %5 TL.")
                           .arg(total.receipts).arg(total.quantity.text(), total.gross.text(), (total.gross - total.net).text(),
                                                    total.net.text()));
    m_rows->setStatement(&m_statement);
    m_report->setLayout(ReceiptLayouts::producerStatement(m_statement.deductionNames));
    return true;
}

void TFormMustahsilDokumu::ButtonOnizleClick()
{
    if (!prepare()) return;
    m_report->ShowReport();
}

void TFormMustahsilDokumu::ButtonYazdirClick()
{
    if (!prepare()) return;
    m_report->PrepareReport();
    m_report->printPrepared(true, 1);
}

void TFormMustahsilDokumu::ButtonPdfClick()
{
    if (!prepare()) return;
    QString path = m_pdfPath;
    if (path.isEmpty()) {
        path = Workbook::newExportPath(QStringLiteral("Mustahsil_Dokumu"));
        path.chop(5);
        path += QStringLiteral(".pdf");
    }
    m_report->PrepareReport();
    ReportPainter::writePdf(m_report->prepared(), path);
    m_lastSaved = path;
    Messages::info(QStringLiteral("PDF dosyası kaydedildi.\r\nDosya: %1").arg(QDir::toNativeSeparators(path)));
}

void TFormMustahsilDokumu::ButtonExcelClick()
{
    if (!prepare()) return;
    const QString path = Workbook::newExportPath(QStringLiteral("Mustahsil_Dokumu"));
    MustahsilDokumu::writeXlsx(m_statement, path);
    m_lastSaved = path;
    Workbook::handOver(path);
}

TFormMustahsilDokumu* openProducerStatement(Session* session, QWidget* opener)
{
    return openToolWindow(FormMustahsilDokumu, session, opener);
}
