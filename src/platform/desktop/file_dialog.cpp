// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace ticora {

namespace {

// Each letter whose cases differ becomes a bracket class of both, so "*.mp3" turns into
// "*.[mM][pP]3"; digits, wildcards and letters without case pass as they are.
QString caseInsensitive(const QString &pattern)
{
    QString result;
    for (const QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            result += u'[' + c.toLower() + c.toUpper() + u']';
        else
            result += c;
    }
    return result;
}

class DesktopFileDialog final : public FileDialog {
public:
    QString chooseFile(const QString &filter) override
    {
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Only the descriptions are shown, so the bracket classes stay out of the user's sight.
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setNameFilters(qtNameFilters(filter));
        const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        dialog.setDirectory(QFileInfo::exists(music) ? music : QDir::homePath());
        // A cancelled dialog, or one accepted with nothing chosen, gives an empty string.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }
};

} // namespace

std::unique_ptr<FileDialog> desktopFileDialog()
{
    return std::make_unique<DesktopFileDialog>();
}

QStringList qtNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Description and pattern are taken in pairs from the front, and a trailing description
    // without patterns is dropped: "Audio|*.mp3|Other" gives one filter, an empty filter none.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Empty patterns are skipped and each is trimmed: "Audio|*.mp3; *.ogg" gives "Audio
        // (*.[mM][pP]3 *.[oO][gG][gG])".
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString &pattern : patterns)
            pattern = caseInsensitive(pattern.trimmed());
        filters << parts[i] + u" ("_s + patterns.join(u' ') + u')';
    }
    return filters;
}

} // namespace ticora
