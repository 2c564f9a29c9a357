#include "App/Model/Desktop.h"

#include "App/Model/tests/ModelFixture.h"

#include <QDBusConnection>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quill {
namespace {

using namespace quill::testing;

// A desktop without a program for an address or a folder says so instead of doing nothing.
class SystemDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        savedPath = qgetenv("PATH");
        Desktop::system()->setFailureReport([this](const QString& message) { reports << message; });
    }
    void TearDown() override {
        Desktop::system()->setFailureReport({});
        qputenv("PATH", savedPath);
    }
    // PATH holds only a folder whose xdg-open ends with this status (none: no xdg-open at all).
    void useOpener(std::optional<int> status) {
        const std::string bin = tools / "bin";
        std::filesystem::create_directories(bin);
        std::filesystem::remove(bin + "/xdg-open");
        if (status) {
            tools.write("bin/xdg-open", "#!/bin/sh\necho \"$1\" >>\"${0%/*}/opened\"\nexit " +
                                            std::to_string(*status) + "\n");
            ::chmod((bin + "/xdg-open").c_str(), 0755);
        }
        qputenv("PATH", QByteArray::fromStdString(bin));
    }
    TempDir tools;
    QByteArray savedPath;
    QStringList reports;
};

TEST_F(SystemDesktop, ReportsAnAddressNoProgramOpens) {
    struct Case {
        const char* name;
        std::optional<int> status;
        bool reported;
    } cases[] = {
        {"opened", 0, false},
        {"no handler for it", 3, true},
        {"no xdg-open", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        useOpener(c.status);
        Desktop::system()->openAddress("https://quillstead.example/privacy");
        if (c.reported) {
            ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }));
            EXPECT_EQ(reports.front(), "The address https://quillstead.example/privacy could not be opened. "
                                       "No web browser is set up on this computer.");
        } else {
            ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(tools / "bin/opened"); }));
            waitUntil([] { return false; }, std::chrono::milliseconds(300));
            EXPECT_TRUE(reports.isEmpty());
        }
    }
}

TEST_F(SystemDesktop, ReportsAFolderNoFileManagerShows) {
    if (QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "a session bus may hold a file manager";
    useOpener(4);
    Desktop::system()->showFolder(QByteArray::fromStdString(tools / "state"));
    ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }));
    EXPECT_EQ(reports.front(), QString::fromStdString("The folder " + (tools / "state") +
                                                      " could not be opened. No file manager is set up on "
                                                      "this computer."));
}

} // namespace
} // namespace quill
