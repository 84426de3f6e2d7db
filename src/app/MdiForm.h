#pragma once
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <memory>

class Database;
class IntakePanel;
class Session;

// The main window: command bar, the intake panel, theme selector. Creates the session (the
// connection, the shared views and reports) and hands it to every window it opens.
class TMdiForm : public QMainWindow {
    Q_OBJECT
public:
    // Takes the opened database; creation runs the start-up steps (scaling, legacy settings,
    // theme, workplace name, day box).
    explicit TMdiForm(std::unique_ptr<Database> db, QWidget* parent = nullptr);
    ~TMdiForm() override;

    Session* session = nullptr;
    IntakePanel* intake = nullptr;     // GroupBox1

    // Screen width used for scaling; tests set it before creating the window.
    static int& screenWidthOverride;
    static double scaleDivisor(int screenWidth);   // 0 when the width is not scaled

    void showWorkplaceName(const QString& name);

public slots:
    void FormShow();
    void sSkinSelector1Change();
    void Button25Click();
    void Button2Click();
    void sSpeedButton4Click();
    void sSpeedButton59Click();
    void MenuItem6Click();
    void N2Click();
    void MenuItem3Click();
    void MenuGunlukFiyatClick();
    void MenuMustahsilDokumuClick();
    void V2Click();
    void Gvenlik1Click();
    void MenuSunucuClick();
    void Kantar1Click();
    void sSpeedButton8Click();
    void sSpeedButton5Click();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // top bar
    QFrame* sPanel2 = nullptr;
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
    QAction* MenuGunlukFiyat = nullptr;        // Ayarlar: the day's price and deductions
    QAction* MenuMustahsilDokumu = nullptr;    // Raporlar: the accountant's period report
    QAction* V2 = nullptr;
    QAction* Gvenlik1 = nullptr;
    QAction* MenuSunucu = nullptr;
    QAction* Kantar1 = nullptr;
    QFrame* Panel1 = nullptr;
    QFrame* sPanel1 = nullptr;     // status strip

    void FormCreate();
    void buildUi();
    void openCustomerListFor(const QString& name, const QString& telephone);
    bool m_shownOnce = false;
    QString startTheme();         // moves legacy settings, then the stored (or default) theme
    QString m_startTheme;
    // The window fits what the intake shows: the day's price strip and the weighing row come
    // and go with the desk's settings. The window grows while the screen has room; where it has
    // none, everything is drawn a little smaller until it fits.
    void fitToContent();
    void rescale(double factor);
    double m_factor = 1.0;        // the scale the widgets are drawn at now
    double m_screenFactor = 1.0;  // the scale the screen gives them
    int m_baseHeight = 0;         // the window's height at the screen's scale, without the extra rows
    int m_baseWidth = 0;          // and its width
    bool m_fitQueued = false;
};

extern QPointer<TMdiForm> MdiForm;
