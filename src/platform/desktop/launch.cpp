// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "launch.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ticora {

Launch::Launch(QByteArray startupId, QByteArray activationToken)
    : m_startupId(std::move(startupId))
    , m_activationToken(std::move(activationToken))
{}

Launch Launch::takeFromEnvironment()
{
    // Both are read before anything is unset, so the Launch holds the token even though the
    // environment no longer does.
    Launch launch(qgetenv("DESKTOP_STARTUP_ID"), qgetenv("XDG_ACTIVATION_TOKEN"));
    qunsetenv("XDG_ACTIVATION_TOKEN");
    return launch;
}

Launch Launch::fromPlatformData(const QVariantMap &platformData)
{
    // Sent as strings, by convention; anything else is not an id.
    const auto text = [&](const char *key) {
        const QVariant value = platformData.value(QString::fromLatin1(key));
        // A missing key, or a value of any other type, leaves that id empty.
        return value.typeId() == QMetaType::QString ? value.toString().toUtf8() : QByteArray();
    };
    return {text(startupIdKey), text(activationTokenKey)};
}

QVariantMap Launch::platformData() const
{
    QVariantMap data;
    // Empty ids are left out, so a Launch with neither gives an empty map, which fromPlatformData
    // turns back into an equal Launch.
    if (!m_startupId.isEmpty())
        data.insert(QString::fromLatin1(startupIdKey), QString::fromUtf8(m_startupId));
    if (!m_activationToken.isEmpty())
        data.insert(QString::fromLatin1(activationTokenKey), QString::fromUtf8(m_activationToken));
    return data;
}

QByteArray Launch::sequenceId() const
{
    return m_startupId.isEmpty() ? m_activationToken : m_startupId;
}

std::optional<quint32> Launch::userTime() const
{
    // The stamp must end the id: "launcher-42_TIME12345" gives 12345, while one with text after
    // the digits gives nothing.
    static const QRegularExpression stamped(u"_TIME(\\d+)$"_s);
    const QRegularExpressionMatch match = stamped.match(QString::fromUtf8(sequenceId()));
    bool valid = false;
    // toUInt fails on digits beyond 32 bits and leaves valid false, so an overflowing stamp gives
    // no time rather than a truncated one.
    const quint32 time = match.hasMatch() ? match.captured(1).toUInt(&valid) : 0;
    // 0 is CurrentTime, which says nothing of when the user acted.
    return valid && time != 0 ? std::optional(time) : std::nullopt;
}

} // namespace ticora
