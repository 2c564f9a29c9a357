#include "App/Shell/WelcomeView.h"

#include "App/Model/Settings.h"
#include "App/Model/tests/ModelFixture.h"
#include "App/Shell/PendingScan.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;
using Kind = AppModel::Phase::Kind;

struct Shown {
    QStringList buttons;
    QString defaultButton;
};

Shown shownButtons(const WelcomeView& sheet) {
    Shown shown;
    for (QPushButton* button : sheet.findChildren<QPushButton*>()) {
        if (!button->isVisible()) continue;
        shown.buttons << button->text();
        if (button->isDefault()) shown.defaultButton = button->text();
    }
    return shown;
}

QPushButton* buttonNamed(const WelcomeView& sheet, const QString& text) {
    for (QPushButton* button : sheet.findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

class Welcome : public ::testing::Test {
  protected:
    void SetUp() override {
        resetSettings();
        folder.write("inside/file", "x");
    }
    AppModel::Services services(bool access) {
        auto s = testServices(folder.path());
        s.fullDiskAccessProbe = [this, access] { return access ? true : granted.load(); };
        return s;
    }
    TempDir folder;
    std::atomic<bool> granted{false};
};

TEST_F(Welcome, PurposeAndAccessChooseTitleButtonsDefaultAndEscape) {
    const std::string scanned = folder / "inside";
    struct Case {
        WelcomePurpose purpose;
        bool access;
        QString title;
        QStringList buttons;
        QString defaultButton;
        bool escapeFinishes;
    };
    const Case cases[] = {
        {WelcomePurpose::welcome(), true, "Welcome to Quillstead", {"Continue"}, "Continue", false},
        {WelcomePurpose::welcome(), false, "Welcome to Quillstead", {"Continue"}, "Continue", false},
        {WelcomePurpose::setUp(), true, "Folder Access", {"Done"}, "Done", false},
        {WelcomePurpose::setUp(), false, "Folder Access", {"Cancel"}, "", true},
        {WelcomePurpose::beforeScan(scanned),
         true,
         "Before scanning inside",
         {"Cancel", "Scan"},
         "Scan",
         true},
        {WelcomePurpose::beforeScan(scanned),
         false,
         "Before scanning inside",
         {"Cancel", "Scan Without Access"},
         "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.purpose.identity() + (c.access ? " granted" : " not granted")).toStdString());
        resetSettings();
        granted = false;
        AppModel model(services(c.access));
        QMainWindow window;
        window.show();
        auto* sheet = new WelcomeView(&model, c.purpose, &window);
        sheet->open();
        ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));

        const WelcomeChoices choices = welcomeChoices(c.purpose, c.access);
        EXPECT_EQ(choices.title, c.title);
        EXPECT_EQ(sheet->findChild<QLabel*>("welcomeTitle")->text(), c.title);
        const Shown shown = shownButtons(*sheet);
        EXPECT_EQ(shown.buttons, c.buttons);
        EXPECT_EQ(shown.defaultButton, c.defaultButton);
        EXPECT_EQ(sheet->findChild<QLabel*>("accessStatus")->text(),
                  c.access ? "Every folder" : "What your user may read");
        // A before-scan sheet keeps its scan for the restart that granting access takes.
        if (c.purpose.kind == WelcomePurpose::Kind::beforeScan) {
            EXPECT_TRUE(appSettings().contains("pendingScan"));
        }

        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_EQ(sheet->isVisible(), !c.escapeFinishes);
        EXPECT_EQ(storedBool("didCompleteWelcome").value_or(false), c.escapeFinishes);
        EXPECT_EQ(appSettings().contains("pendingScan"),
                  c.purpose.kind == WelcomePurpose::Kind::beforeScan && !c.escapeFinishes);
        delete sheet;
        model.shutdown();
    }
}

TEST_F(Welcome, EveryRowButtonFinishesAndScanStartsTheScan) {
    const std::string scanned = folder / "inside";
    struct Case {
        WelcomePurpose purpose;
        bool access;
        QString button;
        bool scans;
    };
    const Case cases[] = {
        {WelcomePurpose::welcome(), false, "Continue", false},
        {WelcomePurpose::setUp(), true, "Done", false},
        {WelcomePurpose::beforeScan(scanned), false, "Cancel", false},
        {WelcomePurpose::beforeScan(scanned), false, "Scan Without Access", true},
        {WelcomePurpose::beforeScan(scanned), true, "Scan", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        resetSettings();
        AppModel model(services(c.access));
        QMainWindow window;
        window.show();
        auto* sheet = new WelcomeView(&model, c.purpose, &window);
        sheet->open();
        ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
        QPushButton* button = buttonNamed(*sheet, c.button);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(storedBool("didCompleteWelcome"), true);
        EXPECT_FALSE(appSettings().contains("pendingScan"));
        EXPECT_EQ(model.phase().is(Kind::scanning), c.scans);
        if (c.scans) EXPECT_EQ(model.phase().requestedPath, scanned);
        delete sheet;
        model.shutdown();
    }
}

TEST_F(Welcome, FollowsAccessGrantedWhileShown) {
    AppModel model(services(false));
    QMainWindow window;
    window.show();
    auto* sheet = new WelcomeView(&model, WelcomePurpose::welcome(), &window);
    sheet->open();
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    auto status = [&] { return sheet->findChild<QLabel*>("accessStatus")->text(); };
    EXPECT_EQ(status(), "What your user may read");
    granted = true; // the polling finds it within about a second
    ASSERT_TRUE(waitUntil([&] { return status() == "Every folder"; }));
    EXPECT_EQ(shownButtons(*sheet).defaultButton, "Continue");
    delete sheet;
    model.shutdown();
}

TEST(PendingScan, IsTakenOnlyWithinItsLifetimeAndAlwaysRemoved) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case {
        const char* name;
        std::function<void()> store;
        std::optional<std::string> expected;
    };
    const std::string bytes = std::string("/tmp/caf\xC3", 9) + "\xFF"; // not UTF-8: kept as bytes
    const Case cases[] = {
        {"899 seconds old", [&] { rememberPendingScan(bytes, now.addSecs(-899)); }, bytes},
        {"901 seconds old", [&] { rememberPendingScan(bytes, now.addSecs(-901)); }, std::nullopt},
        {"exactly 900 seconds old", [&] { rememberPendingScan(bytes, now.addSecs(-900)); }, std::nullopt},
        {"in the future", [&] { rememberPendingScan(bytes, now.addSecs(3600)); }, bytes},
        {"nothing stored", [] {}, std::nullopt},
        {"not a map", [] { appSettings().setValue("pendingScan", "/tmp"); }, std::nullopt},
        {"path as text",
         [&] {
             appSettings().setValue("pendingScan", QVariantMap{{"path", "/tmp"}, {"date", now}});
         },
         std::nullopt},
        {"no date",
         [] {
             appSettings().setValue("pendingScan", QVariantMap{{"path", QByteArray("/tmp")}});
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::resetSettings();
        c.store();
        EXPECT_EQ(takePendingScan(now), c.expected);
        EXPECT_FALSE(appSettings().contains("pendingScan"));
        // Read back from the file, as the next start of the program would.
        useSettingsFile(settingsFilePath());
        EXPECT_FALSE(appSettings().contains("pendingScan"));
    }
}

} // namespace
} // namespace quill
