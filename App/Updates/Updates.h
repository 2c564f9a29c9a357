#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

class QCryptographicHash;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QSaveFile;

namespace quill {

class Desktop;

// One version the feed offers.
struct UpdateOffer {
    QString version;        // compared with ours (dotted numbers)
    QString displayVersion; // shown to the user; the version when the feed gives none
    QString title;
    QUrl downloadUrl;
    qint64 length = 0;    // bytes, as the feed states them
    QByteArray sha256;    // lower-case hex, as the feed states it
    QUrl releaseNotesUrl; // may be empty
    QDateTime published;  // may be invalid

    bool operator==(const UpdateOffer&) const = default;
};

// What a feed says: the newest offer, or why there is none.
struct AppcastResult {
    std::optional<UpdateOffer> newest; // the highest version of the feed with a usable download
    QString error;                     // non-empty when the feed could not be read
};

// Reads an appcast (RSS 2.0 with our namespace for version, length and checksum).
AppcastResult parseAppcast(const QByteArray& feed);

// -1, 0 or 1 as a is older than, the same as or newer than b ("1.10" is newer than "1.9").
int compareVersions(const QString& a, const QString& b);

// Our update checker. It reads a feed over https, offers a newer version, and with automatic
// downloads on saves that version's file to the Downloads folder, verified against the feed's
// length and checksum, and shows it in the file manager. It never installs or runs anything:
// a package manager owns the program's files.
// Stored settings: "updatesAutomaticChecks" and "updatesAutomaticDownloads" (booleans, absent
// until the first-start question is answered) and "updatesLastCheck" (ISO 8601 UTC text).
class Updates : public QObject {
    Q_OBJECT
  public:
    struct Options {
        QUrl feedUrl = defaultFeedUrl();
        QString currentVersion; // empty: the application's version
        bool requireHttps = true;
        std::chrono::milliseconds transferTimeout{std::chrono::seconds(30)}; // without a byte
        std::chrono::milliseconds feedTimeout{std::chrono::minutes(2)};      // the whole feed
        std::chrono::milliseconds checkInterval{std::chrono::hours(24)};
        qint64 maxFeedBytes = 1 << 20;
        qint64 maxDownloadBytes = qint64(2) << 30;
        QString downloadFolder;           // empty: the user's Downloads folder
        std::shared_ptr<Desktop> desktop; // where a finished download is shown; none: not shown
    };

    explicit Updates(QObject* parent = nullptr);
    explicit Updates(Options options, QObject* parent = nullptr);
    ~Updates() override;

    static QUrl defaultFeedUrl();

    // Whether a check the user asks for can start now: after start(), while no check runs.
    bool canCheckForUpdates() const { return canCheck_; }
    bool automaticallyChecksForUpdates() const { return automaticChecks_; }
    void setAutomaticallyChecksForUpdates(bool value);
    bool automaticallyDownloadsUpdates() const { return automaticDownloads_; }
    void setAutomaticallyDownloadsUpdates(bool value);
    // The date of the last check that reached the feed; invalid before the first.
    QDateTime lastUpdateCheck() const;
    bool isChecking() const { return feedReply_ != nullptr; }
    bool isDownloading() const { return downloadReply_ != nullptr; }

    bool started() const { return started_; }
    // Starts the checker, once: at the first start it asks for permission (permissionRequested),
    // later it schedules the daily checks when they are allowed.
    void start();
    // The user's answer to the first-start question.
    void answerPermission(bool checkAutomatically);

    // A check the user asked for: its outcome is reported whatever it is.
    void checkForUpdates();
    // Stops the check under way; nothing is reported of it.
    void cancelCheck();
    // Saves an offered version's file to the Downloads folder (what automatic downloads do).
    void downloadUpdate(const UpdateOffer& offer);

  signals:
    void canCheckForUpdatesChanged(bool value);
    void automaticallyChecksForUpdatesChanged(bool value);
    void automaticallyDownloadsUpdatesChanged(bool value);
    void lastCheckChanged();
    // Ask the user whether to check automatically; answer with answerPermission().
    void permissionRequested();
    void permissionAnswered();
    // A newer version than ours: the shell shows its window.
    void updateFound(const quill::UpdateOffer& offer);
    // A check the user asked for has gone out; one of the outcomes follows, unless it is cancelled.
    void userCheckStarted();
    // A check the user asked for found nothing newer, or failed.
    void noUpdateFound();
    void checkFailed(const QString& message);
    // A download finished, verified, at this path (and was shown in the file manager), or failed.
    void downloadFinished(const QString& path);
    void downloadFailed(const QString& message);

  private:
    void setCanCheck(bool value);
    void scheduleNextCheck();
    void runCheck(bool userInitiated);
    void finishCheck(QNetworkReply* reply, bool userInitiated);
    void finishDownload(QNetworkReply* reply, const UpdateOffer& offer);
    void failDownload(const QString& message);
    QString downloadPath(const UpdateOffer& offer) const;
    bool allowedUrl(const QUrl& url) const;
    // A GET of ours: the transfer timeout, a few redirects and our user agent.
    QNetworkRequest request(const QUrl& url) const;
    QNetworkAccessManager& network();

    Options options_;
    bool started_ = false;
    bool asked_ = false;
    bool cancelling_ = false;
    bool canCheck_ = false;
    bool automaticChecks_ = false;
    bool automaticDownloads_ = false;
    QDateTime lastAttempt_; // of an automatic check, so a failing one waits a full interval
    QTimer checkTimer_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QNetworkReply* feedReply_ = nullptr;     // owned by network_, cleared when it finishes
    QNetworkReply* downloadReply_ = nullptr; // likewise
    std::unique_ptr<QSaveFile> downloadFile_;
    std::unique_ptr<QCryptographicHash> downloadHash_;
    qint64 downloadedBytes_ = 0;
};

} // namespace quill

Q_DECLARE_METATYPE(quill::UpdateOffer)
