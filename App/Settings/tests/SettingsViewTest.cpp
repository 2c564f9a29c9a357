#include "App/Settings/SettingsView.h"

#include "App/Model/Settings.h"
#include "App/Settings/InterfaceLanguage.h"
#include "App/Widgets/Appearance.h"
#include "App/testing/AppTesting.h"
#include "ScanCore/testing/TempFolder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

template <typename T> T* find(QWidget* root, const QString& text) {
    for (T* widget : root->findChildren<T*>())
        if (widget->text() == text) return widget;
    return nullptr;
}

QComboBox* comboWith(QWidget* root, const QString& itemText) {
    for (QComboBox* box : root->findChildren<QComboBox*>())
        if (box->findText(itemText) >= 0) return box;
    return nullptr;
}

class SettingsViewTest : public ::testing::Test {
  protected:
    void SetUp() override { resetSettings(); }
    AppModel::Services services() {
        AppModel::Services s;
        s.home = home.path();
        return s;
    }
    TempDir home;
};

TEST_F(SettingsViewTest, ControlsWriteTypedSettingsThatANewWindowReadsBack) {
    {
        AppModel model(services());
        SettingsView view(&model);
        find<QRadioButton>(&view, "Classic")->click();
        find<QRadioButton>(&view, "Delete immediately")->click();
        comboWith(&view, "Dark")->setCurrentIndex(comboWith(&view, "Dark")->findText("Dark"));
        QComboBox* size = comboWith(&view, "1 GB");
        size->setCurrentIndex(size->findText("1 GB"));
        find<QCheckBox>(&view, "Show cache recommendations")->click();
    }
    appSettings().sync();
    useSettingsFile(settingsFilePath());
    EXPECT_EQ(storedBool("classicTreemap"), true);
    EXPECT_EQ(storedBool("deletesSafeItemsImmediately"), true);
    EXPECT_EQ(storedText("appearance"), QString("dark"));
    EXPECT_EQ(storedUnsigned("minimumRecommendationSize"), 1'000'000'000u);
    EXPECT_EQ(storedBool("showsCacheRecommendations"), false);

    AppModel model(services());
    SettingsView view(&model);
    EXPECT_TRUE(find<QRadioButton>(&view, "Classic")->isChecked());
    EXPECT_TRUE(find<QRadioButton>(&view, "Delete immediately")->isChecked());
    EXPECT_EQ(comboWith(&view, "Dark")->currentText(), "Dark");
    EXPECT_EQ(comboWith(&view, "1 GB")->currentText(), "1 GB");
    EXPECT_FALSE(find<QCheckBox>(&view, "Show cache recommendations")->isChecked());
    applyAppearance(AppAppearance::system);
}

TEST_F(SettingsViewTest, AnAppearanceOfAnotherSpellingShowsSameAsSystem) {
    appSettings().setValue("appearance", QString("Dark"));
    AppModel model(services());
    SettingsView view(&model);
    EXPECT_EQ(comboWith(&view, "Dark")->currentText(), "Same as System");
}

TEST_F(SettingsViewTest, TheLanguageRowOffersARestartOnlyForAnotherLanguage) {
    setCurrentLanguage("en");
    AppModel model(services());
    SettingsView view(&model);
    view.setSystemLanguages({"en-US"});
    view.show();
    QComboBox* language = comboWith(&view, "Deutsch");
    ASSERT_NE(language, nullptr);
    QWidget* restart = find<QAbstractButton>(&view, "Restart Now");
    ASSERT_NE(restart, nullptr);
    EXPECT_EQ(language->currentText(), "Same as System");
    EXPECT_FALSE(restart->isVisible());

    language->setCurrentIndex(language->findText("Deutsch"));
    EXPECT_EQ(appSettings().value("AppleLanguages").toList(), QVariantList{"de"});
    EXPECT_TRUE(restart->isVisible());
    language->setCurrentIndex(language->findData("en"));
    EXPECT_EQ(appSettings().value("AppleLanguages").toList(), QVariantList{"en"});
    EXPECT_FALSE(restart->isVisible());
    language->setCurrentIndex(0);
    EXPECT_FALSE(appSettings().contains("AppleLanguages"));
    view.setSystemLanguages({"de-DE"});
    EXPECT_TRUE(restart->isVisible());
}

TEST(SettingsText, TheLogPathNamesTheHomeFolderWithATilde) {
    EXPECT_EQ(abbreviatedLogPath("/home/ann/.local/state/Quillstead/Cleanup.log", "/home/ann"),
              "~/.local/state/Quillstead/Cleanup.log");
    EXPECT_EQ(abbreviatedLogPath("/srv/state/Cleanup.log", "/home/ann"), "/srv/state/Cleanup.log");
    EXPECT_EQ(abbreviatedLogPath("/state/Cleanup.log", "/"), "/state/Cleanup.log");
    EXPECT_EQ(abbreviatedLogPath("/home/anna/Cleanup.log", "/home/ann"), "/home/anna/Cleanup.log");
}

} // namespace
} // namespace quill
