#include "SecurityHarness.h"
#include "data/Dataset.h"
#include "platform/Errors.h"
#include "data/Settings.h"
#include <QDir>
#include <QFile>
#include <QtTest>

class TestFormIsYeriAyari : public QObject {
    Q_OBJECT
private:
    static void touch(const QString& name)
    {
        QFile f(QDir::current().filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    static QStringList items(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    static void usePrinters(const QStringList& names)
    {
        TFormIsYeriAyari::printerNames = [names] { return names; };
    }

private slots:
    void init() { usePrinters({QStringLiteral("Kasa Yazıcısı"), QStringLiteral("Ofis Lazer")}); }

    void emptySettingsShowDefaults()
    {
        SecurityHarness h;
        h.main->N2Click();
        TFormIsYeriAyari* w = FormIsYeriAyari;
        QCOMPARE(w->windowTitle(), QStringLiteral("Genel Ayarlar"));
        QVERIFY(!h.main->isEnabled());
        QCOMPARE(w->Edit11->text(), QStringLiteral("1"));
        QCOMPARE(items(w->ComboBox5), QStringList({QStringLiteral("Kasa Yazıcısı"), QStringLiteral("Ofis Lazer")}));
        QCOMPARE(w->ComboBox5->currentIndex(), 0);
        QCOMPARE(w->ComboBox3->currentIndex(), -1);
        QVERIFY(w->sRadioButton6->isChecked());
        QVERIFY(!w->sRadioButton2->isChecked() && !w->sRadioButton10->isChecked());
        QVERIFY(!w->ComboBox5->isEditable() && !w->ComboBox3->isEditable());
        // opening stores nothing
        for (const char* name : {"YazdirmaAdedi", "TamamlaSatisFisi", "FisYazicisi2", "FisTasarim2"})
            QVERIFY2(!Settings::contains(QLatin1String(name)), name);
    }

    void printModeShown_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("checked");   // empty: none
        QTest::newRow("1") << "1" << "sRadioButton2";
        QTest::newRow("2") << "2" << "sRadioButton6";
        QTest::newRow("4") << "4" << "sRadioButton10";
        QTest::newRow("3") << "3" << "";
        QTest::newRow("text") << "x" << "";
    }
    void printModeShown()
    {
        QFETCH(QString, stored);
        QFETCH(QString, checked);
        SecurityHarness h;
        Settings::write(QStringLiteral("TamamlaSatisFisi"), stored);
        h.main->N2Click();
        QStringList on;
        for (auto* r : FormIsYeriAyari->findChildren<QRadioButton*>())
            if (r->isChecked())
                on << r->objectName();
        QCOMPARE(on, checked.isEmpty() ? QStringList() : QStringList{checked});
    }

    void printModeSaved_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("value");
        QTest::newRow("automatic") << "sRadioButton2" << "1";
        QTest::newRow("preview") << "sRadioButton6" << "2";
        QTest::newRow("disabled") << "sRadioButton10" << "4";
    }
    void printModeSaved()
    {
        QFETCH(QString, radio);
        QFETCH(QString, value);
        SecurityHarness h;
        Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("1"));
        h.main->N2Click();
        QTest::mouseClick(FormIsYeriAyari->findChild<QRadioButton*>(radio), Qt::LeftButton);
        QTest::mouseClick(FormIsYeriAyari->sBitBtn7, Qt::LeftButton);
        QCOMPARE(Settings::read(QStringLiteral("TamamlaSatisFisi")), value);
        QCOMPARE(Messages::shownTexts(),
                 QStringList{QString::fromUtf8("Tamamla Fiş Yazdırma Ayarlarınız Başarılı Bir Şekilde Kaydedilmiştir.")});
    }

    void printModeWithNoneSelectedWritesNothing()
    {
        SecurityHarness h;
        Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("3"));
        h.main->N2Click();
        FormIsYeriAyari->sBitBtn7Click();
        QCOMPARE(Settings::read(QStringLiteral("TamamlaSatisFisi")), QStringLiteral("3"));
        QCOMPARE(Messages::lastText(),
                 QString::fromUtf8("Tamamla Fiş Yazdırma Ayarlarınız Başarılı Bir Şekilde Kaydedilmiştir."));
    }

    void storedPrinterAndTemplateSelected()
    {
        SecurityHarness h;
        touch(QStringLiteral("b.fr3"));
        touch(QStringLiteral("a.fr3"));
        touch(QStringLiteral("Z.FR3"));
        touch(QStringLiteral("notes.txt"));
        touch(QStringLiteral("c.fr3.bak"));
        Settings::write(QStringLiteral("FisYazicisi2"), QStringLiteral("Ofis Lazer"));
        Settings::write(QStringLiteral("FisTasarim2"), QStringLiteral("b.fr3"));
        h.main->N2Click();
        TFormIsYeriAyari* w = FormIsYeriAyari;
        QCOMPARE(w->ComboBox5->currentText(), QStringLiteral("Ofis Lazer"));
        QCOMPARE(items(w->ComboBox3), QStringList({"a.fr3", "b.fr3", "Z.FR3"}));
        QCOMPARE(w->ComboBox3->currentText(), QStringLiteral("b.fr3"));

        w->ComboBox5->setCurrentIndex(0);
        w->ComboBox3->setCurrentIndex(2);
        QTest::mouseClick(w->sBitBtn9, Qt::LeftButton);
        QCOMPARE(Settings::read(QStringLiteral("FisYazicisi2")), QStringLiteral("Kasa Yazıcısı"));
        QCOMPARE(Settings::read(QStringLiteral("FisTasarim2")), QStringLiteral("Z.FR3"));
        QCOMPARE(Messages::shownTexts(), QStringList{QString::fromUtf8("İşleminiz Başarılı Bir Şekilde Kaydedilmiştir.")});
    }

    void unknownStoredNamesShowNoSelectionAndSurviveSave_data()
    {
        QTest::addColumn<QStringList>("printers");
        QTest::newRow("printer gone") << QStringList{QStringLiteral("Ofis Lazer")};
        QTest::newRow("no printers") << QStringList();
    }
    void unknownStoredNamesShowNoSelectionAndSurviveSave()
    {
        QFETCH(QStringList, printers);
        usePrinters(printers);
        SecurityHarness h;
        touch(QStringLiteral("fis.fr3"));
        Settings::write(QStringLiteral("FisYazicisi2"), QStringLiteral("Eski Yazıcı"));
        Settings::write(QStringLiteral("FisTasarim2"), QStringLiteral("silinmis.fr3"));
        h.main->N2Click();
        TFormIsYeriAyari* w = FormIsYeriAyari;
        QCOMPARE(w->ComboBox5->count(), printers.size());
        QCOMPARE(w->ComboBox5->currentIndex(), -1);
        QCOMPARE(items(w->ComboBox3), QStringList{QStringLiteral("fis.fr3")});
        QCOMPARE(w->ComboBox3->currentIndex(), -1);
        w->sBitBtn9Click();
        QCOMPARE(Settings::read(QStringLiteral("FisYazicisi2")), QStringLiteral("Eski Yazıcı"));
        QCOMPARE(Settings::read(QStringLiteral("FisTasarim2")), QStringLiteral("silinmis.fr3"));
        QCOMPARE(Messages::lastText(), QString::fromUtf8("İşleminiz Başarılı Bir Şekilde Kaydedilmiştir."));
    }

    void noPrintersAndNothingStoredWritesNothing()
    {
        usePrinters({});
        SecurityHarness h;
        h.main->N2Click();
        FormIsYeriAyari->sBitBtn9Click();
        QVERIFY(!Settings::contains(QStringLiteral("FisYazicisi2")));
        QVERIFY(!Settings::contains(QStringLiteral("FisTasarim2")));
    }

    void copiesSavedOnlyAsAWholeNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");   // empty: refused, the old value kept
        QTest::newRow("number") << "3" << "3";
        QTest::newRow("blanks around") << " 4 " << "4";
        QTest::newRow("the most") << "99" << "99";
        QTest::newRow("not a number") << "iki" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("fraction") << "2,5" << "";
        QTest::newRow("zero") << "0" << "";
        QTest::newRow("negative") << "-1" << "";
        QTest::newRow("too many") << "100" << "";
    }
    void copiesSavedOnlyAsAWholeNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        SecurityHarness h;
        Settings::write(QStringLiteral("YazdirmaAdedi"), QStringLiteral("2"));
        h.main->N2Click();
        QCOMPARE(FormIsYeriAyari->Edit11->text(), QStringLiteral("2"));
        FormIsYeriAyari->Edit11->setText(typed);
        QTest::mouseClick(FormIsYeriAyari->sBitBtn10, Qt::LeftButton);
        if (stored.isEmpty()) {
            QCOMPARE(Settings::read(QStringLiteral("YazdirmaAdedi")), QStringLiteral("2"));
            QCOMPARE(Messages::shownTexts(), QStringList{QStringLiteral("Yazdırma adedi 1 ile 99 arasında bir tam sayı olmalıdır.")});
            QCOMPARE(Messages::shown().first().kind, Messages::Kind::Warning);
        } else {
            QCOMPARE(Settings::read(QStringLiteral("YazdirmaAdedi")), stored);
            QCOMPARE(Messages::shownTexts(),
                     QStringList{QString::fromUtf8("Otomatik Yazdırma Adediniz Başarılı Bir Şekilde Kaydedilmiştir.")});
        }
    }

    void profileShownAndSaved()
    {
        SecurityHarness h([](Database* db) {
            db->exec(QStringLiteral("UPDATE Ureticiler SET UreticiAdi='ESKİ AD', KisiAdi='Ali', TelefonNumarasi='05321112233',"
                                    " Adres='Merkez', EpostaAdresi='a@b.c', InternetAdresi='www.x.com', Sehir='Ordu'"
                                    " WHERE UreticiNo=1"));
        });
        h.main->N2Click();
        QPointer<TFormIsYeriAyari> w = FormIsYeriAyari;
        QCOMPARE(w->Edit1->text(), QString::fromUtf8("ESKİ AD"));
        QCOMPARE(w->Edit2->text(), QStringLiteral("Ali"));
        QCOMPARE(w->Edit3->text(), QStringLiteral("05321112233"));
        QCOMPARE(w->Edit4->text(), QStringLiteral("Merkez"));
        QCOMPARE(w->Edit5->text(), QStringLiteral("a@b.c"));
        QCOMPARE(w->Edit6->text(), QStringLiteral("www.x.com"));

        w->Edit1->setText(QString::fromUtf8("YENİ FINDIK TİCARET"));
        w->Edit2->setText(QString::fromUtf8("Ayşe Çınar"));
        w->Edit3->setText(QStringLiteral("04521234567"));
        w->Edit4->setText(QString());
        w->Edit5->setText(QStringLiteral("bilgi@yeni.com.tr"));
        w->Edit6->setText(QStringLiteral("yeni.com.tr"));
        QTest::mouseClick(w->sSpeedButton1, Qt::LeftButton);

        Database* db = h.main->session->baglanti;
        auto col = [db](const char* c) {
            return db->scalar(QStringLiteral("SELECT %1 FROM Ureticiler WHERE UreticiNo=1").arg(QLatin1String(c)));
        };
        QCOMPARE(col("UreticiAdi").toString(), QString::fromUtf8("YENİ FINDIK TİCARET"));
        QCOMPARE(col("KisiAdi").toString(), QString::fromUtf8("Ayşe Çınar"));
        QCOMPARE(col("TelefonNumarasi").toString(), QStringLiteral("04521234567"));
        QVERIFY(!col("Adres").isNull());
        QCOMPARE(col("Adres").toString(), QString());
        QCOMPARE(col("EpostaAdresi").toString(), QStringLiteral("bilgi@yeni.com.tr"));
        QCOMPARE(col("InternetAdresi").toString(), QStringLiteral("yeni.com.tr"));
        QCOMPARE(col("Sehir").toString(), QStringLiteral("Ordu"));   // not part of the window

        QCOMPARE(h.main->intake->sLabelFX2->text(), QString::fromUtf8("YENİ FINDIK TİCARET"));
        QCOMPARE(Messages::shownTexts(), QStringList{QString::fromUtf8("Bilgileriniz Başarılı Bir Şekilde Güncellenmiştir.")});
        QCOMPARE(h.main->session->tableUreticiler->filter(), QStringLiteral("[UreticiNo]=1"));
        QVERIFY(h.main->session->tableUreticiler->filtered());
        QVERIFY(w && w->isVisible());   // the profile save does not close the window
    }

    void profileSaveWritesRowOneOnly()
    {
        SecurityHarness h([](Database* db) {
            db->exec(QStringLiteral("INSERT INTO Ureticiler (UreticiAdi) VALUES ('İKİNCİ')"));
        });
        // the main window's profile view stands on the second row when the window opens
        h.main->session->tableUreticiler->last();
        h.main->N2Click();
        QCOMPARE(FormIsYeriAyari->Edit1->text(), QString::fromUtf8("İKİNCİ"));
        FormIsYeriAyari->Edit1->setText(QStringLiteral("BİRİNCİ"));
        FormIsYeriAyari->sSpeedButton1Click();
        Database* db = h.main->session->baglanti;
        QCOMPARE(db->scalar(QStringLiteral("SELECT UreticiAdi FROM Ureticiler WHERE UreticiNo=1")).toString(),
                 QString::fromUtf8("BİRİNCİ"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT UreticiAdi FROM Ureticiler WHERE UreticiNo<>1")).toString(),
                 QString::fromUtf8("İKİNCİ"));
    }

    void profileSaveWithoutRowOneStoresNothing()
    {
        SecurityHarness h([](Database* db) {
            db->exec(QStringLiteral("INSERT INTO Ureticiler (UreticiAdi) VALUES ('İKİNCİ')"));
            db->exec(QStringLiteral("DELETE FROM Ureticiler WHERE UreticiNo=1"));
        });
        const QString label = h.main->intake->sLabelFX2->text();
        h.main->N2Click();
        FormIsYeriAyari->Edit1->setText(QStringLiteral("YOK"));
        QVERIFY_THROWS_EXCEPTION(AppError, FormIsYeriAyari->sSpeedButton1Click());
        QCOMPARE(h.main->session->baglanti->scalar(QStringLiteral("SELECT count(*) FROM Ureticiler")).toInt(), 1);
        QCOMPARE(h.main->session->baglanti->scalar(QStringLiteral("SELECT UreticiAdi FROM Ureticiler")).toString(),
                 QString::fromUtf8("İKİNCİ"));
        QCOMPARE(h.main->intake->sLabelFX2->text(), label);
        QVERIFY(Messages::shownTexts().isEmpty());
    }

    void closeEnablesMainWindow()
    {
        SecurityHarness h;
        h.main->N2Click();
        QPointer<TFormIsYeriAyari> w = FormIsYeriAyari;
        QTest::mouseClick(w->VeresiyeSatis, Qt::LeftButton);
        QVERIFY(h.main->isEnabled());
        SecurityHarness::flushDeletes();
        QVERIFY(w.isNull());
        QVERIFY(!Settings::contains(QStringLiteral("YazdirmaAdedi")));
    }
};

QTEST_MAIN(TestFormIsYeriAyari)
#include "test_formisyeriayari.moc"
