// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "play_request.h"

#include <charconv>

namespace ticora::player {

std::string encodePlayRequest(int loops, std::string_view path)
{
    // The form is the decimal count, a NUL, the path, a NUL: 3 and /a.ogg give 3, NUL, /a.ogg,
    // NUL.
    std::string bytes = std::to_string(loops);
    bytes += '\0';
    // A path with a NUL of its own is left out, so the request carries an empty path rather than a
    // path split at it.
    if (path.find('\0') == std::string_view::npos)
        bytes += path;
    bytes += '\0';
    return bytes;
}

std::optional<PlayRequest> PlayRequestReader::take(std::string_view bytes)
{
    if (m_failed)
        return std::nullopt;
    m_bytes += bytes;
    const std::size_t loopsEnd = m_bytes.find('\0');
    const std::size_t pathEnd
        = loopsEnd == std::string::npos ? std::string::npos : m_bytes.find('\0', loopsEnd + 1);
    // Until both NULs have arrived, more bytes are awaited, unless more than maxBytes are already
    // held, which fails the reader for good.
    if (pathEnd == std::string::npos) {
        m_failed = m_bytes.size() > maxBytes;
        return std::nullopt;
    }
    PlayRequest request;
    const char *loopsBegin = m_bytes.data();
    const auto [end, error] = std::from_chars(loopsBegin, loopsBegin + loopsEnd, request.loops);
    // The count must be non-empty and wholly decimal: -1 parses, while an empty count, +1 or 3x
    // fail.
    if (loopsEnd == 0 || error != std::errc() || end != loopsBegin + loopsEnd) {
        m_failed = true;
        return std::nullopt;
    }
    // Bytes after the second NUL stay in the buffer and are never read.
    request.path = m_bytes.substr(loopsEnd + 1, pathEnd - loopsEnd - 1);
    return request;
}

} // namespace ticora::player
