/*
 * Runs a handler, catches anything it throws and turns it into one message text, plus details when
 * it is an AppError, then shows that text either at once (run) or on a later turn of the event
 * loop (runDeferred). Showing goes to the application's detailed display, else its text-only
 * display, else Messages::error. A null text stands for normal completion.
 */
#include "platform/Guard.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include <QCoreApplication>
#include <QSet>
#include <exception>

namespace {
std::function<void(const QString&)>& display()
{
    // A function-local static is built on first use, so a display can be set from any other
    // static's initialisation.
    static std::function<void(const QString&)> d;
    return d;
}
std::function<void(const QString&, const QString&)>& detailedDisplay()
{
    static std::function<void(const QString&, const QString&)> d;
    return d;
}
} // namespace

namespace Guard {

void setErrorDisplay(std::function<void(const QString&)> d) { display() = std::move(d); }
void setDetailedErrorDisplay(std::function<void(const QString&, const QString&)> d) { detailedDisplay() = std::move(d); }

void showError(const QString& text, const QString& details)
{
    if (detailedDisplay()) detailedDisplay()(text, details);
    else if (display()) display()(text);
    else Messages::error(text, QString(), details);
}

namespace {
// Runs the handler; the text of whatever it raised, or a null text when it ended normally.
// `details` gets the error's details.
QString failureOf(const std::function<void()>& handler, QString* details = nullptr)
{
    try {
        handler();
        return QString();
    } catch (const AppError& e) {
        if (details) *details = e.details();
        // A null text would read as success in the callers, so it is turned into an empty,
        // non-null one and the failure is still shown.
        return e.text().isNull() ? QStringLiteral("") : e.text();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Bellek yetersiz: işlem tamamlanamadı.");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Beklenmeyen bir hata oluştu.");
    }
}

QSet<QString>& waiting()
{
    static QSet<QString> w;
    return w;
}
} // namespace

bool run(const std::function<void()>& handler)
{
    QString details;
    const QString text = failureOf(handler, &details);
    if (text.isNull()) return true;
    showError(text, details);
    return false;
}

bool runDeferred(const std::function<void()>& handler, QString* error)
{
    QString details;
    const QString text = failureOf(handler, &details);
    if (text.isNull()) return true;
    if (error) *error = text;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        showError(text, details);   // no event loop to come back to
        return false;
    }
    // A text already queued and not yet shown is dropped, so a read that fails at every repaint
    // queues one message, not one per paint. The text leaves the set just before it is shown, so
    // the same failure raised later is queued again.
    if (!waiting().contains(text)) {
        waiting().insert(text);
        QMetaObject::invokeMethod(app, [text, details] {
            waiting().remove(text);
            showError(text, details);
        }, Qt::QueuedConnection);
    }
    return false;
}

} // namespace Guard
