#pragma once
#include "platform/ToolWindow.h"
#include <QPointer>
#include <QToolButton>

class Session;

// The receipt design window: one button opens the designer on the main window's intake
// receipt report, one closes the window.
class TFormTASARIMDIZAYN : public ToolWindow {
    Q_OBJECT
public:
    TFormTASARIMDIZAYN(Session* session, QWidget* opener);

    QToolButton* sSpeedButton17 = nullptr;
    QToolButton* sSpeedButton6 = nullptr;

public slots:
    void sSpeedButton17Click();
    void sSpeedButton6Click();

private:
    Session* m_session;
};

extern QPointer<TFormTASARIMDIZAYN> FormTASARIMDIZAYN;

// Clips a window to a rounded rectangle from (7, 7) to (width - 2, height - 2) with corner
// ellipses of 27 x 27 pixels, and redraws it.
void applyRoundedRegion(QWidget* window);
// "Fiş Tasarım Dizayn": creates the design window over the main window, shows it and rounds it.
TFormTASARIMDIZAYN* openDesignWindow(Session* session, QWidget* opener);
