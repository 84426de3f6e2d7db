// The intake panel of the main window: customer searches and pick, key filters, the save
// ("KAYDET"), the last-receipt reprint and the day box.
#include "app/MdiForm.h"
#include "accounts/FormCariListesi.h"
#include "platform/Regional.h"
#include "data/Settings.h"
#include "intake/FisToplamlari.h"
#include "intake/ReceiptPrinting.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include <QApplication>

namespace {

// Busy pointer and a disabled button for the length of a handler, however it ends.
class BusyGuard {
public:
    // Sets the wait cursor and disables the button at once; the destructor undoes both, so one
    // guard on the stack covers every return and every exception of the handler that holds it.
    explicit BusyGuard(QWidget* button) : m_button(button)
    {
        // Override cursors stack in Qt, so each set here is matched by exactly one restore in the
        // destructor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (m_button) m_button->setEnabled(false);
    }
    ~BusyGuard()
    {
        if (m_button) m_button->setEnabled(true);
        QApplication::restoreOverrideCursor();
    }
private:
    // A QPointer turns null if the button is destroyed while the guard lives, so the destructor
    // then skips it instead of touching a deleted widget.
    QPointer<QWidget> m_button;
};

// Shown by MusteriSec when the picked customer's BabaAdi field holds "1".
const QString kKaraListe = QStringLiteral("Cari/Müşteri Kara Listede Olduğundan İşlem Yapılmasına İzin Verilemiyor.");

// A number typed in one of the intake boxes; the error names the box.
double kutudanSayi(const QLineEdit* e, const QString& baslik)
{
    double v = 0;
    // A box whose text does not parse throws ConvertError with the box's caption and its text, so
    // the message says which box to mend.
    if (!Regional::tryNumber(e->text(), &v))
        throw ConvertError(QStringLiteral("%1 alanındaki '%2' geçerli bir sayı değil.").arg(baslik, e->text()));
    return v;
}

} // namespace

void TMdiForm::comboMusteriAdiChange()
{
    // The text is set again only when upper-casing changed it. The caret then always goes to the
    // end, unlike the note box, which keeps its caret.
    const QString up = TurkceBuyukHarf(comboMusteriAdi->text());
    if (up != comboMusteriAdi->text()) {
        comboMusteriAdi->setText(up);
    }
    comboMusteriAdi->setCursorPosition(comboMusteriAdi->text().size());
}

// The note box writes upper case, by the Turkish rule, wherever the caret is.
void TMdiForm::SiparisNotuChange()
{
    const QString up = TurkceBuyukHarf(SiparisNotu->text());
    if (up != SiparisNotu->text()) {
        const int caret = SiparisNotu->cursorPosition();
        SiparisNotu->setText(up);
        SiparisNotu->setCursorPosition(caret);
    }
}

// After a search: nothing found ends it quietly, one customer is picked at once; true when the
// search is done, false when several customers need the list.
bool TMdiForm::pickSearchResult()
{
    // The dataset holds the last search; zero rows ends quietly, more than one row is left to the
    // caller, and exactly one row is picked here.
    const int n = dsMUSTERILERIM->recordCount();
    if (n == 0) return true;
    if (n > 1) return false;
    Dataset& d = *dsMUSTERILERIM;
    MusteriSec(d[QStringLiteral("AdiSoyadi")].asString(), d[QStringLiteral("TelefonNumarasi")].asString(),
               d[QStringLiteral("MusteriNo")].asString(), d[QStringLiteral("Aciklama")].asString(),
               d[QStringLiteral("BabaAdi")].asString());
    return true;
}

void TMdiForm::comboMusteriAdiKeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    const QString ad = comboMusteriAdi->text();
    if (ad.isEmpty()) return;
    dsMUSTERILERIM->close();
    // The name is wrapped in % on both sides, so any name containing the typed text matches; for
    // example, "ALİ" finds "VELİ ALİOĞLU".
    dsMUSTERILERIM->setCommandText(QStringLiteral("select * from Musteriler WHERE AdiSoyadi LIKE ") +
                                   quoted(QStringLiteral("%") + ad + QStringLiteral("%")) + QStringLiteral(" ORDER BY AdiSoyadi"));
    dsMUSTERILERIM->open();
    // With several matches, the customer list opens with the same name in its search box, and its
    // Return handler runs that search there.
    if (pickSearchResult()) return;
    TFormCARI_LISTESI* liste = openCustomerList(this);
    liste->Edit1->setText(ad);
    liste->Edit1KeyDown(Qt::Key_Return);
}

void TMdiForm::Edit5KeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    const QString tel = Edit5->text();
    if (tel.isEmpty()) return;
    dsMUSTERILERIM->close();
    // No % is added here, so the pattern matches only the telephone as typed.
    dsMUSTERILERIM->setCommandText(QStringLiteral("select * from Musteriler WHERE TelefonNumarasi LIKE ") + quoted(tel) +
                                   QStringLiteral("ORDER BY AdiSoyadi"));
    dsMUSTERILERIM->open();
    if (pickSearchResult()) return;
    TFormCARI_LISTESI* liste = openCustomerList(this);
    liste->Edit2->setText(tel);
    liste->Edit2->setFocus();
    liste->Edit2KeyDown(Qt::Key_Return);
}

// Called when the focus leaves the telephone box within this window (the wiring ignores focus
// taken by another window or a menu, when the box keeps the focus of its window).
void TMdiForm::Edit5Exit()
{
    const QString t = Edit5->text();
    // "05" is the prefix the box starts with; leaving the box with only that, or empty, runs no
    // search.
    if (!t.isEmpty() && t != QLatin1String("05"))
        Edit5KeyDown(Qt::Key_Return);
}

void TMdiForm::Edit6KeyDown(int key)
{
    // Return moves the caret from quantity to yield, and Edit26KeyDown then moves it from yield to
    // amount.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) Edit26->setFocus();
}

void TMdiForm::Edit26KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) Edit1->setFocus();
}

bool TMdiForm::Edit5KeyPress(QChar ch)
{
    // QChar(8) is backspace; every other character except 0 to 9 is refused.
    return ch == QChar(8) || (ch >= u'0' && ch <= u'9');
}

static bool decimalKey(const QString& text, QChar ch)
{
    // A comma may not come first or twice. For example, "" plus ',' is refused, "12" plus ',' is
    // accepted, and "12,5" plus ',' is refused.
    if (text.isEmpty() && ch == u',') return false;
    const bool digitOrBack = ch == QChar(8) || (ch >= u'0' && ch <= u'9');
    if (text.contains(u',')) return digitOrBack;
    return digitOrBack || ch == u',';
}

bool TMdiForm::Edit6KeyPress(QChar ch) { return decimalKey(Edit6->text(), ch); }
bool TMdiForm::Edit26KeyPress(QChar ch) { return decimalKey(Edit26->text(), ch); }

void TMdiForm::MusteriSec(const QString& adi, const QString& telefon, const QString& musteriNo,
                          const QString& aciklama, const QString& babaAdi, bool focusQuantity)
{
    // A blacklisted customer clears only the name box; the telephone and all panels stay as they
    // were.
    if (babaAdi == QLatin1String("1")) {
        Messages::warning(kKaraListe);
        comboMusteriAdi->clear();
        return;
    }
    comboMusteriAdi->setText(adi);
    comboMusteriAdiChange();
    Edit5->setText(telefon);
    MusteriNoGizli->setText(musteriNo);
    // A non-empty description shows the warning strip and starts Timer2; an empty one stops the
    // timer and hides both warning widgets.
    if (!aciklama.isEmpty()) {
        cariUyari->setText(aciklama);
        Timer2->start();
        cariUyariResim->setVisible(true);
        cariUyari->setVisible(true);
    } else {
        Timer2->stop();
        cariUyariResim->setVisible(false);
        cariUyari->setVisible(false);
    }
    Panel28->setVisible(true);
    // The movements are narrowed to this customer only while their totals are counted, then
    // widened again so that later users of the table see every row.
    tableCariHareketleri->setFilter(QStringLiteral("[MusteriNo]=") + quoted(musteriNo));
    tableCariHareketleri->setFiltered(true);
    const FisToplamlariSonuc t = FisToplamlari(*tableCariHareketleri);
    tableCariHareketleri->setFiltered(false);
    Label17->setText(QString::number(t.adet));
    Label18->setText(MiktarMetni(t.toplamMiktar));
    Label3->setText(RandimanMetni(t.genelRandiman));
    if (focusQuantity) Edit6->setFocus();
}

void TMdiForm::Button3Click()
{
    // The guard also re-enables Button3 after the early return on a validation failure.
    BusyGuard busy(Button3);

    // 1. validation, first failure only
    const QString ad = comboMusteriAdi->text();
    const QString tel = Edit5->text();
    QString hata;
    // Only the first failure is reported. For example, "0532123456" (10 digits) gets the 11-digit
    // message, and "15321234567" gets the "05" message.
    if (ad.trimmed().isEmpty()) hata = QStringLiteral("Müşteri Adı Boş Olamaz.");
    else if (tel.isEmpty()) hata = QStringLiteral("Müşteri Telefon Boş Olamaz.");
    else if (tel == QLatin1String("05")) hata = QStringLiteral("Müşteri Telefon Boş Olamaz.");
    else if (tel.size() != 11) hata = QStringLiteral("Müşteri Telefon Numarası 11 haneli olmalı.");
    else if (!tel.startsWith(QLatin1String("05"))) hata = QStringLiteral("Müşteri Telefon Numarası 05 ile başlamalı.");
    if (!hata.isEmpty()) {
        Messages::warning(hata);
        return;
    }

    try {
        // 2. the counter; the print settings are read by the print step itself
        const QString sayac = Settings::read(QStringLiteral("HizmetNo"));

        // 3. the receipt number; the counter moves on even if the save fails later
        tableUretimHizmet->setFiltered(false);
        tableUretimHizmet->refresh();
        qint64 no;
        // The first receipt ever is 7000001. Otherwise the stored counter plus one is used, or,
        // with no counter, one more than the largest HizmetNo in either table.
        if (tableUretimHizmet->isEmpty()) {
            no = 7000001;
        } else if (!sayac.isEmpty()) {
            no = Regional::toInteger(sayac) + 1;
        } else {
            tableuretim_hizmette_islemler->setFiltered(false);
            tableuretim_hizmette_islemler->refresh();
            const qint64 a = tableUretimHizmet->aggregate(Dataset::Agg::Max, QStringLiteral("HizmetNo")).toLongLong();
            const qint64 b = tableuretim_hizmette_islemler->aggregate(Dataset::Agg::Max, QStringLiteral("HizmetNo")).toLongLong();
            no = 1 + std::max(a, b);
        }
        while (tableUretimHizmet->locate(QStringLiteral("HizmetNo"), {no})) ++no;
        // The stored counter is the number this save uses, so the next save starts one above it.
        Settings::write(QStringLiteral("HizmetNo"), QString::number(no));

        // every number is read before anything is stored
        const double tutar = kutudanSayi(Edit1, QStringLiteral("TUTAR"));
        const double miktar = kutudanSayi(Edit6, QStringLiteral("FINDIK MİKTARI"));
        const double randiman = kutudanSayi(Edit26, QStringLiteral("RANDIMAN"));
        const QDateTime simdi = Clock::now();
        // Midnight of today: the movement's Tarih, and the base of TamamlamaTarihi one year ahead.
        const QDateTime bugun(simdi.date(), QTime(0, 0));
        const QString not_ = SiparisNotu->text();

        // 4-6. balance, customer, receipt and movement: all stored or none
        try {
            Transaction t(baglanti);
            // over every stored customer, whatever an earlier save or another window left
            tableMusteriler->setFiltered(false);
            tableMusteriler->refresh();
            qint64 musteriNo;
            double bakiye;
            // A customer is matched on name and telephone together. For example, an existing
            // ToplamBorc of 500 with a tutar of 200 becomes 300, and that posted value is read
            // back as the balance.
            if (tableMusteriler->locate(QStringLiteral("AdiSoyadi;TelefonNumarasi"), {ad, tel})) {
                Dataset& m = *tableMusteriler;
                m.edit();
                bakiye = m[QStringLiteral("ToplamBorc")].asFloat() - tutar;
                m[QStringLiteral("ToplamBorc")].setAsFloat(bakiye);
                m.post();
                musteriNo = m[QStringLiteral("MusteriNo")].asInteger();
                bakiye = m[QStringLiteral("ToplamBorc")].asFloat();
            } else {
                Dataset& m = *tableMusteriler;
                m.append();
                m[QStringLiteral("AdiSoyadi")].setAsString(ad);
                m[QStringLiteral("TelefonNumarasi")].setAsString(tel);
                // A new customer starts with a debt of minus the amount, and MusteriNo is read
                // only after post.
                m[QStringLiteral("ToplamBorc")].setAsFloat(-tutar);
                m.post();
                musteriNo = m[QStringLiteral("MusteriNo")].asInteger();
                bakiye = m[QStringLiteral("ToplamBorc")].asFloat();
                // After the new row is refreshed into view, the customer table is narrowed to that
                // customer alone.
                m.refresh();
                dsMUSTERILERIM->refresh();
                m.setFilter(QStringLiteral("[MusteriNo]=") + quoted(musteriNo));
                m.setFiltered(true);
            }

            Dataset& r = *tableUretimHizmet;
            r.append();
            r[QStringLiteral("SiparisNotu")].setAsString(not_);
            r[QStringLiteral("HizmetNo")].setAsInteger(no);
            r[QStringLiteral("MusteriNo")].setAsInteger(musteriNo);
            r[QStringLiteral("MusteriAdi")].setAsString(ad);
            r[QStringLiteral("MusteriTelefon")].setAsString(tel);
            r[QStringLiteral("FindikMiktari")].setAsFloat(miktar);
            r[QStringLiteral("Tutar")].setAsFloat(tutar);
            r[QStringLiteral("RANDIMAN")].setAsFloat(randiman);
            r[QStringLiteral("indirim")].setAsFloat(0);
            r[QStringLiteral("ParaAlindi")].setAsInteger(0);
            r[QStringLiteral("islemTipi")].setAsString(QStringLiteral("FINDIK ALIMI"));
            r[QStringLiteral("Hazir")].setAsInteger(0);
            r[QStringLiteral("Teslimat")].setAsInteger(0);
            r[QStringLiteral("VerilisTarihi")].setAsDateTime(simdi);
            r[QStringLiteral("Tarih")].setAsDateTime(simdi);
            r[QStringLiteral("TeslimatTarihi")].setAsDateTime(simdi);
            // TamamlamaTarihi is set to midnight today plus 365 days, not to the current time.
            r[QStringLiteral("TamamlamaTarihi")].setAsDateTime(bugun.addDays(365));
            r[QStringLiteral("KullaniciAdi")].setAsString(kullaniciAdi->text());
            r[QStringLiteral("SMS")].setAsInteger(0);
            r.post();

            Dataset& c = *tableCariHareketleri;
            // The movement view is widened so that the append goes into the full table.
            c.setFiltered(false);
            c.append();
            c[QStringLiteral("Tarih")].setAsDateTime(bugun);
            c[QStringLiteral("DetayliTarih")].setAsDateTime(simdi);
            c[QStringLiteral("SatisNo")].setAsString(QString::number(no));
            c[QStringLiteral("Borc")].setAsFloat(0);
            // HizmetTutar and Alacak both carry minus the amount, Borc stays 0, and Bakiye is the
            // customer's balance after this purchase.
            c[QStringLiteral("HizmetTutar")].setAsFloat(-tutar);
            c[QStringLiteral("Alacak")].setAsFloat(-tutar);
            c[QStringLiteral("islemTipi")].setAsString(QStringLiteral("FINDIK"));
            c[QStringLiteral("HareketTipi")].setAsString(QStringLiteral("FINDIK ALIMI"));
            c[QStringLiteral("Aciklama")].setAsString(QString::number(no) + QStringLiteral(" nolu Hizmet."));
            c[QStringLiteral("Bakiye")].setAsFloat(bakiye);
            c[QStringLiteral("MusteriAdi")].setAsString(ad);
            c[QStringLiteral("MusteriNo")].setAsString(QString::number(musteriNo));
            c[QStringLiteral("KullaniciTuru")].setAsString(kullaniciTipi->text());
            c[QStringLiteral("KullaniciAdi")].setAsString(kullaniciAdi->text());
            c[QStringLiteral("FindikMiktari")].setAsFloat(miktar);
            c[QStringLiteral("RANDIMAN")].setAsFloat(randiman);
            c.post();

            t.commit();
        } catch (...) {
            // the views forget rows that were rolled back, and no view stays narrowed to a
            // customer that was never stored
            tableMusteriler->cancel();
            tableMusteriler->setFiltered(false);
            for (Dataset* d : {tableMusteriler, tableUretimHizmet, tableCariHareketleri, dsMUSTERILERIM}) {
                d->cancel();
                d->refresh();
            }
            throw;
        }

        // 7. the customer box closes
        Panel28->setVisible(false);

        // 8. receipt output by the print mode
        IntakeReceiptTexts fis;
        fis.musteriAdi = ad;
        fis.telefon = tel;
        // The receipt prints the boxes' texts as typed, not the parsed numbers.
        fis.miktar = Edit6->text();
        fis.hizmetNo = QString::number(no);
        fis.siparisNotu = not_;
        fis.randiman = Edit26->text();
        fis.tutar = Edit1->text();
        fis.tarih = Regional::dateTimeText(simdi);
        try {
            // If printing fails, the stored purchase's boxes are cleared and the day box is
            // recounted before the error reaches the messages below.
            printNewIntakeReceipt(this, fis);
        } catch (...) {
            // the purchase is stored; clear the boxes so it is not entered twice
            clearIntakeFields();
            refreshDayBox();
            throw;
        }

        // 9-10. fresh boxes and day box
        clearIntakeFields();
        refreshDayBox();
    } catch (const DbError& e) {
        // Exceptions outside these three types leave the handler, and the guard still restores the
        // button and cursor.
        Messages::error(QStringLiteral("Veritabanı hatası oluştu: ") + e.text());
    } catch (const AppError& e) {
        Messages::error(QStringLiteral("Hata oluştu: ") + e.text());
    } catch (const std::exception& e) {
        Messages::error(QStringLiteral("Hata oluştu: ") + QString::fromLocal8Bit(e.what()));
    }
}

void TMdiForm::clearIntakeFields()
{
    // The yield box Edit26 is not among those cleared.
    comboMusteriAdi->clear();
    Edit5->clear();
    Edit6->clear();
    SiparisNotu->clear();
    Edit1->clear();
    // the next purchase starts at the name
    comboMusteriAdi->setFocus();
}

void TMdiForm::refreshDayBox()
{
    Dataset& r = *tableUretimHizmet;
    r.setFiltered(false);
    // The receipts are narrowed to today only for counting, then widened again. Label14 shows
    // quantity and yield as "quantity / yield".
    r.setFilter(GunAraligiKosulu(Clock::today(), Clock::today()));
    r.setFiltered(true);
    const FisToplamlariSonuc t = FisToplamlari(r);
    r.setFiltered(false);
    Label14->setText(MiktarMetni(t.toplamMiktar) + QStringLiteral(" / ") + RandimanMetni(t.genelRandiman));
}

void TMdiForm::Button38Click()
{
    Dataset& r = *tableUretimHizmet;
    // The table is widened and re-read, so the last row is the last stored receipt from any desk.
    r.setFiltered(false);
    r.refresh();
    r.last();
    // A negative key is taken to mean there is no receipt to print.
    if (r.currentKey() < 0) {
        Messages::info(QStringLiteral("Yazdırılacak fiş bulunamadı."));
        return;
    }
    try {
        reprintStoredReceipt(this, &r);
    } catch (...) {
        // The table returns to its first row whether or not the reprint succeeds.
        r.first();
        throw;
    }
    r.first();
}
