#include "platform/Guard.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include <exception>

namespace {
std::function<void(const QString&)>& display()
{
    static std::function<void(const QString&)> d;
    return d;
}
} // namespace

namespace Guard {

void setErrorDisplay(std::function<void(const QString&)> d) { display() = std::move(d); }

void showError(const QString& text)
{
    if (display()) display()(text);
    else Messages::error(text);
}

bool run(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const AppError& e) {
        showError(e.text());
    } catch (const std::bad_alloc&) {
        showError(QStringLiteral("Bellek yetersiz: işlem tamamlanamadı."));
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    } catch (...) {
        showError(QStringLiteral("Beklenmeyen bir hata oluştu."));
    }
    return false;
}

} // namespace Guard
