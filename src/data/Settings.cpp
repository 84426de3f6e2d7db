#include "data/Settings.h"
#include "platform/Errors.h"
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {
// Only the user's own key: a value missing there reads empty, never one from a machine-wide
// or organisation-wide fallback.
QSettings* openCurrent()
{
    auto* s = new QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ZEMRA"), QStringLiteral("VELDORAN"));
    s->setFallbacksEnabled(false);
    return s;
}
}

namespace Settings {

QString read(const QString& name)
{
    std::unique_ptr<QSettings> s(openCurrent());
    s->sync();   // pick up what another reader or process wrote
    const QVariant v = s->value(name);
    if (!v.isValid() || v.isNull()) return QString();
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

void write(const QString& name, const QString& value)
{
    std::unique_ptr<QSettings> s(openCurrent());
    s->setValue(name, value);
    s->sync();
    if (s->status() != QSettings::NoError)
        throw AppError(QStringLiteral("Ayar yazılamadı: %1").arg(name));
}

bool contains(const QString& name)
{
    std::unique_ptr<QSettings> s(openCurrent());
    s->sync();
    return s->contains(name);
}

void remove(const QString& name)
{
    std::unique_ptr<QSettings> s(openCurrent());
    s->remove(name);
    s->sync();
}

QString currentKeyPath() { return QStringLiteral("Software\\ZEMRA\\VELDORAN"); }
QString legacyKeyPath() { return QStringLiteral("Software\\BELTUK\\FINDIK"); }

} // namespace Settings

void AnahtarTasi()
{
    QSettings legacy(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("BELTUK"), QStringLiteral("FINDIK"));
    legacy.setFallbacksEnabled(false);
#ifdef Q_OS_WIN
    const bool exists = !legacy.allKeys().isEmpty() || !legacy.childGroups().isEmpty();
#else
    const bool exists = QFileInfo::exists(legacy.fileName());
#endif
    if (!exists)
        throw AppError(QStringLiteral("Taşınacak anahtar bulunamadı: %1").arg(Settings::legacyKeyPath()));

    const QStringList names = legacy.childKeys();

    QSettings current(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ZEMRA"), QStringLiteral("VELDORAN"));
    current.setFallbacksEnabled(false);
    if (!current.isWritable())
        throw AppError(QStringLiteral("Yeni anahtar açılamadı veya oluşturulamadı: %1").arg(Settings::currentKeyPath()));

    // strings, integers and raw bytes keep their kind; an empty byte value is copied as empty
    for (const QString& name : names)
        current.setValue(name, legacy.value(name));
    current.sync();
    if (current.status() != QSettings::NoError)
        throw AppError(QStringLiteral("Yeni anahtar açılamadı veya oluşturulamadı: %1").arg(Settings::currentKeyPath()));

    legacy.clear();
    legacy.sync();
#ifndef Q_OS_WIN
    const QString file = legacy.fileName();
    if (QFileInfo::exists(file) && !QFile::remove(file))
        throw AppError(QStringLiteral("Eski anahtar silinemedi: %1").arg(Settings::legacyKeyPath()));
#else
    if (legacy.status() != QSettings::NoError)
        throw AppError(QStringLiteral("Eski anahtar silinemedi: %1").arg(Settings::legacyKeyPath()));
#endif
}
