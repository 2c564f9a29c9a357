#include "App/Model/Settings.h"
#include "App/Model/tests/ModelFixture.h"
#include "ScanCore/testing/TestTree.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

class Basket : public ::testing::Test {
  protected:
    void SetUp() override {
        writeHomeWithNpmCache(home);
        home.write("work/a/one.txt", std::string(9'000, 't'));
        home.write("work/a/two.txt", std::string(9'000, 't'));
        home.write("work/b/photo.jpg", std::string(30'000, 'p'));
        home.write("work/c.jpg", std::string(5'000, 'p'));
        desktop = std::make_shared<RecordingDesktop>();
        model = std::make_unique<AppModel>(testServices(home.path(), desktop));
        ASSERT_TRUE(scanAndAnalyse(*model, home.path()));
    }
    NodeId at(const std::string& relative) {
        return nodeAt(*model, relative.empty() ? home.path() : home / relative);
    }
    std::vector<std::string> basketPaths() {
        std::vector<std::string> paths;
        for (const CleanupItem& item : model->basket())
            paths.push_back(item.path.substr(home.path().size() + 1));
        return paths;
    }
    std::vector<CleanupResult> removedResults(std::initializer_list<const char*> relatives,
                                              CleanupOutcome outcome = CleanupOutcome::trashed()) {
        std::vector<CleanupResult> results;
        for (const char* relative : relatives) {
            CleanupItem item;
            item.node = at(relative);
            item.path = home / relative;
            results.push_back({item, outcome});
        }
        return results;
    }

    TempDir home;
    std::shared_ptr<RecordingDesktop> desktop;
    std::unique_ptr<AppModel> model;
};

TEST_F(Basket, AddingRefusesProtectedAndCoveredNodesAndReplacesItemsInside) {
    QSignalSpy spy(model.get(), &AppModel::basketChanged);
    model->addToBasket({at(""), at("work/a/one.txt"), at("work/a/one.txt"), at("work/b")});
    EXPECT_EQ(basketPaths(),
              (std::vector<std::string>{"work/a/one.txt", "work/b"})); // home refused, twice once
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(model->cleanupRefusal(at("")).has_value(), true);
    EXPECT_FALSE(model->canAddToBasket(at("")));

    model->addToBasket({at("work/b/photo.jpg")}); // covered by work/b
    EXPECT_EQ(basketPaths(), (std::vector<std::string>{"work/a/one.txt", "work/b"}));
    EXPECT_FALSE(model->canAddToBasket(at("work/b/photo.jpg")));
    ASSERT_NE(model->basketItem(at("work/b/photo.jpg")), nullptr);
    EXPECT_EQ(model->basketItem(at("work/b/photo.jpg"))->node, at("work/b"));

    model->addToBasket({at("work")}); // takes the place of both, at the end
    EXPECT_EQ(basketPaths(), (std::vector<std::string>{"work"}));
    EXPECT_EQ(model->basketTotal(), model->tree()->allocatedSize(at("work")));
    EXPECT_EQ(model->basketItem(at("work/a/one.txt"))->node, at("work"));
    model->removeFromBasket(at("work/a")); // not an item itself: nothing
    EXPECT_EQ(basketPaths(), (std::vector<std::string>{"work"}));
    model->toggleBasket(at("work"));
    EXPECT_TRUE(model->basket().empty());
    EXPECT_EQ(model->basketTotal(), 0u);
}

TEST_F(Basket, ItemsTakeTheTitleOfTheirOwnFindingAndTheSafetyOfTheCoveringOne) {
    model->addToBasket({at(".npm/_cacache/index"), at("work/c.jpg")});
    model->addToBasket({at(".npm/_cacache")});
    model->addToBasket({at("work/a")});
    ASSERT_EQ(model->basket().size(), 3u);
    const CleanupItem& loose = model->basket()[0];
    EXPECT_EQ(loose.title, "c.jpg");
    EXPECT_FALSE(loose.safety);
    const CleanupItem& cache = model->basket()[2 - 1];
    EXPECT_EQ(cache.path, home / ".npm/_cacache");
    EXPECT_EQ(cache.title, model->knowledge()->finding(at(".npm/_cacache"))->title());
    EXPECT_EQ(cache.safety, Safety::regenerates);
    EXPECT_EQ(cache.method, RemovalMethod::trash);

    model->removeFromBasket(at(".npm/_cacache"));
    model->addToBasket({at(".npm/_cacache/content")}); // inside the finding: own name, its safety
    EXPECT_EQ(model->basket().back().title, "content");
    EXPECT_EQ(model->basket().back().safety, Safety::regenerates);
}

TEST_F(Basket, ImmediateDeletionAndMethodChangesFollowWhatTheItemAllows) {
    appSettings().setValue("deletesSafeItemsImmediately", true);
    model->addToBasket({at(".npm/_cacache"), at("work/c.jpg")});
    EXPECT_EQ(model->basket()[0].method, RemovalMethod::delete_);
    EXPECT_EQ(model->basket()[1].method, RemovalMethod::trash);

    QSignalSpy spy(model.get(), &AppModel::basketChanged);
    model->setRemovalMethod(RemovalMethod::delete_, at("work/c.jpg")); // no safety: trash only
    EXPECT_EQ(model->basket()[1].method, RemovalMethod::trash);
    model->setRemovalMethod(RemovalMethod::trash, at(".npm/_cacache"));
    EXPECT_EQ(model->basket()[0].method, RemovalMethod::trash);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(Basket, RemovalResultsEditTheTreeAndCountTheTypesAgain) {
    model->addToBasket({at("work/b"), at("work/c.jpg"), at("work/a/one.txt")});
    model->select(at("work/b/photo.jpg"));
    model->zoomTo(at("work/b"));
    ASSERT_EQ(model->treemapRoot(), at("work/b"));
    const uint64_t before = model->tree()->allocatedSize(0);
    const uint64_t removedSize =
        model->tree()->allocatedSize(at("work/b")) + model->tree()->allocatedSize(at("work/c.jpg"));
    QSignalSpy revisions(model.get(), &AppModel::treeRevisionChanged);
    const QUuid token = model->scanToken();

    auto results = removedResults({"work/b", "work/c.jpg"});
    results.push_back(removedResults({"work/a/one.txt"}, CleanupOutcome::failed("busy"))[0]);
    model->applyRemovalResults(results, model->scanID());

    EXPECT_EQ(revisions.count(), 1);
    EXPECT_NE(model->scanToken(), token);
    EXPECT_EQ(model->knowledge(), nullptr);
    EXPECT_EQ(model->tree()->allocatedSize(0), before - removedSize);
    EXPECT_EQ(basketPaths(), (std::vector<std::string>{"work/a/one.txt"}));
    EXPECT_EQ(model->selection(), std::nullopt);
    EXPECT_EQ(model->treemapRoot(), at("work"));

    ASSERT_TRUE(waitUntil([&] { return model->knowledge() != nullptr; }));
    for (const auto& type : model->fileTypes()->types)
        EXPECT_NE(type.fileExtension, "jpg") << "the removed pictures are still counted";
}

TEST_F(Basket, APartlyRemovedItemStaysWithWhatIsLeftOfIt) {
    model->addToBasket({at("work/b"), at("work/c.jpg")});
    const NodeId b = at("work/b");
    const uint64_t rootBefore = model->tree()->allocatedSize(0);
    const uint64_t workBefore = model->tree()->allocatedSize(at("work"));
    const uint64_t bBefore = model->tree()->allocatedSize(b);
    ASSERT_GT(bBefore, 4096u);
    const QUuid token = model->scanToken();

    // One item went whole, the other stopped after 4096 of its bytes.
    auto results = removedResults({"work/c.jpg"});
    const uint64_t jpg = model->tree()->allocatedSize(at("work/c.jpg"));
    CleanupResult partial = removedResults({"work/b"}, CleanupOutcome::needsAdministrator("x"))[0];
    partial.freedBytes = 4096;
    results.push_back(partial);
    model->applyRemovalResults(results, model->scanID());

    EXPECT_FALSE(model->tree()->isRemoved(b));
    EXPECT_EQ(model->tree()->allocatedSize(b), bBefore - 4096);
    EXPECT_EQ(model->tree()->allocatedSize(at("work")), workBefore - 4096 - jpg);
    EXPECT_EQ(model->tree()->allocatedSize(0), rootBefore - 4096 - jpg);
    ASSERT_EQ(basketPaths(), (std::vector<std::string>{"work/b"}));
    EXPECT_EQ(model->basket()[0].size, bBefore - 4096);
    EXPECT_EQ(model->basketTotal(), bBefore - 4096);
    EXPECT_EQ(model->treeRevision(), 1);
    EXPECT_NE(model->scanToken(), token) << "the rules see the smaller folder again";

    // Only a partial result is enough for the tree to change.
    model->applyRemovalResults({partial}, model->scanID());
    EXPECT_EQ(model->tree()->allocatedSize(b), bBefore - 8192);
    EXPECT_EQ(model->basket()[0].size, bBefore - 8192);
    EXPECT_EQ(model->treeRevision(), 2);
}

TEST_F(Basket, RemovalResultsThatRemovedNothingOrBelongElsewhereChangeNothing) {
    model->addToBasket({at("work/b")});
    const QUuid token = model->scanToken();
    struct Case {
        const char* name;
        std::vector<CleanupResult> results;
        int64_t scanID;
    };
    std::vector<CleanupResult> wrongPath = removedResults({"work/b"});
    wrongPath[0].item.path = home / "work/elsewhere";
    const Case cases[] = {
        {"failed and needs administrator",
         {removedResults({"work/b"}, CleanupOutcome::failed("x"))[0],
          removedResults({"work/b"}, CleanupOutcome::needsAdministrator("y"))[0]},
         model->scanID()},
        {"made for another scan", removedResults({"work/b"}), model->scanID() - 1},
        {"a node that is not the item's path", wrongPath, model->scanID()},
        {"nothing", {}, model->scanID()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->applyRemovalResults(c.results, c.scanID);
        EXPECT_EQ(model->scanToken(), token);
        EXPECT_EQ(model->treeRevision(), 0);
        EXPECT_NE(model->knowledge(), nullptr);
        EXPECT_EQ(model->basket().size(), 1u);
    }
}

TEST_F(Basket, ARemovalFinishingAfterANewScanIsOnlyLogged) {
    const int64_t oldScan = model->scanID();
    auto results = removedResults({"work/b"});
    ASSERT_TRUE(scanAndAnalyse(*model, home.path()));
    model->applyRemovalResults(results, oldScan);
    EXPECT_EQ(model->treeRevision(), 0);
    EXPECT_FALSE(model->tree()->isRemoved(at("work/b")));
}

TEST_F(Basket, NavigationMovesTheZoomRootUpOnlyAndNeverOntoFiles) {
    model->zoomTo(at("work/c.jpg"));
    EXPECT_EQ(model->treemapRoot(), 0);
    model->zoomTo(at("work/a"));
    EXPECT_EQ(model->treemapRoot(), at("work/a"));
    model->select(at("work/a/one.txt"));
    EXPECT_EQ(model->treemapRoot(), at("work/a"));
    EXPECT_EQ(model->zoomInTarget(), std::nullopt); // the next step down is a file
    model->select(at("work/b/photo.jpg"));
    EXPECT_EQ(model->treemapRoot(), at("work")); // nearest common ancestor
    EXPECT_EQ(model->zoomInTarget(), at("work/b"));
    model->select(at("work"));
    EXPECT_EQ(model->zoomInTarget(), std::nullopt); // the selection is the root
    EXPECT_TRUE(model->canZoomOut());
    model->zoomOut();
    EXPECT_EQ(model->treemapRoot(), 0);
    EXPECT_FALSE(model->canZoomOut());
    model->zoomOut();
    model->zoomToTop();
    EXPECT_EQ(model->treemapRoot(), 0);
}

TEST_F(Basket, NodeIdsOutsideTheTreeChangeNothing) {
    const NodeId count = model->tree()->nodeCount();
    for (NodeId bad : {NodeId(-1), count, count + 100}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(model->basketItem(bad), nullptr);
        EXPECT_TRUE(model->cleanupRefusal(bad));
        EXPECT_FALSE(model->canAddToBasket(bad));
        model->addToBasket({bad});
        model->toggleBasket(bad);
        model->select(bad);
        model->zoomTo(bad);
        model->setTreemapRoot(bad);
        model->setHoveredNode(bad);
        model->revealInFinder(bad);
        model->copyPath(bad);
        model->toggleQuickLook(bad);
        EXPECT_TRUE(model->basket().empty());
        EXPECT_EQ(model->selection(), std::nullopt);
        EXPECT_EQ(model->treemapRoot(), 0);
        EXPECT_EQ(model->hoveredNode(), std::nullopt);
        EXPECT_EQ(model->previewPath(), std::nullopt);
        EXPECT_TRUE(desktop->calls.empty());
    }
}

TEST_F(Basket, HandOffsUseTheExactPath) {
    model->select(at("work/c.jpg"));
    model->revealInFinder();
    model->revealInFinder(at("work"));
    model->showInFinder(at("work"));
    model->copyPath();
    model->toggleQuickLook();
    EXPECT_EQ(model->previewPath(), home / "work/c.jpg");
    model->toggleQuickLook(at("work/a/one.txt")); // open: closes instead of switching
    EXPECT_EQ(model->previewPath(), std::nullopt);

    // Without a log yet, the folder two levels above it: $XDG_STATE_HOME of the test home.
    model->revealCleanupLog();

    auto bytes = [&](const char* relative) { return QByteArray::fromStdString(home / relative); };
    const std::vector<RecordingDesktop::Call> expected = {
        {"showItems", bytes("work/c.jpg"), {}},
        {"showFolder", bytes("work"), {}},
        {"showItems", bytes("work"), {}},
        {"copyPath", bytes("work/c.jpg"), {}},
        {"showFolder", (testHome() + "/state").toUtf8(), {}},
    };
    EXPECT_EQ(desktop->calls, expected);
}

TEST(AppModelNames, ANameThatIsNotUtf8IsHiddenAndRemovedAsItself) {
    resetSettings();
    appSettings().setValue("minimumRecommendationSize", qlonglong(0));
    TempDir home;
    const std::string odd = ".config/app\xff\xfe";
    home.write(odd + "/Cache/data_1", std::string(30'000, 'j'));
    home.write(".config/app\xef\xbf\xbd\xef\xbf\xbd/Cache/data_1",
               std::string(30'000, 'j')); // its repaired look-alike
    AppModel model(testServices(home.path()));
    ASSERT_TRUE(scanAndAnalyse(model, home.path()));
    const NodeId modules = nodeAt(model, home / (odd + "/Cache"));
    ASSERT_GE(modules, 0);

    const Recommendation* recommendation = nullptr;
    const Finding* finding = nullptr;
    for (const Recommendation& r : model.knowledge()->recommendations())
        for (const Finding& f : r.items)
            if (f.node == modules) recommendation = &r, finding = &f;
    ASSERT_TRUE(finding);
    Recommendation hiddenFrom = *recommendation;
    model.hideFolder(*finding, hiddenFrom);
    ASSERT_EQ(model.hidden().folders.size(), 1u);
    EXPECT_EQ(model.hidden().folders.begin()->first, home / (odd + "/Cache"));
    EXPECT_EQ(model.knowledge()->hiddenItems().size(), 1u);
    ASSERT_EQ(model.knowledge()->recommendations().size(), 1u); // the look-alike stays recommended
    EXPECT_NE(model.knowledge()->recommendations()[0].items[0].node, modules);

    model.addToBasket({modules});
    ASSERT_EQ(model.basket().size(), 1u);
    EXPECT_EQ(model.basket()[0].path, home / (odd + "/Cache"));
}

} // namespace
} // namespace quill
