#pragma once

#include <QDateTime>
#include <optional>
#include <string>

namespace quill {

// A scan asked for while access was missing, kept across the restart that granting it takes.
// Stored under "pendingScan" as {"path": bytes, "date": date time}.
inline constexpr qint64 pendingScanLifetimeSeconds = 900;

void rememberPendingScan(const std::string& path, const QDateTime& now = QDateTime::currentDateTimeUtc());

// The stored path when it was stored less than 900 seconds before `now` (or in the future);
// the stored value is removed in every case.
std::optional<std::string> takePendingScan(const QDateTime& now = QDateTime::currentDateTimeUtc());

void removePendingScan();

} // namespace quill
