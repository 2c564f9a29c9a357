/*
 * Fetches an update feed, picks its newest usable offer and can download that offer's file and
 * verify it. A check starts from the timer or from the user and goes through runCheck, whose
 * finished handler hands the body to parseAppcast and compares the result with the running
 * version. A download streams into a QSaveFile and a SHA-256 hash side by side, and finishDownload
 * commits the file only when length and checksum agree. Everything is driven by Qt's event loop,
 * with at most one feed request and one download at a time, tracked by feedReply_ and
 * downloadReply_. Checks wait for start(); a download does not.
 */
#include "App/Updates/Updates.h"

#include "App/Model/Desktop.h"
#include "App/Model/Settings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVersionNumber>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstring>
#include <utility>

namespace quill {

namespace {

const QString automaticChecksKey = QStringLiteral("updatesAutomaticChecks");
const QString automaticDownloadsKey = QStringLiteral("updatesAutomaticDownloads");
const QString lastCheckKey = QStringLiteral("updatesLastCheck");

const QString appcastNamespace = QStringLiteral("https://quillstead.example/xmlns/appcast");

// Capitals are refused because finishDownload compares the text byte for byte with toHex(), which
// writes lower case. SHA-256 has 32 bytes, hence 64 digits.
bool isSha256Hex(const QByteArray& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// One <item>: its values as far as they were given.
struct ItemValues {
    UpdateOffer offer;
    QString lengthText;
};

// Expects the reader on the item's start tag and leaves it on the end tag. Each branch has to
// consume its child whole, since readNextStartElement() returns false at the first end tag it
// meets and the loop would stop in the middle of the item.
void readItem(QXmlStreamReader& xml, ItemValues& item) {
    while (xml.readNextStartElement()) {
        const bool ours = xml.namespaceUri() == appcastNamespace;
        const auto name = xml.name();
        if (name == QLatin1String("enclosure") && xml.namespaceUri().isEmpty()) {
            const auto attributes = xml.attributes();
            item.offer.downloadUrl = QUrl(attributes.value(QLatin1String("url")).toString().trimmed());
            item.lengthText = attributes.value(QLatin1String("length")).toString().trimmed();
            if (attributes.hasAttribute(appcastNamespace, QLatin1String("sha256")))
                item.offer.sha256 = attributes.value(appcastNamespace, QLatin1String("sha256"))
                                        .toString()
                                        .trimmed()
                                        .toLower()
                                        .toLatin1();
            // The version may come as this attribute or as a child element; when both are given,
            // the one later in the document wins.
            if (attributes.hasAttribute(appcastNamespace, QLatin1String("version")))
                item.offer.version =
                    attributes.value(appcastNamespace, QLatin1String("version")).toString().trimmed();
            xml.skipCurrentElement();
        } else if (name == QLatin1String("title") && !ours) {
            // readElementText() raises a reader error if it meets a nested element, and
            // parseAppcast then rejects the whole feed, not just this item.
            item.offer.title = xml.readElementText().trimmed();
        } else if (name == QLatin1String("pubDate") && !ours) {
            item.offer.published = QDateTime::fromString(xml.readElementText().trimmed(), Qt::RFC2822Date);
        } else if (ours && name == QLatin1String("version")) {
            item.offer.version = xml.readElementText().trimmed();
        } else if (ours && name == QLatin1String("shortVersionString")) {
            item.offer.displayVersion = xml.readElementText().trimmed();
        } else if (ours && name == QLatin1String("releaseNotesLink")) {
            item.offer.releaseNotesUrl = QUrl(xml.readElementText().trimmed());
        } else {
            xml.skipCurrentElement();
        }
    }
}

// Turns the collected values into an offer, or into nothing if the file could not be downloaded
// and verified from them.
std::optional<UpdateOffer> usable(ItemValues item) {
    bool numeric = false;
    // Missing text or text such as "12 MB" leaves numeric false, so such an item is dropped rather
    // than given a length of 0.
    item.offer.length = item.lengthText.toLongLong(&numeric);
    if (!numeric || item.offer.length <= 0) return std::nullopt;
    // fromString() reads the leading numbers only: "2.1-beta" passes as 2.1, while "beta" yields a
    // null version and is refused.
    if (item.offer.version.isEmpty() || QVersionNumber::fromString(item.offer.version).isNull())
        return std::nullopt;
    // "relative/a.tar.gz" is a valid QUrl, so relative addresses need their own test; no base
    // address is kept to resolve them against.
    if (!item.offer.downloadUrl.isValid() || item.offer.downloadUrl.isRelative()) return std::nullopt;
    if (!isSha256Hex(item.offer.sha256)) return std::nullopt;
    if (item.offer.displayVersion.isEmpty()) item.offer.displayVersion = item.offer.version;
    return item.offer;
}

} // namespace

AppcastResult parseAppcast(const QByteArray& feed) {
    QXmlStreamReader xml(feed);
    AppcastResult result;
    bool sawChannel = false;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("rss")) {
        // An empty or broken document has a reader error to report; well-formed XML with another
        // root, such as an HTML page, has none.
        result.error = xml.hasError() ? xml.errorString() : QStringLiteral("not an RSS feed");
        return result;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("channel")) {
            xml.skipCurrentElement();
            continue;
        }
        sawChannel = true;
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("item")) {
                xml.skipCurrentElement();
                continue;
            }
            ItemValues item;
            readItem(xml, item);
            // The feed may list versions in any order: 0.9, 2.1.0, 2.0 ends with 2.1.0. The strict
            // comparison keeps the first of two equal versions.
            if (auto offer = usable(std::move(item)))
                if (!result.newest || compareVersions(offer->version, result.newest->version) > 0)
                    result.newest = std::move(offer);
        }
    }
    // Reading on to the end finds a broken tail too.
    while (!xml.atEnd())
        xml.readNext();
    // An offer read before the damage is dropped as well, so a feed cut off halfway offers
    // nothing.
    if (xml.hasError()) {
        result.newest.reset();
        result.error = xml.errorString();
    } else if (!sawChannel) {
        result.error = QStringLiteral("no channel");
    }
    return result;
}

int compareVersions(const QString& a, const QString& b) {
    qsizetype suffixA = 0, suffixB = 0;
    // normalized() drops trailing zeros, which makes "1.2" and "1.2.0" equal. The suffix index
    // tells where the numbers ended: 3 in "1.2-beta", and the full length when nothing follows.
    const QVersionNumber va = QVersionNumber::fromString(a, &suffixA).normalized();
    const QVersionNumber vb = QVersionNumber::fromString(b, &suffixB).normalized();
    if (const int order = QVersionNumber::compare(va, vb)) return order < 0 ? -1 : 1;
    // "1.2-beta" comes before "1.2".
    const bool preA = suffixA < a.size(), preB = suffixB < b.size();
    // Only the presence of a suffix counts, not its text: "1.2-alpha" and "1.2-beta" compare as
    // equal.
    if (preA != preB) return preA ? -1 : 1;
    return 0;
}

Updates::Updates(QObject* parent) : Updates(Options(), parent) {}

Updates::Updates(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    // Read once, here, so the application's version has to be set before this object is built.
    if (options_.currentVersion.isEmpty()) options_.currentVersion = QCoreApplication::applicationVersion();
    // An absent setting and a stored false look alike in these members; start() goes back to the
    // stored value to tell them apart.
    automaticChecks_ = storedBool(automaticChecksKey).value_or(false);
    automaticDownloads_ = storedBool(automaticDownloadsKey).value_or(false);
    checkTimer_.setSingleShot(true);
    connect(&checkTimer_, &QTimer::timeout, this, [this] { runCheck(false); });
}

Updates::~Updates() {
    // Replies belong to the network manager; a half-written download is removed.
    if (downloadFile_) downloadFile_->cancelWriting();
}

QUrl Updates::defaultFeedUrl() {
    return QUrl(QStringLiteral("https://updates.quillstead.example/appcast.xml"));
}

// The value is written even when unchanged, because the presence of the key is what records that
// the question was answered. Rescheduling at the end stops the timer when checks are switched off
// and starts it when they are switched on.
void Updates::setAutomaticallyChecksForUpdates(bool value) {
    const bool changed = value != automaticChecks_;
    automaticChecks_ = value;
    appSettings().setValue(automaticChecksKey, value);
    if (changed) emit automaticallyChecksForUpdatesChanged(value);
    scheduleNextCheck();
}

void Updates::setAutomaticallyDownloadsUpdates(bool value) {
    const bool changed = value != automaticDownloads_;
    automaticDownloads_ = value;
    appSettings().setValue(automaticDownloadsKey, value);
    if (changed) emit automaticallyDownloadsUpdatesChanged(value);
}

QDateTime Updates::lastUpdateCheck() const {
    // Absent or unparsable text gives an invalid date, which scheduleNextCheck treats as never
    // checked.
    const auto text = storedText(lastCheckKey);
    if (!text) return {};
    return QDateTime::fromString(*text, Qt::ISODate);
}

void Updates::start() {
    if (started_) return;
    started_ = true;
    setCanCheck(!feedReply_);
    // Tests whether a value is stored, not what it is. Nothing is scheduled before the answer;
    // answerPermission reaches scheduleNextCheck through the setter.
    if (!storedBool(automaticChecksKey)) {
        asked_ = true;
        emit permissionRequested();
        return;
    }
    scheduleNextCheck();
}

void Updates::answerPermission(bool checkAutomatically) {
    setAutomaticallyChecksForUpdates(checkAutomatically);
    // A choice already stored is left alone; only an absent one becomes false.
    if (!storedBool(automaticDownloadsKey)) setAutomaticallyDownloadsUpdates(false);
    // Without an open question the settings are still written, but permissionAnswered is not
    // emitted again.
    if (!asked_) return;
    asked_ = false;
    emit permissionAnswered();
}

void Updates::checkForUpdates() {
    if (!canCheck_) return;
    runCheck(true);
}

void Updates::cancelCheck() {
    if (!feedReply_) return;
    // Set before abort(), because the finished handler can run inside that call and reads this
    // flag to stay silent.
    cancelling_ = true;
    feedReply_->abort();
}

void Updates::setCanCheck(bool value) {
    if (value == canCheck_) return;
    canCheck_ = value;
    emit canCheckForUpdatesChanged(value);
}

void Updates::scheduleNextCheck() {
    checkTimer_.stop();
    if (!started_ || !automaticChecks_) return;
    QDateTime last = lastUpdateCheck();
    // The later of the stored date and the last automatic attempt counts. If the last good check
    // was 30 hours ago and an automatic one has just failed, the next is due in 24 hours; going by
    // the stored date alone, it would be overdue and repeat at once.
    if (lastAttempt_.isValid() && (!last.isValid() || lastAttempt_ > last)) last = lastAttempt_;
    qint64 wait = 0;
    if (last.isValid()) {
        const qint64 due = last.toMSecsSinceEpoch() + options_.checkInterval.count();
        // With a 24-hour interval, a check 10 hours ago gives a wait of 14 hours and one 3 days
        // ago gives 0, which runs as soon as events are handled. The upper bound keeps a date in
        // the future, as after the clock was set back, from delaying checks beyond one interval.
        wait =
            std::clamp<qint64>(due - QDateTime::currentMSecsSinceEpoch(), 0, options_.checkInterval.count());
    }
    checkTimer_.start(std::chrono::milliseconds(wait));
}

// Applies to the feed address and to the download address that the feed names.
bool Updates::allowedUrl(const QUrl& url) const {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (!options_.requireHttps && scheme == QLatin1String("http"));
}

QNetworkAccessManager& Updates::network() {
    if (!network_) {
        network_ = std::make_unique<QNetworkAccessManager>();
        // This policy refuses a redirect from https to http, which allowedUrl could not catch, as
        // it sees only the first address.
        network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return *network_;
}

QNetworkRequest Updates::request(const QUrl& url) const {
    QNetworkRequest request(url);
    // Limits a silence, not the whole transfer: a server that keeps sending a little never trips
    // it. That is why runCheck adds a deadline of its own.
    request.setTransferTimeout(static_cast<int>(options_.transferTimeout.count()));
    request.setMaximumRedirectsAllowed(5);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Quillstead/") + options_.currentVersion);
    return request;
}

void Updates::runCheck(bool userInitiated) {
    if (feedReply_) return;
    // Noted before anything can fail, so that each way out below leaves scheduleNextCheck a fresh
    // attempt to count from.
    if (!userInitiated) lastAttempt_ = QDateTime::currentDateTimeUtc();
    if (!allowedUrl(options_.feedUrl)) {
        if (userInitiated) emit checkFailed(tr("The update information could not be loaded."));
        scheduleNextCheck();
        return;
    }
    QNetworkReply* reply = network().get(request(options_.feedUrl));
    feedReply_ = reply;
    setCanCheck(false);

    // The feed is read whole into memory, so it is capped; the cap and the overall time limit abort.
    auto body = std::make_shared<QByteArray>();
    // Shared pointers, since the handlers run after this method has returned and must see each
    // other's changes. The flags record why a reply was aborted, which its error code alone does
    // not tell.
    auto oversized = std::make_shared<bool>(false);
    auto timedOut = std::make_shared<bool>(false);
    const qint64 cap = options_.maxFeedBytes;
    // Refuses an oversized feed on its announced length, before the body is read. A reply without
    // Content-Length is left to the byte count in readyRead.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, cap, oversized] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap) {
            *oversized = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, cap, body, oversized] {
        if (*oversized) return;
        // Reads at most one byte beyond the cap, enough to tell a feed of exactly the cap from a
        // larger one without buffering the rest.
        body->append(reply->read(cap + 1 - body->size()));
        if (body->size() > cap) {
            *oversized = true;
            reply->abort();
        }
    });
    // A child of the reply, so it is deleted with it and cannot fire on a dead reply.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    deadline->start(options_.feedTimeout);
    if (userInitiated) emit userCheckStarted();

    connect(reply, &QNetworkReply::finished, this, [=, this] {
        // Cleared before any signal goes out, so that slots see no check running and may start
        // another.
        feedReply_ = nullptr;
        reply->deleteLater();
        setCanCheck(started_);
        // The exchange also resets the flag, or the next check would be silenced too. A cancelled
        // check stores no date.
        if (std::exchange(cancelling_, false)) {
            scheduleNextCheck();
            return;
        }
        if (!*oversized && reply->error() == QNetworkReply::NoError)
            body->append(reply->read(cap + 1 - body->size()));
        if (body->size() > cap) *oversized = true;

        QString failure;
        // The order matters: an abort for size also ends in OperationCanceledError, so size is
        // tested before the timeout.
        if (*oversized)
            failure = tr("The update information is too large.");
        else if (*timedOut || reply->error() == QNetworkReply::OperationCanceledError ||
                 reply->error() == QNetworkReply::TimeoutError)
            failure = tr("The update server did not answer in time.");
        else if (reply->error() == QNetworkReply::ContentNotFoundError)
            failure = tr("The update information could not be found.");
        else if (reply->error() != QNetworkReply::NoError)
            failure = tr("The update information could not be loaded.");

        std::optional<UpdateOffer> newest;
        if (failure.isEmpty()) {
            // Stored before parsing: a feed that arrives but cannot be read still counts as a
            // check, while a network failure, a timeout or an oversized body does not.
            appSettings().setValue(lastCheckKey, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
            emit lastCheckChanged();
            AppcastResult result = parseAppcast(*body);
            if (!result.error.isEmpty())
                failure = tr("The update information could not be read.");
            else
                newest = std::move(result.newest);
        }
        // Comes after the date is stored, so the wait is counted from this check.
        scheduleNextCheck();

        if (!failure.isEmpty()) {
            // Automatic checks fail quietly; the next one comes a full interval later.
            if (userInitiated) emit checkFailed(failure);
            return;
        }
        if (newest && compareVersions(newest->version, options_.currentVersion) > 0) {
            emit updateFound(*newest);
            // Follows updateFound, and applies to checks the user asked for as well as automatic
            // ones.
            if (automaticDownloads_) downloadUpdate(*newest);
        } else if (userInitiated) {
            emit noUpdateFound();
        }
    });
}

// Returns an empty string when there is no folder or no free name, which downloadUpdate reports as
// a failure to save.
QString Updates::downloadPath(const UpdateOffer& offer) const {
    QString folder = options_.downloadFolder;
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty()) return {};
    // Only the last component of the address names the file: a name from the feed never reaches
    // another folder.
    QString name = offer.downloadUrl.fileName(QUrl::FullyDecoded);
    // Percent-decoding can bring in a slash or a NUL, neither of which can be part of a file name.
    name.remove(QLatin1Char('/'));
    name.remove(QChar(0));
    // The leading dot covers "." and ".." as well as hidden files.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("Quillstead-") + offer.version;
    // A file of that name is kept: "Quillstead-1.2.tar.gz" becomes "Quillstead-1.2 (2).tar.gz".
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The last dot alone would split "Quillstead-1.2.tar.gz" before ".gz"; for these double
    // endings the split moves back to ".tar".
    for (const char* archive : {".tar.gz", ".tar.xz", ".tar.bz2", ".tar.zst"})
        if (name.endsWith(QLatin1String(archive), Qt::CaseInsensitive))
            dot = name.size() - qsizetype(strlen(archive));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    const QDir dir(folder);
    QString candidate = dir.filePath(name);
    // Tries "(2)" to "(999)"; if all are taken, the result is empty and no file is overwritten.
    for (int n = 2; QFileInfo::exists(candidate) && n < 1000; ++n)
        candidate = dir.filePath(QStringLiteral("%1 (%2)%3").arg(stem, QString::number(n), suffix));
    return QFileInfo::exists(candidate) ? QString() : candidate;
}

void Updates::downloadUpdate(const UpdateOffer& offer) {
    // A second request during a download is ignored without a signal.
    if (downloadReply_) return;
    if (!allowedUrl(offer.downloadUrl) || offer.length <= 0 || offer.length > options_.maxDownloadBytes ||
        !isSha256Hex(offer.sha256)) {
        emit downloadFailed(tr("The update cannot be downloaded."));
        return;
    }
    const QString path = downloadPath(offer);
    if (path.isEmpty()) {
        emit downloadFailed(tr("The update cannot be saved in the Downloads folder."));
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and takes the final name only at commit(), so an
    // unverified file never appears under that name.
    downloadFile_ = std::make_unique<QSaveFile>(path);
    if (!downloadFile_->open(QIODevice::WriteOnly)) {
        downloadFile_.reset();
        emit downloadFailed(tr("The update cannot be saved in the Downloads folder."));
        return;
    }
    downloadHash_ = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    downloadedBytes_ = 0;

    QNetworkReply* reply = network().get(request(offer.downloadUrl));
    downloadReply_ = reply;
    const qint64 length = offer.length;
    // Nothing past the length the feed gave is accepted.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, length] {
        if (reply != downloadReply_ || !downloadFile_) return;
        // Asks for one byte more than is still due: with 60 of 100 bytes in, at most 41. The extra
        // byte reveals a file that is too long, and the total then stays above the length for
        // finishDownload to report.
        const QByteArray chunk = reply->read(length + 1 - downloadedBytes_);
        downloadedBytes_ += chunk.size();
        if (downloadedBytes_ > length) {
            reply->abort();
            return;
        }
        downloadHash_->addData(chunk);
        // A short write, as on a full disk, ends the transfer; finishDownload then sees the abort
        // as an error.
        if (downloadFile_->write(chunk) != chunk.size()) reply->abort();
    });
    // The offer is captured by value, as the caller's reference may be gone when the reply
    // finishes.
    connect(reply, &QNetworkReply::finished, this, [this, reply, offer] { finishDownload(reply, offer); });
}

// The signal goes out last, when file and hash are already released, so a slot may start a new
// download.
void Updates::failDownload(const QString& message) {
    if (downloadFile_) downloadFile_->cancelWriting();
    downloadFile_.reset();
    downloadHash_.reset();
    emit downloadFailed(message);
}

void Updates::finishDownload(QNetworkReply* reply, const UpdateOffer& offer) {
    downloadReply_ = nullptr;
    reply->deleteLater();
    if (!downloadFile_) return;
    if (reply->error() == QNetworkReply::NoError) {
        // Takes in whatever arrived after the last readyRead, under the same one-byte-over limit.
        const QByteArray rest = reply->read(offer.length + 1 - downloadedBytes_);
        downloadedBytes_ += rest.size();
        if (downloadedBytes_ <= offer.length) {
            downloadHash_->addData(rest);
            downloadFile_->write(rest);
        }
    }
    // Tested before the reply's error, because the abort for excess bytes sets an error too and
    // would hide the real reason.
    if (downloadedBytes_ > offer.length)
        return failDownload(tr("The downloaded file is larger than announced."));
    if (reply->error() != QNetworkReply::NoError)
        return failDownload(tr("The update could not be downloaded."));
    if (downloadedBytes_ != offer.length) return failDownload(tr("The downloaded file is incomplete."));
    if (downloadHash_->result().toHex() != offer.sha256)
        return failDownload(tr("The downloaded file does not match its checksum."));
    // The name is fetched while the file object still exists. commit() also fails if an earlier
    // write did, which covers the last write above.
    const QString path = downloadFile_->fileName();
    if (!downloadFile_->commit())
        return failDownload(tr("The update cannot be saved in the Downloads folder."));
    downloadFile_.reset();
    downloadHash_.reset();
    if (options_.desktop) options_.desktop->showItems(QFile::encodeName(path));
    emit downloadFinished(path);
}

} // namespace quill
