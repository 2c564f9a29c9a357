/*
 * Runs the update checker against an HTTP server inside the test process, and tests the feed
 * parser and the version order directly. FeedServer answers from a table of routes, item() and
 * feed() build the appcast text, testOptions() points a checker at the server, and checkOnce()
 * reduces one user check to an Outcome. Server and checker share the thread, so requests and
 * replies advance only while waitUntil lets events run. Stored settings outlive an Updates object,
 * so each test that builds one resets them first.
 */
#include "App/Updates/Updates.h"

#include "App/Model/Desktop.h"
#include "App/Model/Settings.h"
#include "App/testing/AppTesting.h"
#include "ScanCore/testing/TempFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <map>

namespace quill {
namespace {

using namespace quill::testing;

// A small HTTP server on 127.0.0.1: each path answers with a status and a body, or never answers.
class FeedServer : public QObject {
  public:
    // Tests fill this by position, as in {200, {}, true} for a stalled reply, so the order of the
    // fields matters and a new one belongs at the end.
    struct Response {
        int status = 200;
        QByteArray body;
        bool stall = false;          // read the request, answer nothing
        bool withLength = true;      // Content-Length, else the body ends when the connection closes
        qint64 announcedLength = -1; // a Content-Length other than the body's
    };

    FeedServer() {
        // Port 0 lets the system pick a free port, which url() then reads back; parallel runs do
        // not collide.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }

    void route(const QByteArray& path, Response response) { routes_[path] = std::move(response); }
    QUrl url(const QByteArray& path) const {
        return QUrl(
            QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QString::fromLatin1(path)));
    }
    // Counts complete requests, including those for unknown paths and those that are never
    // answered.
    int requests(const QByteArray& path) const {
        auto it = counts_.find(path);
        return it == counts_.end() ? 0 : it->second;
    }

  private:
    void serve(QTcpSocket* socket) {
        // A request may arrive in pieces, so they are collected per socket until the blank line
        // that ends the headers.
        QByteArray& request = pending_[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) return;
        // The request line reads "GET /feed HTTP/1.1", so the second word is the path. It is
        // copied out before the erase below, which destroys the buffer that `request` refers to.
        const QByteArray path = request.split(' ').value(1);
        pending_.erase(socket);
        ++counts_[path];
        auto it = routes_.find(path);
        // An unknown path gives 404; the "/missing" case relies on that by having no route.
        Response response = it == routes_.end() ? Response{404, "not here"} : it->second;
        // The socket stays open without a reply, and the request has already been counted, so a
        // test can wait for its arrival.
        if (response.stall) return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) +
                          (response.status == 200 ? " OK" : " Not Found") + "\r\nConnection: close\r\n";
        // Without this header the client learns the end of the body only from the closing
        // connection, and cannot know the size in advance.
        if (response.withLength)
            head += "Content-Length: " +
                    QByteArray::number(response.announcedLength >= 0 ? response.announcedLength
                                                                     : response.body.size()) +
                    "\r\n";
        socket->write(head + "\r\n" + response.body);
        // Closes only after the data already written has been sent.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QByteArray, Response> routes_;
    std::map<QByteArray, int> counts_;
    std::map<QTcpSocket*, QByteArray> pending_;
};

// Records showItems(), the one call the checker makes on its desktop; the other overrides do
// nothing.
class RecordingDesktop : public Desktop {
  public:
    void showItems(const QByteArray& path) override { shown.push_back(path); }
    void showFolder(const QByteArray&) override {}
    void openAddress(const QString&) override {}
    void copyText(const QString&) override {}
    void copyPath(const QByteArray&) override {}
    std::vector<QByteArray> shown;
};

QByteArray sha256Hex(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// The defaults pass every test the parser makes: a positive length, an absolute address and 64 hex
// digits. The checksum matches no real file, so tests that download pass their own.
QByteArray item(const QByteArray& version,
                const QByteArray& url = "https://quillstead.example/Quillstead.tar.gz", qint64 length = 100,
                const QByteArray& sha = QByteArray(64, 'a')) {
    return "<item><title>Quillstead " + version + "</title><quill:version>" + version +
           "</quill:version><enclosure url=\"" + url + "\" length=\"" + QByteArray::number(length) +
           "\" type=\"application/gzip\" quill:sha256=\"" + sha + "\"/></item>";
}

// Padding goes after the root's end tag, where XML allows only comments, processing instructions
// and white space.
QByteArray feed(const QByteArray& items, const QByteArray& padding = {}) {
    return "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" "
           "xmlns:quill=\"https://quillstead.example/xmlns/appcast\">"
           "<channel><title>Quillstead</title>" +
           items + "</channel></rss>" + padding;
}

// A feed padded with a trailing comment to exactly `size` bytes.
QByteArray feedOfSize(const QByteArray& items, qsizetype size) {
    const QByteArray bare = feed(items);
    // The 7 is the comment's own marks, four characters to open and three to close. The size must
    // be at least that much above the bare feed, or the fill would be negative.
    const qsizetype fill = size - bare.size() - 7;
    return feed(items, "<!--" + QByteArray(fill, ' ') + "-->");
}

// The running version is 1.4, against which the tests choose newer and older offers. Plain http is
// allowed for the local server, and 300 ms without a byte ends a stalled request quickly. Tests
// that download must pass a folder, since an empty one means the user's own.
Updates::Options testOptions(const QUrl& feedUrl, const QString& downloads = {}) {
    Updates::Options options;
    options.feedUrl = feedUrl;
    options.currentVersion = QStringLiteral("1.4");
    options.requireHttps = false;
    options.transferTimeout = std::chrono::milliseconds(300);
    options.downloadFolder = downloads;
    return options;
}

// After a finished check just one of the three is set.
struct Outcome {
    std::optional<QString> found; // version offered
    bool none = false;
    QString failure;
};

Outcome checkOnce(Updates& updates) {
    // The spies are attached before the check starts, because a refused address emits checkFailed
    // inside checkForUpdates() itself.
    QSignalSpy found(&updates, &Updates::updateFound);
    QSignalSpy none(&updates, &Updates::noUpdateFound);
    QSignalSpy failed(&updates, &Updates::checkFailed);
    updates.checkForUpdates();
    EXPECT_TRUE(waitUntil([&] { return found.size() + none.size() + failed.size() > 0; }));
    Outcome outcome;
    // The first argument of the first emission, taken back out of its QVariant.
    if (!found.isEmpty()) outcome.found = found.first().first().value<UpdateOffer>().version;
    outcome.none = !none.isEmpty();
    if (!failed.isEmpty()) outcome.failure = failed.first().first().toString();
    return outcome;
}

TEST(Updates, UserCheckAgainstALocalServer) {
    resetSettings();
    FeedServer server;
    // Exactly the default maxFeedBytes, which testOptions leaves as it is; one more byte must
    // fail.
    const QByteArray oneMiB = feedOfSize(item("9.0"), 1 << 20);
    ASSERT_EQ(oneMiB.size(), 1 << 20);
    // The highest version stands in the middle, so neither the first nor the last item would give
    // the right answer.
    server.route("/newer", {200, feed(item("0.9") + item("2.1.0") + item("2.0"))});
    server.route("/equal", {200, feed(item("1.4.0"))});
    server.route("/older", {200, feed(item("1.3.9"))});
    server.route("/empty", {200, feed("")});
    server.route("/incomplete", {200, feed(item("3.0") + "<item><quill:version>4.0</quill:version></item>")});
    // 150 bytes end inside the title of the first item, so the reader meets the end of the data
    // with elements still open.
    server.route("/malformed", {200, feed(item("2.0")).left(150)});
    server.route("/not-rss", {200, "<html><body>Hello</body></html>"});
    server.route("/at-cap", {200, oneMiB});
    server.route("/over-cap", {200, oneMiB + " "});
    // No Content-Length here, so the limit has to be found by counting the bytes as they arrive;
    // the route above is refused on its announced length.
    server.route("/over-cap-unannounced", {200, oneMiB + " ", false, false});
    server.route("/stalled", {200, {}, true});

    struct Case {
        const char* path;
        const char* found; // nullptr: nothing newer, or a failure
        const char* failure;
    } cases[] = {
        {"/newer", "2.1.0", ""},
        {"/equal", nullptr, ""},
        {"/older", nullptr, ""},
        {"/empty", nullptr, ""},
        {"/incomplete", "3.0", ""}, // an item without a download is not offered
        {"/malformed", nullptr, "The update information could not be read."},
        {"/not-rss", nullptr, "The update information could not be read."},
        {"/at-cap", "9.0", ""},
        {"/over-cap", nullptr, "The update information is too large."},
        {"/over-cap-unannounced", nullptr, "The update information is too large."},
        {"/missing", nullptr, "The update information could not be found."},
        {"/stalled", nullptr, "The update server did not answer in time."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The date of the last check is stored, so without a reset it would carry over from one
        // case to the next.
        resetSettings();
        Updates updates(testOptions(server.url(c.path)));
        updates.start();
        // Answering no keeps the timer from running a check of its own, which would upset the
        // request count below.
        updates.answerPermission(false);
        ASSERT_TRUE(updates.canCheckForUpdates());
        const Outcome outcome = checkOnce(updates);
        EXPECT_EQ(outcome.found, c.found ? std::optional<QString>(c.found) : std::nullopt);
        EXPECT_EQ(outcome.failure, QString(c.failure));
        EXPECT_EQ(outcome.none, !c.found && !*c.failure);
        EXPECT_TRUE(updates.canCheckForUpdates()) << "a finished check allows the next";
        // The date is kept for every check the server answered.
        const bool answered = QString(c.failure).isEmpty() || QString(c.failure).contains("read");
        // Of the failure messages only "could not be read" contains "read". That feed did arrive,
        // so its date is stored; the oversized, missing and stalled ones leave none.
        EXPECT_EQ(updates.lastUpdateCheck().isValid(), answered);
        EXPECT_EQ(server.requests(c.path), 1);
    }
}

// A check the user asked for says it has gone out, and a cancelled one reports nothing.
TEST(Updates, AUserCheckCanBeCancelled) {
    resetSettings();
    FeedServer server;
    server.route("/stalled", {200, {}, true});
    Updates::Options options = testOptions(server.url("/stalled"));
    // Far longer than the test, so the check can end only by being cancelled, not by timing out.
    options.transferTimeout = std::chrono::seconds(30);
    Updates updates(options);
    updates.start();
    updates.answerPermission(false);
    QSignalSpy started(&updates, &Updates::userCheckStarted);
    QSignalSpy none(&updates, &Updates::noUpdateFound);
    QSignalSpy failed(&updates, &Updates::checkFailed);
    updates.checkForUpdates();
    // Emitted within checkForUpdates(), so no wait is needed.
    EXPECT_EQ(started.size(), 1);
    // Waits until the server holds the request, so that the cancel meets a check truly under way.
    ASSERT_TRUE(waitUntil([&] { return server.requests("/stalled") == 1; }));
    EXPECT_TRUE(updates.isChecking());
    EXPECT_FALSE(updates.canCheckForUpdates());
    updates.cancelCheck();
    ASSERT_TRUE(waitUntil([&] { return !updates.isChecking(); }));
    // The condition never holds: this just lets events run for 200 ms, so that a late signal would
    // be caught.
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(updates.canCheckForUpdates());
    EXPECT_FALSE(updates.lastUpdateCheck().isValid());
}

TEST(Updates, FirstStartAsksOnceThenChecksWhenAllowed) {
    resetSettings();
    FeedServer server;
    server.route("/feed", {200, feed(item("2.0"))});
    {
        Updates updates(testOptions(server.url("/feed")));
        QSignalSpy asked(&updates, &Updates::permissionRequested);
        QSignalSpy answered(&updates, &Updates::permissionAnswered);
        QSignalSpy found(&updates, &Updates::updateFound);
        EXPECT_FALSE(updates.canCheckForUpdates()) << "not before start";
        // Before start() a user check is dropped without a signal or a request.
        updates.checkForUpdates();
        EXPECT_FALSE(updates.isChecking());

        updates.start();
        updates.start();
        EXPECT_EQ(asked.size(), 1);
        EXPECT_TRUE(updates.canCheckForUpdates());
        EXPECT_EQ(server.requests("/feed"), 0) << "nothing is fetched before the answer";

        // The second call finds no open question, so it stores the same settings again and
        // restarts the timer without announcing anything.
        updates.answerPermission(true);
        updates.answerPermission(true);
        EXPECT_EQ(answered.size(), 1) << "one answer per question";
        EXPECT_TRUE(updates.automaticallyChecksForUpdates());
        EXPECT_EQ(storedBool("updatesAutomaticChecks"), true);
        EXPECT_EQ(storedBool("updatesAutomaticDownloads"), false);
        // Never checked before: the first automatic check runs at once.
        ASSERT_TRUE(waitUntil([&] { return !found.isEmpty(); }));
        // Still one request after two answers: both share a single timer, and once the check is
        // done the next is a whole interval away.
        EXPECT_EQ(server.requests("/feed"), 1);
        EXPECT_TRUE(updates.lastUpdateCheck().isValid());
    }
    // A second object over the same stored settings stands for the next run of the program.
    Updates again(testOptions(server.url("/feed")));
    QSignalSpy asked(&again, &Updates::permissionRequested);
    again.start();
    EXPECT_EQ(asked.size(), 0) << "the answer is remembered";
    EXPECT_TRUE(again.automaticallyChecksForUpdates());
}

TEST(Updates, SettingsAreStoredAndNotifiedOnChangeOnly) {
    resetSettings();
    // This address is never contacted: without start(), switching the checks on schedules nothing.
    Updates updates(testOptions(QUrl("http://127.0.0.1:9/")));
    QSignalSpy checks(&updates, &Updates::automaticallyChecksForUpdatesChanged);
    QSignalSpy downloads(&updates, &Updates::automaticallyDownloadsUpdatesChanged);
    // False is already the value in memory, so there is no signal, yet the key must now exist: its
    // absence would make start() ask.
    updates.setAutomaticallyChecksForUpdates(false);
    EXPECT_EQ(checks.size(), 0);
    EXPECT_EQ(storedBool("updatesAutomaticChecks"), false) << "written even when unchanged";
    updates.setAutomaticallyChecksForUpdates(true);
    updates.setAutomaticallyDownloadsUpdates(true);
    EXPECT_EQ(checks.size(), 1);
    EXPECT_EQ(downloads.size(), 1);
    EXPECT_EQ(storedBool("updatesAutomaticDownloads"), true);
}

TEST(Updates, OnlyHttpsUnlessTestsSayOtherwise) {
    resetSettings();
    EXPECT_EQ(Updates::defaultFeedUrl().scheme(), "https");
    EXPECT_TRUE(Updates::defaultFeedUrl().host().endsWith("quillstead.example"));
    FeedServer server;
    server.route("/feed", {200, feed(item("2.0"))});
    Updates::Options options = testOptions(server.url("/feed"));
    // The server speaks plain http, so its address is now refused before a request is made; the
    // count of 0 shows that.
    options.requireHttps = true;
    Updates updates(options);
    updates.start();
    updates.answerPermission(false);
    const Outcome outcome = checkOnce(updates);
    EXPECT_EQ(outcome.failure, "The update information could not be loaded.");
    EXPECT_EQ(server.requests("/feed"), 0);
}

// Automatic downloads: the file lands in Downloads only when its length and checksum match.
TEST(Updates, DownloadsAreVerifiedAndShownNeverRun) {
    // 23 bytes repeated 200 times, 4600 in all.
    const QByteArray payload = QByteArray("Quillstead 2.1 archive ").repeated(200);
    // Apart from the 404, the server sends each body with a matching Content-Length, so the
    // transfer itself succeeds. Only the comparison with the feed's length and checksum can then
    // reject the file: 100 bytes against 4600 is incomplete, 4604 is too large.
    struct Case {
        const char* name;
        QByteArray body;
        qint64 feedLength;
        QByteArray sha;
        int status;
        const char* failure; // "" for success
    } cases[] = {
        {"verified", payload, payload.size(), sha256Hex(payload), 200, ""},
        {"wrong checksum", payload, payload.size(), sha256Hex("other"), 200,
         "The downloaded file does not match its checksum."},
        {"shorter than announced", payload.left(100), payload.size(), sha256Hex(payload), 200,
         "The downloaded file is incomplete."},
        {"longer than announced", payload + "tail", payload.size(), sha256Hex(payload), 200,
         "The downloaded file is larger than announced."},
        {"missing", {}, payload.size(), sha256Hex(payload), 404, "The update could not be downloaded."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetSettings();
        TempDir downloads;
        FeedServer server;
        const QUrl file = server.url("/files/Quillstead-2.1.tar.gz");
        // The feed carries the file's full address, which includes the port and so has to be built
        // at run time.
        server.route("/feed", {200, feed(item("2.1", file.toEncoded(), c.feedLength, c.sha))});
        server.route("/files/Quillstead-2.1.tar.gz", {c.status, c.body});
        auto desktop = std::make_shared<RecordingDesktop>();
        Updates::Options options = testOptions(server.url("/feed"), QString::fromStdString(downloads.path()));
        options.desktop = desktop;
        Updates updates(options);
        updates.start();
        updates.answerPermission(false);
        // Comes after the answer, which stores false for downloads while no choice exists.
        updates.setAutomaticallyDownloadsUpdates(true);
        // Attached before the check, because the download begins as soon as updateFound has been
        // delivered.
        QSignalSpy finished(&updates, &Updates::downloadFinished);
        QSignalSpy failed(&updates, &Updates::downloadFailed);
        EXPECT_EQ(checkOnce(updates).found, "2.1");
        ASSERT_TRUE(waitUntil([&] { return finished.size() + failed.size() > 0; }));

        // Hidden files are listed too, so a leftover temporary file would show up whatever its
        // name.
        const QStringList left =
            QDir(QString::fromStdString(downloads.path())).entryList(QDir::Files | QDir::Hidden);
        if (*c.failure) {
            EXPECT_EQ(failed.first().first().toString(), c.failure);
            EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString() << ": nothing half-written stays";
            EXPECT_TRUE(desktop->shown.empty());
            continue;
        }
        const QString path = QString::fromStdString(downloads.path()) + "/Quillstead-2.1.tar.gz";
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished.first().first().toString(), path);
        EXPECT_EQ(left, QStringList{"Quillstead-2.1.tar.gz"});
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), payload);
        EXPECT_FALSE(QFileInfo(path).isExecutable()) << "never made runnable";
        // The desktop receives the path once, in the file system's encoding.
        EXPECT_EQ(desktop->shown, std::vector<QByteArray>{QFile::encodeName(path)});
    }
}

TEST(Updates, ADownloadNeverReplacesAFile) {
    resetSettings();
    TempDir downloads;
    writeFile(downloads.path() + "/Quillstead-2.1.tar.gz", "mine");
    const QByteArray payload = "new version";
    FeedServer server;
    const QUrl file = server.url("/files/Quillstead-2.1.tar.gz");
    server.route("/files/Quillstead-2.1.tar.gz", {200, payload});
    // No start() and no "/feed" route: downloadUpdate() needs only the offer.
    Updates updates(testOptions(server.url("/feed"), QString::fromStdString(downloads.path())));
    QSignalSpy finished(&updates, &Updates::downloadFinished);
    UpdateOffer offer;
    offer.version = "2.1";
    offer.downloadUrl = file;
    offer.length = payload.size();
    offer.sha256 = sha256Hex(payload);
    updates.downloadUpdate(offer);
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    // The name is split before ".tar.gz", so the number lands after "Quillstead-2.1" and the
    // archive ending stays whole.
    EXPECT_EQ(finished.first().first().toString(),
              QString::fromStdString(downloads.path()) + "/Quillstead-2.1 (2).tar.gz");
    EXPECT_EQ(readFile(downloads.path() + "/Quillstead-2.1.tar.gz"), "mine");
}

TEST(Updates, VersionOrder) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"1.10", "1.9", 1},  {"1.2", "1.2.0", 0},    {"1.2-beta", "1.2", -1},
        {"2", "1.99.99", 1}, {"0.1.0", "0.1.1", -1}, {"1.4", "1.4", 0},
    };
    // Each pair is also compared the other way round, which must flip the sign and leave 0 as it
    // is. "1.10" beats "1.9" because parts compare as numbers, not as text.
    for (const auto& c : cases) {
        EXPECT_EQ(compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(compareVersions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
}

TEST(Updates, AppcastItemsNeedAVerifiableDownload) {
    const QByteArray sha = sha256Hex("x");
    // The refused items with a version are all higher than 4.0, so if one of them slipped through,
    // it would win and the test would fail.
    const AppcastResult result =
        parseAppcast(feed(item("5.0", "https://quillstead.example/a.tar.gz", 0, sha) +    // no length
                          item("6.0", "https://quillstead.example/a.tar.gz", 10, "abc") + // no checksum
                          item("7.0", "relative/a.tar.gz", 10, sha) + // no absolute address
                          item("4.0", "https://quillstead.example/b.tar.gz", 10,
                               sha.toUpper()) + // checksum in capitals is fine
                          "<item><title>Notes only</title></item>"));
    EXPECT_TRUE(result.error.isEmpty());
    ASSERT_TRUE(result.newest.has_value());
    EXPECT_EQ(result.newest->version, "4.0");
    // The item has no shortVersionString, so the plain version stands in.
    EXPECT_EQ(result.newest->displayVersion, "4.0");
    // The feed gave capitals; the stored checksum is lower case, ready to be compared with a
    // computed one.
    EXPECT_EQ(result.newest->sha256, sha);
    EXPECT_EQ(result.newest->length, 10);
}

} // namespace
} // namespace quill
