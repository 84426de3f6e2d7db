/*
 * Builds the program's open and save file dialogs from one helper that runs Qt's own QFileDialog
 * modally, with an icon provider that works out each entry's icon and kind from its file name's
 * extension alone, so listing a folder never opens the files in it. The two public functions only
 * pass their arguments on and differ in accept mode; a cancel, or an accept with no file selected,
 * yields a null string.
 */
#include "platform/FileDialogs.h"
#include <QAbstractFileIconProvider>
#include <QFileDialog>
#include <QMimeDatabase>

namespace {

// icons and kinds from the file's name, never from its contents
class NameOnlyIcons : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType t) const override { return QAbstractFileIconProvider::icon(t); }
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isDir()) return QAbstractFileIconProvider::icon(Folder);
        // When the theme has no icon of the MIME type's name, the generic file icon is used.
        return QIcon::fromTheme(byName(info).iconName(), QAbstractFileIconProvider::icon(File));
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir()) return QAbstractFileIconProvider::type(info);
        return byName(info).comment();
    }
private:
    static QMimeType byName(const QFileInfo& info) { return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension); }
};

QString run(QWidget* parent, const QString& caption, const QString& start, const QString& filter, QFileDialog::AcceptMode mode)
{
    // Declared before the dialog, so it is destroyed after it and stays valid for as long as the
    // dialog can ask it for icons.
    NameOnlyIcons icons;
    QFileDialog d(parent, caption, start, filter);
    // the platform's own dialog would read the files in this process as well
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    d.setIconProvider(&icons);
    d.setAcceptMode(mode);
    // A save may name a file that does not exist yet; an open accepts only an existing one.
    d.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return QString();
    return d.selectedFiles().constFirst();
}

} // namespace

namespace FileDialogs {

QString saveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter)
{
    return run(parent, caption, start, filter, QFileDialog::AcceptSave);
}

QString openFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter)
{
    return run(parent, caption, start, filter, QFileDialog::AcceptOpen);
}

} // namespace FileDialogs
