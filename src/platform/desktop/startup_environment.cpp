// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "startup_environment.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace ticora {

std::optional<QString> missingDisplay()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY")
        || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return std::nullopt;
    return u"no graphical display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"_s;
}

void prepareDesktopEnvironment()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsSet("DISPLAY")
        && qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

void prepareApplication()
{
    QApplication::setApplicationName(u"Ticora"_s);
    QApplication::setApplicationVersion(u"2.0"_s);
    QApplication::setDesktopFileName(u"ticora"_s);
    // The boxes' and the file dialog's own buttons speak the user's language.
    auto *qtTexts = new QTranslator(qApp);
    if (qtTexts->load(QLocale(), u"qtbase"_s, u"_"_s,
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    // The window's close ends the program; nothing else may, not even the last box closing
    // while the window sits in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
}

} // namespace ticora
