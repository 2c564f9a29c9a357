#include "App/MainWindow/FileOutlineView.h"
#include "App/MainWindow/FileTypeLegend.h"
#include "App/MainWindow/InspectorView.h"
#include "App/MainWindow/tests/FileOutlineFixture.h"
#include "App/Recommendations/tests/RecommendationsFixture.h"
#include "App/Widgets/Appearance.h"
#include "App/screenshots/ShotsFolder.h"

#include <QDir>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

// The outline and legend beside the inspector, as the main window places them.
struct Panes {
    QWidget window;
    FileOutlineView* outline;
    FileTypeLegend* legend;
    InspectorView* inspector;

    explicit Panes(AppModel* model) {
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        auto* sidebar = new QVBoxLayout;
        outline = new FileOutlineView(model, &window);
        legend = new FileTypeLegend(model, &window);
        legend->setFixedHeight(260);
        sidebar->addWidget(outline, 1);
        sidebar->addWidget(legend);
        row->addLayout(sidebar, 1);
        inspector = new InspectorView(model, &window);
        inspector->setFixedWidth(320);
        row->addWidget(inspector);
        window.resize(1100, 820);
        window.show();
    }
    void shoot(const QString& name) {
        QTest::qWait(300);
        const QString shots = shotsFolder();
        ASSERT_TRUE(window.grab().save(shots + "/" + name + ".png"));
    }
};

// Pictures for a person to judge, written by scripts/screenshots.
TEST(FileOutlineScreenshots, ScannedUsr) {
    resetSettings();
    AppModel model(testServices(testHome().toStdString()));
    ASSERT_TRUE(scanAndAnalyse(model, "/usr"));
    for (AppAppearance look : {AppAppearance::light, AppAppearance::dark}) {
        applyAppearance(look);
        Panes panes(&model);
        model.select(nodeAt(model, "/usr/share/doc"));
        model.setHighlightedType(1);
        const char* suffix = look == AppAppearance::light ? "light" : "dark";
        panes.shoot(QString("outline-usr-%1").arg(suffix));
        model.select(nodeAt(model, "/usr"));
        panes.outline->tree()->scrollToTop();
        panes.shoot(QString("outline-usr-root-%1").arg(suffix));
        model.select(std::nullopt);
        model.setHighlightedType(std::nullopt);
        panes.shoot(QString("outline-usr-nothing-%1").arg(suffix));
    }
    applyAppearance(AppAppearance::light);
}

TEST(FileOutlineScreenshots, AwkwardNames) {
    freshSettings();
    FixtureHome fixture;
    fixture.home.write("names/" + std::string(180, 'n') + ".txt", std::string(5000, 'x'));
    fixture.home.write("names/caf\xe9-\xff-latin1.bin", std::string(9000, 'x'));
    fixture.home.write("names/a & b.txt", std::string(3000, 'x'));
    fixture.home.write("names/" + std::string(120, 'z'), std::string(2000, 'x'));
    auto model = makeModel(fixture);
    ASSERT_TRUE(scanAndAnalyse(*model, fixture.home.path()));
    model->addToBasket({nodeAt(*model, fixture.path("work/app2"))});
    for (AppAppearance look : {AppAppearance::light, AppAppearance::dark}) {
        applyAppearance(look);
        Panes panes(model.get());
        model->select(nodeAt(*model, fixture.path("work/app2/node_modules")));
        model->select(nodeAt(*model, fixture.path("work/app1/node_modules")));
        model->select(nodeAt(*model, fixture.path("names/" + std::string(180, 'n') + ".txt")));
        const char* suffix = look == AppAppearance::light ? "light" : "dark";
        panes.shoot(QString("outline-names-%1").arg(suffix));
        model->select(nodeAt(*model, fixture.path("work/app1/node_modules")));
        panes.shoot(QString("outline-finding-%1").arg(suffix));
        model->select(nodeAt(*model, fixture.path("work/app1/node_modules/left-pad")));
        panes.shoot(QString("outline-inside-%1").arg(suffix));
    }
    applyAppearance(AppAppearance::light);
}

} // namespace
} // namespace quill
