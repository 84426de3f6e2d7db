#pragma once
#include "data/Session.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <memory>

class Report;

// The main window: command bar, intake panel, day box, workplace name. Owns the connection and
// the shared views. Intake handlers are implemented in src/intake/.
class TMdiForm : public QMainWindow {
    Q_OBJECT
public:
    // Takes the opened database; creation runs the start-up steps (scaling, legacy settings,
    // theme, workplace name, day box).
    explicit TMdiForm(std::unique_ptr<Database> db, QWidget* parent = nullptr);
    ~TMdiForm() override;

    Session* session = nullptr;
    Database* baglanti = nullptr;
    // the shared views under their own names
    Dataset* tableUreticiler = nullptr;
    Dataset* tableMusteriler = nullptr;
    Dataset* tableCariHareketleri = nullptr;
    Dataset* tableUretimHizmet = nullptr;
    Dataset* tableuretim_hizmette_islemler = nullptr;
    Dataset* tableUretimHizmet_iptal = nullptr;
    Dataset* tableFinans = nullptr;
    Dataset* tableKullanicilar = nullptr;
    Dataset* dsTABLO3 = nullptr;
    Dataset* dsMUSTERILERIM = nullptr;

    // report objects (created with the window)
    Report* frxUretimHizmetFormu = nullptr;
    Report* frxReportMusteriler = nullptr;
    Report* frxCariHesapEkstresi = nullptr;
    Report* frxCariFinans = nullptr;

    // top bar
    QFrame* sPanel2 = nullptr;
    QLabel* cariUyariResim = nullptr;
    QLabel* cariUyari = nullptr;
    QFrame* sPanel3 = nullptr;
    QComboBox* sSkinSelector1 = nullptr;
    // command bar
    QFrame* sPanel4 = nullptr;
    QScrollArea* sPageScroller2 = nullptr;
    QWidget* sPanel5 = nullptr;
    QToolButton* sSpeedButton4 = nullptr;
    QToolButton* sSpeedButton59 = nullptr;
    QToolButton* sSpeedButton2 = nullptr;
    QToolButton* sSpeedButton9 = nullptr;
    QToolButton* sSpeedButton8 = nullptr;
    QToolButton* sSpeedButton5 = nullptr;
    QMenu* MenuRAPORLAR = nullptr;
    QAction* MenuItem6 = nullptr;
    QMenu* MenuAYARLAR = nullptr;
    QAction* N2 = nullptr;
    QAction* MenuItem3 = nullptr;
    QAction* V2 = nullptr;
    QAction* Gvenlik1 = nullptr;
    QFrame* Panel1 = nullptr;
    // intake group
    QGroupBox* GroupBox1 = nullptr;
    QPushButton* Button25 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button38 = nullptr;
    QPushButton* Button1 = nullptr;
    QLineEdit* comboMusteriAdi = nullptr;
    QFrame* Panel21 = nullptr;     // telephone panel
    QLineEdit* Edit5 = nullptr;
    QFrame* Panel22 = nullptr;     // quantity panel
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit26 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* SiparisNotu = nullptr;
    QPushButton* Button3 = nullptr;
    QFrame* Panel28 = nullptr;     // customer box
    QLabel* Label17 = nullptr;
    QLabel* Label18 = nullptr;
    QLabel* Label3 = nullptr;
    QFrame* Panel26 = nullptr;     // day box
    QLabel* Label14 = nullptr;
    QLabel* sLabelFX2 = nullptr;   // workplace name
    QFrame* sPanel1 = nullptr;     // status strip
    // hidden holders
    QLabel* kullaniciAdi = nullptr;
    QLabel* kullaniciTipi = nullptr;
    QLabel* MusteriNoGizli = nullptr;
    QTimer* Timer2 = nullptr;

    // Screen width used for scaling; tests set it before creating the window.
    static int screenWidthOverride;
    static double scaleDivisor(int screenWidth);   // 0 when the width is not scaled

    void showWorkplaceName(const QString& name);   // label text and 11 px per character
    void refreshDayBox();                          // Label14 from today's receipts
    void clearIntakeFields();                      // after a save: name, telephone, quantity, note, amount
    bool pickSearchResult();                       // after a name or telephone search

public slots:
    void FormShow();
    void Timer2Timer();
    void sSkinSelector1Change();
    void Button25Click();
    void Button2Click();
    void Button38Click();
    void Button1Click();
    void Button3Click();
    void sSpeedButton4Click();
    void sSpeedButton59Click();
    void MenuItem6Click();
    void N2Click();
    void MenuItem3Click();
    void V2Click();
    void Gvenlik1Click();
    void sSpeedButton8Click();
    void sSpeedButton5Click();
    // intake
    void comboMusteriAdiChange();
    void SiparisNotuChange();
    void comboMusteriAdiKeyDown(int key);
    void Edit5KeyDown(int key);
    void Edit5Exit();
    void Edit6KeyDown(int key);
    void Edit26KeyDown(int key);
    // key filters: true when the typed character is kept
    bool Edit5KeyPress(QChar ch);
    bool Edit6KeyPress(QChar ch);
    bool Edit26KeyPress(QChar ch);
    void MusteriSec(const QString& adi, const QString& telefon, const QString& musteriNo,
                    const QString& aciklama, const QString& babaAdi, bool focusQuantity = true);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildUi();
    bool m_shownOnce = false;
};

extern QPointer<TMdiForm> MdiForm;
