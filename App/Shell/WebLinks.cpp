#include "App/Shell/WebLinks.h"

namespace quill {

QUrl websiteURL() {
    static const QUrl url(QStringLiteral("https://quillstead.example/"));
    return url;
}

QUrl privacyURL() {
    static const QUrl url(QStringLiteral("https://quillstead.example/privacy"));
    return url;
}

QUrl donationURL() {
    static const QUrl url(QStringLiteral("https://quillstead.example/donate"));
    return url;
}

QString linkDisplayText(const QUrl& url) {
    return url.host(QUrl::FullyEncoded) + url.path(QUrl::FullyEncoded);
}

} // namespace quill
