// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "browser.h"

#include <QDesktopServices>
#include <QUrl>

namespace ticora {

namespace {

class DesktopBrowser final : public Browser {
public:
    // QUrl parses the address in its tolerant default mode, and openUrl's result is dropped, so a
    // failure to open shows nothing.
    void open(const QString &address) override { QDesktopServices::openUrl(QUrl(address)); }
};

} // namespace

std::unique_ptr<Browser> desktopBrowser()
{
    return std::make_unique<DesktopBrowser>();
}

} // namespace ticora
