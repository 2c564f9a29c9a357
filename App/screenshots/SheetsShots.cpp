// Pictures of the Clean Up sheet and the command sheet in the light and the dark look, written
// by scripts/screenshots into QUILL_SHOTS_DIR.
#include "App/Sheets/CleanupView.h"
#include "App/Sheets/CommandSheet.h"
#include "App/Sheets/tests/CleanupViewFixture.h"
#include "App/Widgets/Appearance.h"
#include "App/screenshots/ShotsFolder.h"

#include <QApplication>
#include <QTest>

namespace quill::testing {
namespace {

class SheetsShots : public CleanupSheetFixture {
  protected:
    void save(QWidget& widget, const QString& name) {
        QTest::qWait(300);
        EXPECT_TRUE(widget.grab().save(shotsFolder() + "/" + name + ".png"));
    }
};

TEST_F(SheetsShots, CleanUpAndCommand) {
    collect({".npm/_cacache", ".m2/repository", "work/a.txt", "work/folder"});
    for (AppAppearance look : {AppAppearance::light, AppAppearance::dark}) {
        applyAppearance(look);
        const QString suffix = look == AppAppearance::light ? "-light" : "-dark";
        {
            model->setShowingCleanup(true);
            CleanupView view(model.get());
            view.show();
            save(view, "cleanup-review" + suffix);
        }
        Rule::Command command;
        command.command = "du -sh ~/.npm/_cacache";
        command.explanation = "Shows how much the npm cache holds.";
        command.preview = "ls ~/.npm/_cacache";
        PendingCommand pending{QUuid::createUuid(), command};
        model->setCommandToRun(pending);
        CommandRun::Services services;
        services.log = ActionLog(logPath);
        CommandSheet sheet(model.get(), pending, nullptr, services);
        sheet.show();
        save(sheet, "command-ready" + suffix);
        sheet.run(true);
        waitUntil([&] { return sheet.status().kind != CommandSheet::Status::Kind::running; });
        save(sheet, "command-preview" + suffix);
        model->setCommandToRun(std::nullopt);
    }
    applyAppearance(AppAppearance::system);
}

} // namespace
} // namespace quill::testing
