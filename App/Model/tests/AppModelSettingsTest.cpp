#include "App/Model/HiddenList.h"
#include "App/Model/Settings.h"
#include "App/Model/tests/ModelFixture.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {
namespace {

using namespace quill::testing;

struct StoredCase {
    const char* name;
    QVariant showsCaches; // invalid: not stored
    QVariant minimumSize; // invalid: not stored
    bool expectedShowsCaches;
    uint64_t expectedMinimumSize;
};

TEST(AppModelSettings, ConstructionReadsTypedValuesAndFallsBackOnOtherKinds) {
    const StoredCase cases[] = {
        {"nothing stored", {}, {}, true, 10'000'000},
        {"false and a number", false, qulonglong(5'000), false, 5'000},
        {"zero", true, qlonglong(0), true, 0},
        {"text forms are not values", QString("false"), QString("5000"), true, 10'000'000},
        {"a number is no boolean", qlonglong(0), true, true, 10'000'000},
        {"a negative size", {}, qlonglong(-1), true, 10'000'000},
        {"a floating-point size", {}, 2.5e7, true, 25'000'000},
        {"a list", QVariantList{false}, QVariantList{1}, true, 10'000'000},
    };
    TempDir home;
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetSettings();
        if (c.showsCaches.isValid()) appSettings().setValue("showsCacheRecommendations", c.showsCaches);
        if (c.minimumSize.isValid()) appSettings().setValue("minimumRecommendationSize", c.minimumSize);
        appSettings().sync();
        useSettingsFile(settingsFilePath()); // read back from the file, as after a restart

        AppModel model(testServices(home.path()));
        EXPECT_EQ(model.showsCacheRecommendations(), c.expectedShowsCaches);
        EXPECT_EQ(model.minimumRecommendationSize(), c.expectedMinimumSize);
        EXPECT_TRUE(model.phase().is(AppModel::Phase::Kind::start));
        EXPECT_EQ(model.treemapRoot(), 0);
        EXPECT_FALSE(model.scanToken().isNull());
        // Construction writes nothing back.
        EXPECT_EQ(appSettings().contains("showsCacheRecommendations"), c.showsCaches.isValid());
        EXPECT_EQ(appSettings().contains("minimumRecommendationSize"), c.minimumSize.isValid());
    }
}

TEST(AppModelSettings, StoredValuesKeepTheirTypesAcrossARestart) {
    resetSettings();
    const QByteArray invalidUtf8("/home/ann/caf\xe9", 14);
    appSettings().setValue("flag", true);
    appSettings().setValue("count", qulonglong(18'000'000'000'000'000'000ull));
    appSettings().setValue("width", 460.5);
    appSettings().setValue("word", QString("dark"));
    appSettings().setValue("bytes", invalidUtf8);
    appSettings().sync();
    useSettingsFile(settingsFilePath());

    EXPECT_EQ(storedBool("flag"), true);
    EXPECT_EQ(storedUnsigned("count"), 18'000'000'000'000'000'000ull);
    EXPECT_EQ(storedNumber("width"), 460.5);
    EXPECT_EQ(storedText("word"), QString("dark"));
    EXPECT_EQ(appSettings().value("bytes").toByteArray(), invalidUtf8);
    EXPECT_FALSE(storedBool("word"));
    EXPECT_FALSE(storedText("flag"));
    EXPECT_FALSE(storedUnsigned("missing"));
}

TEST(AppModelSettings, AppearanceReadsOnlyTheExactTexts) {
    const std::pair<QVariant, AppAppearance> cases[] = {
        {QVariant(), AppAppearance::system},        {QString("light"), AppAppearance::light},
        {QString("dark"), AppAppearance::dark},     {QString("Dark"), AppAppearance::system},
        {QString("system"), AppAppearance::system}, {qlonglong(1), AppAppearance::system},
    };
    for (const auto& [stored, expected] : cases) {
        resetSettings();
        if (stored.isValid()) appSettings().setValue("appearance", stored);
        EXPECT_EQ(storedAppearance(), expected) << stored.toString().toStdString();
    }
}

TEST(AppModelSettings, HiddenListsLoadEachKeyOnItsOwn) {
    const QVariantMap goodRecommendations{{"rule:js.npm-cache", "npm cache"}};
    const QVariantList goodFolders{QVariantMap{{"path", QByteArray("/h/a")}, {"title", "A"}}};
    struct Case {
        const char* name;
        QVariant recommendations;
        QVariant folders;
        size_t expectedRecommendations;
        size_t expectedFolders;
    };
    const Case cases[] = {
        {"both good", goodRecommendations, goodFolders, 1, 1},
        {"missing", {}, {}, 0, 0},
        {"a folder title that is a number", goodRecommendations,
         QVariantList{QVariantMap{{"path", QByteArray("/h/a")}, {"title", 3}}, goodFolders[0]}, 1, 0},
        {"a folder path that is text", goodRecommendations,
         QVariantList{QVariantMap{{"path", QString("/h/a")}, {"title", "A"}}}, 1, 0},
        {"recommendations as a list", QVariantList{QString("x")}, goodFolders, 0, 1},
        {"recommendations as a text", QString("x"), goodFolders, 0, 1},
        {"a recommendation title that is a boolean", QVariantMap{{"a", "A"}, {"b", true}}, goodFolders, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSettings();
        if (c.recommendations.isValid()) appSettings().setValue("hiddenRecommendations", c.recommendations);
        if (c.folders.isValid()) appSettings().setValue("hiddenFolders", c.folders);
        HiddenList list = HiddenList::load();
        EXPECT_EQ(list.recommendations.size(), c.expectedRecommendations);
        EXPECT_EQ(list.folders.size(), c.expectedFolders);
    }
}

TEST(AppModelSettings, SavingEmptyListsKeepsBothKeys) {
    resetSettings();
    HiddenList::save({});
    EXPECT_EQ(appSettings().value("hiddenRecommendations").typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(appSettings().value("hiddenFolders").typeId(), QMetaType::QVariantList);
}

TEST(AppModelSettings, WritesOfTheTwoRecommendationSettings) {
    resetSettings();
    TempDir home;
    AppModel model(testServices(home.path()));
    QSignalSpy showsSpy(&model, &AppModel::showsCacheRecommendationsChanged);
    QSignalSpy sizeSpy(&model, &AppModel::minimumRecommendationSizeChanged);

    model.setShowsCacheRecommendations(true); // equal: stored, not notified
    EXPECT_EQ(storedBool("showsCacheRecommendations"), true);
    EXPECT_EQ(showsSpy.count(), 0);
    model.setShowsCacheRecommendations(false);
    EXPECT_EQ(storedBool("showsCacheRecommendations"), false);
    EXPECT_EQ(showsSpy.count(), 1);

    model.setMinimumRecommendationSize(10'000'000);
    EXPECT_EQ(storedUnsigned("minimumRecommendationSize"), 10'000'000u);
    EXPECT_EQ(sizeSpy.count(), 0);
    model.setMinimumRecommendationSize(1);
    EXPECT_EQ(storedUnsigned("minimumRecommendationSize"), 1u);
    EXPECT_EQ(sizeSpy.count(), 1);
}

TEST(AppModelSettings, AnythingButARegularFileAtTheSettingsPlaceCountsAsNoSettings) {
    TempDir folder;
    const QString fifo = QString::fromStdString(folder / "Quillstead.settings");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // QSettings would wait in its open for a writer that never comes.
    ChildReport report = runInChild(ChildSetup::plain, [&]() -> std::string {
        ::alarm(5);
        useSettingsFile(fifo);
        if (appSettings().contains("appearance") || storedAppearance() != AppAppearance::system)
            return "read something";
        appSettings().setValue("appearance", QString("dark"));
        appSettings().sync();
        if (storedText("appearance") != QString("dark")) return "the value is not kept for the run";
        useSettingsFile(fifo);
        return {};
    });
    EXPECT_EQ(report.message, "");
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "written over";
    resetSettings();
}

} // namespace
} // namespace quill
