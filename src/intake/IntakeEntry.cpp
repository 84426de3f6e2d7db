// PLACEHOLDER ON BRANCH `ui` ONLY: empty intake handlers so that the main window links before the
// intake module arrives. The real src/intake/IntakeEntry.cpp replaces this file at merge.
#include "app/MdiForm.h"

void TMdiForm::comboMusteriAdiChange() {}
void TMdiForm::comboMusteriAdiKeyDown(int) {}
void TMdiForm::Edit5KeyDown(int) {}
void TMdiForm::Edit5Exit() {}
void TMdiForm::Edit6KeyDown(int) {}
void TMdiForm::Edit26KeyDown(int) {}
bool TMdiForm::Edit5KeyPress(QChar) { return true; }
bool TMdiForm::Edit6KeyPress(QChar) { return true; }
bool TMdiForm::Edit26KeyPress(QChar) { return true; }
void TMdiForm::Button3Click() {}
void TMdiForm::Button38Click() {}
void TMdiForm::MusteriSec(const QString&, const QString&, const QString&, const QString&, const QString&, bool) {}
void TMdiForm::refreshDayBox() {}
