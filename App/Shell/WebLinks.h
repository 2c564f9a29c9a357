#pragma once

#include <QString>
#include <QUrl>

namespace quill {

// The maker's pages.
QUrl websiteURL();
QUrl privacyURL();
QUrl donationURL();

// An address as the About panel shows it: host and path, no scheme.
QString linkDisplayText(const QUrl& url);

} // namespace quill
