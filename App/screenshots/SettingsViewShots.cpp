// Pictures of the settings window's tabs for a person to look at, in the light and the dark
// look, written by scripts/screenshots into QUILL_SHOTS_DIR.
#include "App/Model/Settings.h"
#include "App/Model/tests/ModelFixture.h"
#include "App/Settings/SettingsView.h"
#include "App/Updates/Updates.h"
#include "App/Widgets/Appearance.h"
#include "App/screenshots/ShotsFolder.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

TEST(SettingsShots, EveryTab) {
    const QString dir = shotsFolder();
    resetSettings();
    TempDir home;
    for (AppAppearance look : {AppAppearance::light, AppAppearance::dark}) {
        applyAppearance(look);
        AppModel model(testServices(home.path()));
        Updates::Options options;
        options.feedUrl = QUrl("https://127.0.0.1:1/none");
        Updates updates(options);
        SettingsView view(&model, &updates);
        view.setSystemLanguages({"de-DE"}); // shows the restart row
        view.show();
        for (int tab = 0; tab < view.tabs()->count(); ++tab) {
            view.tabs()->setCurrentIndex(tab);
            view.adjustSize();
            for (int i = 0; i < 5; ++i) {
                QCoreApplication::sendPostedEvents();
                QApplication::processEvents();
            }
            QString name =
                QString("settings-%1-%2.png").arg(tab).arg(look == AppAppearance::light ? "light" : "dark");
            EXPECT_TRUE(view.grab().save(dir + "/" + name));
        }
    }
    applyAppearance(AppAppearance::system);
}

} // namespace
} // namespace quill
