/*
 * Builds a three-button window: export every customer to a workbook, open the import window, or
 * close. exportCustomersWorkbook reopens the session's shared customer view inside a ViewScope, so
 * the export sees all customers whatever filter another window set. It then writes a title, the
 * headings, one row per customer and a total line. The import button relays the import window's
 * customersImported signal as this window's own signal, for the finance window to react to.
 */
#include "accounts/FormExcelSec.h"
#include "platform/WidgetStyle.h"
#include "accounts/FormExceldenAktar.h"
#include "data/Session.h"
#include "data/ViewScope.h"
#include "platform/Guard.h"
#include "platform/Messages.h"
#include "platform/Money.h"
#include "platform/Workbook.h"
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TFormExcelSec> FormExcelSec;

namespace {
// A large touch button with no padding and a 320 by 96 minimum; adjustSize then fits the window
// around the three stacked buttons.
QPushButton* bigButton(const QString& name, const QString& text, const QString& colour, QWidget* parent)
{
    WidgetStyle::ButtonLook look;
    look.fontPx = 17;
    look.minimum = QSize(320, 96);
    look.radius = 8;
    look.padding.clear();
    return WidgetStyle::colourButton(name, text, colour, parent, look);
}
}

TFormExcelSec::TFormExcelSec(Session* session, QWidget* opener) : ToolWindow(opener, true), m_session(session)
{
    setObjectName(QStringLiteral("FormExcelSec"));
    setWindowTitle(QStringLiteral("FormExcelSec"));
    setStyleSheet(QStringLiteral("TFormExcelSec { border: 2px solid #51a8ff; }"));
    sButton1 = bigButton(QStringLiteral("sButton1"), QStringLiteral("CARİ/MÜŞTERİLERİ\nEXCEL OLARAK\nDIŞARI AKTAR"), QStringLiteral("#2e9d4f"), this);
    sButton2 = bigButton(QStringLiteral("sButton2"), QStringLiteral("CARİ/MÜŞTERİLERİ\nEXCEL OLARAK\nİÇERİ AKTAR"), QStringLiteral("#1e6fd9"), this);
    sButton3 = bigButton(QStringLiteral("sButton3"), QStringLiteral("KAPAT"), QStringLiteral("#d32f2f"), this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(16, 16, 16, 16);
    lay->setSpacing(12);
    lay->addWidget(sButton1);
    lay->addWidget(sButton2);
    lay->addWidget(sButton3);
    connect(sButton1, &QPushButton::clicked, this, guarded(this, &TFormExcelSec::sButton1Click));
    connect(sButton2, &QPushButton::clicked, this, guarded(this, &TFormExcelSec::sButton2Click));
    connect(sButton3, &QPushButton::clicked, this, guarded(this, &TFormExcelSec::sButton3Click));
    adjustSize();
    centre();
}

TFormExcelSec::~TFormExcelSec() = default;

QString exportCustomersWorkbook(Session* session, const QString& path)
{
    Dataset* musteriler = session->tableMusteriler;
    // every customer, whatever another window has narrowed the shared view to
    ViewScope scope(musteriler);
    // Closing and reopening makes the count and rows below come from a new run of the view's
    // query.
    musteriler->close();
    musteriler->open();
    scope.clearFilter();
    if (musteriler->recordCount() == 0) {
        Messages::info(QStringLiteral("Lütfen Önce Müşteri Ekleyiniz."));
        return QString();
    }

    // Cells are addressed by 1-based row and column: title in row 1, headings in row 2, customers
    // from row 3.
    Workbook::Writer w(QStringLiteral("Sayfa1"), Workbook::Writer::Order::RowByRow);
    w.setBold(1, 1);
    w.setText(1, 1, QStringLiteral("ZEMRA"));
    const QStringList headings{QStringLiteral("MÜŞTERİ NO"), QStringLiteral("MÜŞTERİ ADI SOYADI"),
                               QStringLiteral("TELEFON NUMARASI"), QStringLiteral("BAKİYE")};
    for (int c = 0; c < headings.size(); ++c) {
        w.setBold(2, c + 1);
        w.setText(2, c + 1, headings[c]);
    }
    int i = 0;
    Money toplam;
    const Field no = musteriler->fieldByName(QStringLiteral("MusteriNo"));
    const Field ad = musteriler->fieldByName(QStringLiteral("AdiSoyadi"));
    const Field tel = musteriler->fieldByName(QStringLiteral("TelefonNumarasi"));
    const Field borc = musteriler->fieldByName(QStringLiteral("ToplamBorc"));
    for (musteriler->first(); !musteriler->eof(); musteriler->next()) {
        // i counts customers, so customer i goes to row i + 2. With 5 customers they fill rows 3
        // to 7 and the total goes on row 8.
        ++i;
        w.setText(i + 2, 1, no.asString());
        w.setText(i + 2, 2, ad.asString());
        w.setText(i + 2, 3, tel.asString());
        const Money bakiye = borc.asMoney();
        w.setMoney(i + 2, 4, bakiye);
        // Balances are summed as Money. Rows are written with setMoney, while the total is written
        // as Money's text.
        toplam += bakiye;
    }
    // the total line stands directly under the last customer
    w.setBold(i + 3, 3);
    w.setText(i + 3, 3, QStringLiteral("TOPLAM :"));
    w.setBold(i + 3, 4);
    w.setText(i + 3, 4, toplam.text());
    w.autoFitColumns();
    w.save(path);
    return path;
}

void TFormExcelSec::sButton1Click()
{
    const QString path = exportCustomersWorkbook(m_session, Workbook::newExportPath(QStringLiteral("Musteriler")));
    // An empty path means there were no customers and the operator has already been told.
    if (path.isEmpty()) return;
    Workbook::handOver(path);
}

void TFormExcelSec::sButton2Click()
{
    auto* w = openToolWindow(FormExceldenAktar, m_session, static_cast<QWidget*>(this));
    // Relays the import window's signal as this window's customersImported.
    connect(w, &TFormExceldenAktar::customersImported, this, &TFormExcelSec::customersImported);
}

void TFormExcelSec::sButton3Click()
{
    close();
}

TFormExcelSec* openExcelChoiceWindow(Session* session, QWidget* opener)
{
    return openToolWindow(FormExcelSec, session, opener);
}
