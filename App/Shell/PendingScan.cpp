#include "App/Shell/PendingScan.h"

#include "App/Model/Settings.h"

#include <QByteArray>
#include <QVariantMap>

namespace quill {

namespace {
const QString key = QStringLiteral("pendingScan");
}

void rememberPendingScan(const std::string& path, const QDateTime& now) {
    QVariantMap value;
    value.insert("path", QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    value.insert("date", now);
    appSettings().setValue(key, value);
    appSettings().sync();
}

std::optional<std::string> takePendingScan(const QDateTime& now) {
    const QVariant stored = appSettings().value(key);
    removePendingScan();
    if (stored.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = stored.toMap();
    const QVariant path = map.value("path");
    const QVariant date = map.value("date");
    if (path.typeId() != QMetaType::QByteArray || date.typeId() != QMetaType::QDateTime) return std::nullopt;
    const QDateTime when = date.toDateTime();
    if (!when.isValid() || path.toByteArray().isEmpty()) return std::nullopt;
    // Milliseconds, so that 899.5 s still counts and 900 s does not.
    if (now.msecsTo(when) <= -pendingScanLifetimeSeconds * 1000) return std::nullopt;
    const QByteArray bytes = path.toByteArray();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void removePendingScan() {
    if (!appSettings().contains(key)) return;
    appSettings().remove(key);
    appSettings().sync();
}

} // namespace quill
