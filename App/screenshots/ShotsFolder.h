#pragma once

#include <QDir>
#include <QString>

namespace quill::testing {

// Where the pictures go: QUILL_SHOTS_DIR, which scripts/screenshots sets; made when missing.
inline QString shotsFolder() {
    QString dir = qEnvironmentVariable("QUILL_SHOTS_DIR");
    if (dir.isEmpty()) dir = QStringLiteral("shots");
    QDir().mkpath(dir);
    return dir;
}

} // namespace quill::testing
