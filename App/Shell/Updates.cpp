#include "App/Shell/Updates.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace quill {

AppcastResult parseAppcast(const QByteArray&) {
    return {};
}
int compareVersions(const QString&, const QString&) {
    return 0;
}

Updates::Updates(QObject* parent) : Updates(Options(), parent) {}
Updates::Updates(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {}
Updates::~Updates() = default;
QUrl Updates::defaultFeedUrl() {
    return QUrl(QStringLiteral("https://updates.quillstead.example/appcast.xml"));
}
void Updates::setAutomaticallyChecksForUpdates(bool value) {
    automaticChecks_ = value;
}
void Updates::setAutomaticallyDownloadsUpdates(bool value) {
    automaticDownloads_ = value;
}
std::optional<QDateTime> Updates::lastCheckDate() const {
    return std::nullopt;
}
void Updates::start() {
    started_ = true;
}
void Updates::answerPermission(bool) {}
void Updates::checkForUpdates() {}
void Updates::downloadUpdate(const UpdateOffer&) {}
void Updates::setCanCheck(bool value) {
    canCheck_ = value;
}
void Updates::scheduleNextCheck() {}
void Updates::runCheck(bool) {}
void Updates::finishCheck(QNetworkReply*, bool) {}
void Updates::finishDownload(QNetworkReply*, const UpdateOffer&, const QString&, const QString&) {}
bool Updates::allowedUrl(const QUrl&) const {
    return false;
}
QNetworkAccessManager& Updates::network() {
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    return *network_;
}

} // namespace quill
