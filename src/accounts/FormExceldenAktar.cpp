#include "accounts/FormExceldenAktar.h"
#include "platform/WidgetStyle.h"
#include "data/Session.h"
#include "data/ViewScope.h"
#include "platform/DataGrid.h"
#include "platform/Errors.h"
#include "platform/Guard.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TFormExceldenAktar> FormExceldenAktar;
std::function<QString()> TFormExceldenAktar::chooseFile;

namespace {
const QString kSheetName = QStringLiteral("Sayfa1");
const QString kPartFolder = QStringLiteral("C:/ZEMRAVEL/");
const QString kSampleFile = QStringLiteral("ornek_musteriler.xls");

QPushButton* button(const QString& name, const QString& text, const QString& colour, QWidget* parent)
{
    return WidgetStyle::colourButton(name, text, colour, parent);
}
}

// ---------------------------------------------------------------- sheet rows

void SheetRows::setSheet(const Workbook::Sheet& sheet)
{
    m_sheet = sheet;
    m_fields.clear();
    const int columns = std::max(2, m_sheet.columnCount());
    for (int c = 0; c < columns; ++c) {
        // headings name the fields; a missing or repeated heading gets a column name
        QString name = m_sheet.cell(0, c).text().trimmed();
        if (name.isEmpty() || m_fields.contains(name, Qt::CaseInsensitive)) name = QStringLiteral("F%1").arg(c + 1);
        m_fields << name;
    }
    m_current = rowCount() > 0 ? 0 : -1;
    emit rowsReset();
}

void SheetRows::clear()
{
    m_sheet = Workbook::Sheet();
    m_fields.clear();
    m_current = -1;
    emit rowsReset();
}

QVariant SheetRows::valueAt(int row, const QString& field)
{
    const int c = m_fields.indexOf(field);
    if (c < 0) return QVariant();
    const Workbook::Cell& v = cell(row, c);
    if (v.isEmpty()) return QVariant();
    return v.text();
}

void SheetRows::setCurrentRow(int row)
{
    if (row == m_current) return;
    m_current = row;
    emit currentRowChanged(row);
}

// ---------------------------------------------------------------- window

TFormExceldenAktar::TFormExceldenAktar(Session* session, QWidget* opener) : ToolWindow(opener, true), m_session(session)
{
    setObjectName(QStringLiteral("FormExceldenAktar"));
    setWindowTitle(QStringLiteral("FormExceldenAktar"));
    setStyleSheet(QStringLiteral("TFormExceldenAktar { border: 2px solid #51a8ff; }"));

    BitBtn15 = button(QStringLiteral("BitBtn15"), QStringLiteral("Kullanım Talimatları"), QStringLiteral("#5b6b7c"), this);
    LabelSec = new QLabel(QStringLiteral("Excel'i Seç "), this);
    LabelSec->setObjectName(QStringLiteral("LabelSec"));
    LabelSec->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold;"));
    BitBtn18 = button(QStringLiteral("BitBtn18"), QStringLiteral("(*.xls)"), QStringLiteral("#1e6fd9"), this);
    sheetRows = new SheetRows(this);
    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSource(sheetRows);
    Label29 = new QLabel(this);
    Label29->setObjectName(QStringLiteral("Label29"));
    Label29->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold;"));
    BitBtn16 = button(QStringLiteral("BitBtn16"), QStringLiteral("Excel'i Veritabanına\nYükle / Güncelle"), QStringLiteral("#2e9d4f"), this);
    BitBtn21 = button(QStringLiteral("BitBtn21"), QStringLiteral("KAPAT"), QStringLiteral("#d32f2f"), this);
    LabelNot = new QLabel(QStringLiteral("NOT: Kullanım talimatını mutlaka okuyunuz."), this);
    LabelNot->setObjectName(QStringLiteral("LabelNot"));
    LabelNot->setStyleSheet(QStringLiteral("color: #d32f2f; font-weight: bold;"));

    connect(BitBtn15, &QPushButton::clicked, this, guarded(this, &TFormExceldenAktar::BitBtn15Click));
    connect(BitBtn18, &QPushButton::clicked, this, guarded(this, &TFormExceldenAktar::BitBtn18Click));
    connect(BitBtn16, &QPushButton::clicked, this, guarded(this, &TFormExceldenAktar::BitBtn16Click));
    connect(BitBtn21, &QPushButton::clicked, this, guarded(this, &TFormExceldenAktar::BitBtn21Click));

    auto* top = new QHBoxLayout;
    top->addWidget(BitBtn15);
    top->addStretch(1);
    top->addWidget(LabelSec);
    top->addWidget(BitBtn18);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label29);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn16);
    bottom->addWidget(BitBtn21);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(14, 12, 14, 12);
    lay->addLayout(top);
    lay->addWidget(DBGrid1, 1);
    lay->addWidget(LabelNot);
    lay->addLayout(bottom);
    resize(820, 560);
    centre();
}

TFormExceldenAktar::~TFormExceldenAktar() = default;

QString TFormExceldenAktar::sampleFolder()
{
    if (QDir(kPartFolder).exists()) return kPartFolder;
    const QString app = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {app + QStringLiteral("/ornek"), app + QStringLiteral("/../share/veldoran/ornek")}) {
        if (QFileInfo::exists(candidate + QLatin1Char('/') + kSampleFile))
            return QDir::cleanPath(QDir(candidate).absolutePath()) + QLatin1Char('/');
    }
    return kPartFolder;
}

QString TFormExceldenAktar::instructionsText()
{
    return QStringLiteral(".xls örnek dosyayı, ") + sampleFolder() +
           QStringLiteral(" Konumundan bulabilirsiniz.\n\n İLK SATIR BAŞLIK GÖREVİ GÖRMEKTEDİR BOŞ BIRAKINIZ.\n"
                          "EXCEL SAYFANIZIN ADI \"Sayfa1\" OLARAK BELİRLEMENİZ GEREKİR.  \n\n"
                          "1.SUTUN Müşteri Adını barındırmalıdır. \n"
                          "2.SUTUN Ürünün Telefon Numarasını barındırmalıdır. \n"
                          "Ve en önemlisi Telefon 05 ile başlamalı ve 11 basmak olmalıdır.");
}

void TFormExceldenAktar::BitBtn15Click()
{
    Messages::info(instructionsText());
}

void TFormExceldenAktar::unload()
{
    m_loaded = false;
    sheetRows->clear();
}

void TFormExceldenAktar::BitBtn18Click()
{
    if (m_loaded) {
        Messages::info(QStringLiteral("Aktif Bir işleminiz bulunmktadır."));
        return;
    }
    QString path;
    if (chooseFile) {
        path = chooseFile();
    } else {
        Messages::NormalPointer pointer;
        path = QFileDialog::getOpenFileName(Messages::parentWidget(), QString(), QString(),
                                            QStringLiteral("Excel (*.xls *.xlsx)"));
    }
    if (path.isEmpty()) return;
    loadFile(path);
}

void TFormExceldenAktar::loadFile(const QString& path)
{
    // a file that can't be read, or has no sheet of that name, loads nothing
    QProgressDialog reading(QStringLiteral("Excel dosyası okunuyor..."), QString(), 0, 100, this);
    reading.setWindowTitle(windowTitle());
    reading.setMinimumDuration(300);   // a small file is read before anything shows
    reading.setValue(0);
    const Workbook::Book book = Workbook::read(path, [&](int percent) { reading.setValue(percent); });
    const Workbook::Sheet* sheet = book.sheet(kSheetName);
    if (!sheet)
        throw AppError(QStringLiteral("Excel dosyasında \"Sayfa1\" adlı sayfa bulunamadı. "
                                      "Lütfen sayfa adını kontrol edip tekrar deneyiniz."));
    sheetRows->setSheet(*sheet);
    DBGrid1->setSource(sheetRows);   // the sheet's headings are the grid's columns
    const int n = sheetRows->rowCount();
    Label29->setText(QStringLiteral("Toplam Müşteri Sayısı :") + QString::number(n));

    for (int r = 0; r < n; ++r) {
        const QString ad = sheetRows->cell(r, 0).text();
        const QString tel = sheetRows->cell(r, 1).text();
        QString message;
        if (ad.isEmpty())
            message = QStringLiteral("Müşteri Adı Soyadı Boş Satırlar mevcut Lütfen Excel dosyanızı kontrol edip tekrar deneyiniz.");
        else if (tel.isEmpty())
            message = QStringLiteral("Telefon Numarası Boş Satırlar mevcut Lütfen Excel dosyanızı kontrol edip tekrar deneyiniz.");
        else if (tel.size() != 11)
            message = QStringLiteral("Telefon Numarası 11 haneli olamayan Satırlar mevcut Lütfen Excel dosyanızı kontrol edip tekrar deneyiniz.");
        else if (!tel.startsWith(QStringLiteral("05")))
            message = QStringLiteral("Telefon Numarası 05 ile başlamayan Satırlar mevcut Lütfen Excel dosyanızı kontrol edip tekrar deneyiniz.");
        if (!message.isEmpty()) {
            unload();
            Messages::warning(message);
            return;
        }
    }
    m_loaded = true;
    DBGrid1->setColumnWidthPercent(0, 62.3);
    DBGrid1->setColumnWidthPercent(1, 33.84);
}

void TFormExceldenAktar::BitBtn16Click()
{
    if (!m_loaded || sheetRows->rowCount() == 0) {
        Messages::info(QStringLiteral("Lütfen önce excel verisi ekleyiniz."));
        return;
    }
    Dataset* musteriler = m_session->tableMusteriler;
    ViewScope scope(musteriler);
    int hatali = 0;
    const int n = sheetRows->rowCount();
    // one transaction for speed; what was stored before an error on adding stays stored
    Transaction t(m_session->baglanti);
    for (int r = 0; r < n; ++r) {
        const QString ad = sheetRows->cell(r, 0).text();
        const QString tel = sheetRows->cell(r, 1).text();
        // among all customers, also those stored since the view was opened (by this walk too)
        const QVariant found = m_session->baglanti->scalar(
            QStringLiteral("SELECT MusteriNo FROM Musteriler WHERE TelefonNumarasi=? LIMIT 1"), {tel});
        if (found.isNull()) {
            try {
                scope.clearFilter();
                musteriler->append();
                (*musteriler)[QStringLiteral("AdiSoyadi")].setAsString(ad);
                (*musteriler)[QStringLiteral("TelefonNumarasi")].setAsString(tel);
                (*musteriler)[QStringLiteral("ToplamBorc")].setAsMoney(Money());
                musteriler->post();
            } catch (...) {
                musteriler->cancel();
                t.commit();
                throw;
            }
        } else {
            try {
                scope.setFilter(QStringLiteral("[TelefonNumarasi]=") + quoted(tel));
                musteriler->edit();
                (*musteriler)[QStringLiteral("AdiSoyadi")].setAsString(ad);
                (*musteriler)[QStringLiteral("TelefonNumarasi")].setAsString(tel);
                musteriler->post();
            } catch (const std::exception&) {
                musteriler->cancel();
                ++hatali;
            }
        }
    }
    t.commit();
    Messages::info(QStringLiteral("İşleminiz Başarılı bir şekilde gerçekleştirilmiştir.\nKaydedilirken Sorun Yaşanan : ") +
                   QString::number(hatali));
    emit customersImported();
    close();
}

void TFormExceldenAktar::BitBtn21Click()
{
    close();
}
