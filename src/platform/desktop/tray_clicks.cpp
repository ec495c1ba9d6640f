// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tray_clicks.h"

using namespace Qt::StringLiterals;

namespace ticora {

TrayClicks::TrayClicks(std::function<void(TrayOperation)> onEvent)
    : m_onEvent(std::move(onEvent))
{}

void TrayClicks::activated(TrayOperation operation)
{
    if (!m_menuOpen)
        m_onEvent(operation);
}

void TrayClicks::menuOpened()
{
    m_menuOpen = true;
}

void TrayClicks::menuClosed()
{
    m_menuOpen = false;
}

void TrayClicks::entryChosen()
{
    m_onEvent(TrayOperation::LeftClick);
}

bool hostOpensMenuOnLeftClick(const QString &hostProgram)
{
    // Plasma, the Xfce and LXQt panels and XEmbed trays all activate the icon on a left click.
    return hostProgram == u"gnome-shell"_s;
}

} // namespace ticora
