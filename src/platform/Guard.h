#pragma once
#include <QString>
#include <functional>

// The general error display: what a handler raises is caught at the handler's entry point and
// shown here as a message box with its text; the program keeps running. Nothing is thrown
// through Qt's signal and event machinery.
namespace Guard {
// Shows `text` the way the program shows an error no handler caught (set by the application).
// `details` (a server's own words) go to the message's "Ayrıntılar" part.
void showError(const QString& text, const QString& details = QString());
void setErrorDisplay(std::function<void(const QString&)> display);
// The display of an error together with its details (the application's); it is asked before
// the text-only display.
void setDetailedErrorDisplay(std::function<void(const QString&, const QString&)> display);

// Runs a handler; whatever it raises is shown and goes no further. True when it ended normally.
bool run(const std::function<void()>& handler);

// For code the event loop calls where no message box may open (painting, a model read, a slot
// run from inside another handler's signal): whatever the handler raises is caught here and shown
// by showError once control is back in the event loop. The same text still waiting to be shown
// is not queued again. True when it ended normally; `error` (if given) gets the text otherwise.
bool runDeferred(const std::function<void()>& handler, QString* error = nullptr);
}

// A slot for connect(): calls obj->*handler() under Guard::run, ignoring the signal's arguments.
//   connect(Button3, &QPushButton::clicked, this, guarded(this, &IntakePanel::Button3Click));
template <class Obj, class Ret>
auto guarded(Obj* obj, Ret (Obj::*handler)())
{
    return [obj, handler] { Guard::run([&] { (obj->*handler)(); }); };
}
