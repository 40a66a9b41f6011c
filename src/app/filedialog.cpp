// SPDX-License-Identifier: GPL-3.0-or-later
#include "filedialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <utility>

namespace qv {

namespace {
// A function-local static, so one script is shared by every dialog and exists from its first use.
FileDialog::Script& script() {
    static FileDialog::Script instance;
    return instance;
}
} // namespace

FileDialog::FileDialog(Mode how, QString caption, QString filters, QString suffix)
    : mode(how), title(std::move(caption)), filter(std::move(filters)),
      defaultSuffix(std::move(suffix)) {}

// Returns the previous script so a caller can put it back. An empty script means the real dialog
// is shown.
FileDialog::Script FileDialog::setScript(Script script) {
    return std::exchange(qv::script(), std::move(script));
}

QString FileDialog::suffixFor(const QString& chosen) const {
    // Takes the extension after the first "(*." up to a blank, ")" or "*". "Playlists (*.qvl
    // *.m3u)" gives "qvl"; "All files (*)" does not match and gives defaultSuffix.
    static const QRegularExpression pattern(QStringLiteral("\\(\\s*\\*\\.([^\\s)*]+)"));
    const QRegularExpressionMatch match = pattern.match(chosen);
    return match.hasMatch() ? match.captured(1) : defaultSuffix;
}

QString FileDialog::withSuffix(const QString& path) const {
    const QString suffix = suffixFor(chosenFilter);
    // A path that already has any extension is kept. With the filter above, "mix" becomes
    // "mix.qvl" and "mix.txt" stays as it is.
    if (suffix.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + suffix;
}

bool FileDialog::execute(QWidget* parent) {
    std::optional<QString> chosen;
    // Until a filter has been chosen, the first filter is taken as chosen.
    if (chosenFilter.isEmpty())
        chosenFilter = filter;
    // A script answers in place of the dialog. It sees this object, fileName and chosenFilter
    // included.
    if (script()) {
        chosen = script()(*this);
    } else {
        QFileDialog dialog(parent, title);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setAcceptMode(mode == Mode::Save ? QFileDialog::AcceptSave
                                                : QFileDialog::AcceptOpen);
        dialog.setFileMode(mode == Mode::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setNameFilters(QStringList{filter} + otherFilters +
                              QStringList{QStringLiteral("All files (*)")});
        dialog.selectNameFilter(chosenFilter);
        // The dialog adds the suffix itself: it must follow the filter chosen.
        dialog.setDefaultSuffix(suffixFor(chosenFilter));
        QObject::connect(
            &dialog, &QFileDialog::filterSelected, &dialog,
            [this, &dialog](const QString& now) { dialog.setDefaultSuffix(suffixFor(now)); });
        if (!fileName.isEmpty())
            dialog.selectFile(fileName);
        // On Cancel, chosen stays empty and fileName and chosenFilter keep their earlier values.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().constFirst();
            chosenFilter = dialog.selectedNameFilter();
        }
    }
    // An empty path from a script is taken as Cancel too.
    if (!chosen || chosen->isEmpty())
        return false;
    // Only a save path gets the filter's suffix; an opened path is kept as chosen.
    fileName = mode == Mode::Save ? withSuffix(*chosen) : *chosen;
    return true;
}

} // namespace qv
