#include "App/Recommendations/HiddenRecommendationsView.h"
#include "App/Recommendations/ItemRow.h"
#include "App/Recommendations/RecommendationCard.h"
#include "App/Recommendations/RecommendationsView.h"
#include "App/Recommendations/SpaceOverview.h"
#include "App/Recommendations/tests/RecommendationsFixture.h"
#include "App/Widgets/Appearance.h"
#include "App/screenshots/ShotsFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

// Layouts settle over a few rounds of posted events.
void settle() {
    QTest::qWait(300);
}

// Pictures of the tab for a home with real tool caches, in both looks, for a person to judge.
// Written by scripts/screenshots.
TEST(RecommendationsScreenshots, FixtureHome) {
    freshSettings();
    FixtureHome fixture;
    // More of what a developer's home holds: caches under ~/.cache and awkward project names.
    fixture.home.write(".cache/thumbnails/large/a.png", std::string(120'000, 't'));
    fixture.home.write(".cache/fontconfig/cache-7", std::string(25'000, 'f'));
    fixture.home.write(".cache/go-build/00/x", std::string(300'000, 'g'));
    fixture.home.write(".cache/yarn/v6/pkg", std::string(90'000, 'y'));
    // Refused items: the card shows their commands.
    for (const char* toolchain :
         {"stable-x86_64-unknown-linux-gnu", "nightly-2024-01-01-x86_64-unknown-linux-gnu"})
        fixture.home.write(std::string(".rustup/toolchains/") + toolchain + "/share/doc/rust/html/index.html",
                           std::string(65'000, 'd'));
    for (const std::string& project :
         {std::string("work/a-very-long-project-name-that-keeps-going-and-going-for-ever"),
          std::string("work/caf\xe9-\xff-latin1")}) {
        const std::string base = fixture.path(project);
        writeFile(base + "/package.json", "{}");
        writeFile(base + "/node_modules/lib/index.js", std::string(45'000, 'j'));
        for (const char* part :
             {"/node_modules/lib/index.js", "/node_modules/lib", "/node_modules", "/package.json", ""})
            makeOld(base + part);
    }
    const QString shots = shotsFolder();

    auto model = makeModel(fixture);
    ASSERT_TRUE(scanAndAnalyse(*model, fixture.home.path()));
    ASSERT_TRUE(recommendationWithRule(*model->knowledge(), "js.node-modules"));
    ASSERT_TRUE(recommendationWithRule(*model->knowledge(), "js.npm-cache"));
    // Copies: the report is replaced when the hidden lists change.
    const Recommendation modulesCopy = *recommendationWithRule(*model->knowledge(), "js.node-modules");
    const Recommendation npmCopy = *recommendationWithRule(*model->knowledge(), "js.npm-cache");
    const Recommendation* modules = &modulesCopy;
    const Recommendation* npm = &npmCopy;
    HiddenList hidden;
    hidden.recommendations = {{"rule:py.pip-cache", "pip cache"}};
    hidden.folders = {{fixture.path("work/app1/node_modules"), QString::fromStdString(modules->title)}};

    for (AppAppearance look : {AppAppearance::light, AppAppearance::dark}) {
        applyAppearance(look);
        const QString name = appearanceName(look);
        model->setHidden(hidden);
        model->saveHiddenAndRefilter();
        {
            RecommendationsView view(model.get());
            view.resize(420, 980);
            view.show();
            view.card(modules->id)->setExpanded(true);
            view.card(npm->id)->setExpanded(true);
            model->select(view.card(modules->id)->itemRows().at(0)->node());
            model->addToBasket({view.card(modules->id)->itemRows().at(1)->node()});
            settle();
            view.grab().save(shots + "/recommendations-" + name + ".png");
            QMenu filter;
            view.fillFilterMenu(filter);
            filter.adjustSize();
            filter.grab().save(shots + "/filter-menu-" + name + ".png");
            QMenu itemMenu;
            view.card(modules->id)->itemRows().at(1)->fillContextMenu(itemMenu);
            itemMenu.adjustSize();
            itemMenu.grab().save(shots + "/item-menu-" + name + ".png");
            view.scrollArea()->verticalScrollBar()->setValue(
                view.scrollArea()->verticalScrollBar()->maximum());
            settle();
            view.grab().save(shots + "/recommendations-end-" + name + ".png");
            model->setShowsCacheRecommendations(false);
            settle();
            view.scrollArea()->verticalScrollBar()->setValue(0);
            settle();
            view.grab().save(shots + "/recommendations-nocaches-" + name + ".png");
            model->setShowsCacheRecommendations(true);
            // The other look while the view is shown: nothing may keep the colours of this one.
            applyAppearance(look == AppAppearance::light ? AppAppearance::dark : AppAppearance::light);
            settle();
            view.grab().save(shots + "/recommendations-switched-from-" + name + ".png");
            applyAppearance(look);
        }
        {
            const Recommendation* docs = recommendationWithRule(*model->knowledge(), "rust.docs");
            ASSERT_TRUE(docs);
            RecommendationsView view(model.get());
            view.resize(420, 700);
            view.show();
            RecommendationCard* card = view.card(docs->id);
            ASSERT_TRUE(card);
            card->setExpanded(true);
            settle();
            view.scrollArea()->ensureWidgetVisible(card, 0, 0);
            settle();
            view.grab().save(shots + "/refused-card-" + name + ".png");
        }
        {
            HiddenRecommendationsView window(model.get());
            window.resize(520, 360);
            window.show();
            settle();
            window.grab().save(shots + "/hidden-" + name + ".png");
        }
        {
            SpaceReport space;
            space.volumeName = "File System";
            space.capacity = 512'000'000'000;
            space.used = 300'000'000'000;
            space.scanned = 210'000'000'000;
            space.otherVolumes = {{"Boot", "Holds the system's start-up files.", 1'000'000'000}};
            space.unreadableFolders = 1234;
            space.localSnapshots = {"one", "two"};
            QWidget frame;
            auto* layout = new QVBoxLayout(&frame);
            layout->addWidget(new SpaceOverview(model.get(), space, &frame));
            layout->addStretch(1);
            frame.resize(420, 420);
            frame.show();
            settle();
            frame.grab().save(shots + "/space-" + name + ".png");
        }
        model->setHidden({});
        model->saveHiddenAndRefilter();
        {
            TempDir plain;
            plain.write("notes.txt", "x");
            AppModel empty(testServices(plain.path()));
            RecommendationsView view(&empty);
            view.resize(420, 300);
            view.show();
            settle();
            view.grab().save(shots + "/waiting-" + name + ".png");
            ASSERT_TRUE(scanAndAnalyse(empty, plain.path()));
            settle();
            view.grab().save(shots + "/empty-" + name + ".png");
        }
    }
}

// A home with thousands of findings in one card: how long opening the card and painting it down
// its whole length take, printed for a person (no pass or fail on speed).
TEST(RecommendationsScreenshots, ThousandsOfFindings) {
    freshSettings();
    FixtureHome fixture;
    const int projects = 3000;
    for (int i = 0; i < projects; ++i) {
        const std::string base = fixture.path("many/project-" + std::to_string(i));
        writeFile(base + "/package.json", "{}");
        writeFile(base + "/node_modules/lib/index.js", std::string(4096 + i, 'j'));
        for (const char* part :
             {"/node_modules/lib/index.js", "/node_modules/lib", "/node_modules", "/package.json", ""})
            makeOld(base + part);
    }
    auto model = makeModel(fixture);
    ASSERT_TRUE(scanAndAnalyse(*model, fixture.home.path()));
    const Recommendation* modules = recommendationWithRule(*model->knowledge(), "js.node-modules");
    ASSERT_TRUE(modules);
    RecommendationsView view(model.get());
    view.resize(420, 900);
    view.show();
    settle();
    QElapsedTimer clock;
    clock.start();
    view.card(modules->id)->setExpanded(true);
    for (int round = 0; round < 4; ++round)
        QCoreApplication::processEvents(); // the layouts settle
    view.repaint();
    const qint64 open = clock.elapsed();
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    int frames = 0;
    clock.restart();
    for (int value = 0; value <= bar->maximum(); value += 300, ++frames) {
        bar->setValue(value);
        view.repaint();
    }
    const qint64 scrolled = clock.elapsed();
    clock.restart();
    model->select(view.card(modules->id)->itemRows().back()->node());
    model->addToBasket({view.card(modules->id)->itemRows().front()->node()});
    view.repaint();
    const qint64 update = clock.elapsed();
    std::printf("%zu items: opened and painted in %lld ms; %d scrolled frames in %lld ms (%.2f ms each); "
                "selection and basket change in %lld ms\n",
                modules->items.size(), static_cast<long long>(open), frames, static_cast<long long>(scrolled),
                frames ? double(scrolled) / frames : 0.0, static_cast<long long>(update));
}

} // namespace
} // namespace quill
