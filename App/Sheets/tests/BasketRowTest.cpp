#include "App/Sheets/BasketRow.h"

#include "App/Sheets/ResultRow.h"
#include "App/Sheets/SheetStyle.h"
#include "App/Sheets/tests/CleanupViewFixture.h"
#include "App/Widgets/ElidedLabel.h"
#include "App/Widgets/Gauges.h"
#include "App/Widgets/HoverControls.h"
#include "App/Widgets/Support.h"

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace quill {
namespace {

using namespace quill::testing;

class BasketRowTest : public CleanupSheetFixture {
  protected:
    std::unique_ptr<BasketRow> row(const std::string& relative) {
        collect({relative.c_str()});
        auto made = std::make_unique<BasketRow>(model.get(), itemAt(relative), *model->tree());
        made->resize(640, made->sizeHint().height());
        made->show();
        return made;
    }
    static QToolButton* segment(BasketRow& r, const QString& text) {
        for (QToolButton* b : r.findChildren<QToolButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    static bool shown(BasketRow& r, QWidget* w) { return w && w->isVisibleTo(&r); }
    static QLabel* trashOnly(BasketRow& r) {
        for (QLabel* label : r.findChildren<QLabel*>())
            if (label->text() == "Trash") return label;
        return nullptr;
    }
};

TEST_F(BasketRowTest, SafetyNoteAndMethodFollowTheItem) {
    struct Case {
        const char* name;
        const char* item;
        bool badge;
        bool picker;
        std::optional<std::string> note; // from the finding: "advice" or "summary"
    };
    const Case cases[] = {
        {"an item that rebuilds itself", ".npm/_cacache", true, true, std::nullopt},
        {"an item to check, with advice", ".m2/repository", true, false, "advice"},
        {"an item to check, without advice", ".cache/whisper", true, false, "summary"},
        {"an item no rule covers", "work/a.txt", false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = row(c.item);
        EXPECT_EQ(shown(*r, r->findChild<SafetyBadge*>()), c.badge);
        EXPECT_EQ(shown(*r, segment(*r, "Delete")), c.picker);
        EXPECT_EQ(shown(*r, trashOnly(*r)), !c.picker);
        auto* note = r->findChild<QLabel*>("note");
        EXPECT_EQ(shown(*r, note), c.note.has_value());
        if (c.note) {
            const Finding* finding = model->knowledge()->finding(at(c.item));
            ASSERT_NE(finding, nullptr);
            EXPECT_EQ(note->text().toStdString(),
                      *c.note == "advice" ? *finding->advice() : finding->summary());
        }
        // While the report is made again there is no note.
        EXPECT_FALSE(BasketRow::ruleNote(r->item(), nullptr, *model->tree()));
    }

    auto cache = row(".npm/_cacache");
    EXPECT_TRUE(segment(*cache, "Trash")->isChecked());
    QTest::mouseClick(segment(*cache, "Delete"), Qt::LeftButton);
    EXPECT_EQ(itemAt(".npm/_cacache").method, RemovalMethod::delete_);
    cache->setItem(itemAt(".npm/_cacache"), *model->tree());
    EXPECT_TRUE(segment(*cache, "Delete")->isChecked());
    EXPECT_FALSE(segment(*cache, "Trash")->isChecked());
}

TEST_F(BasketRowTest, FoldersAndFilesOfferTheirOwnFileManagerActions) {
    struct Case {
        const char* name;
        const char* item;
        QString finder;
        std::vector<QString> menu;
        std::string handOff;
    };
    const Case cases[] = {
        {"a folder",
         "work/folder",
         "Open in File Manager",
         {"Open in File Manager", "Show in File Manager", "Preview", "Copy Path", "", "Remove from Clean Up"},
         "showFolder"},
        {"a file",
         "work/b.txt",
         "Show in File Manager",
         {"Show in File Manager", "Preview", "Copy Path", "", "Remove from Clean Up"},
         "showItems"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = row(c.item);
        auto buttons = r->findChildren<HoverIconButton*>();
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_EQ(buttons[0]->accessibleName(), c.finder);
        EXPECT_EQ(buttons[0]->symbol(), c.handOff == "showFolder" ? "folder" : "magnifyingglass");
        QMenu menu;
        r->fillContextMenu(menu);
        std::vector<QString> entries;
        for (QAction* action : menu.actions())
            entries.push_back(action->text());
        EXPECT_EQ(entries, c.menu);

        desktop->calls.clear();
        QTest::mouseClick(buttons[0], Qt::LeftButton, {}, buttons[0]->rect().center());
        ASSERT_EQ(desktop->calls.size(), 1u);
        EXPECT_EQ(desktop->calls[0].what, c.handOff);
        EXPECT_EQ(desktop->calls[0].path.toStdString(), home / c.item);

        EXPECT_EQ(buttons[1]->toolTip(), "Keep this item");
        QTest::mouseClick(buttons[1], Qt::LeftButton, {}, buttons[1]->rect().center());
        EXPECT_EQ(model->basketItem(at(c.item)), nullptr);
    }
}

TEST_F(BasketRowTest, ALongPathStaysOnOneLineCutInTheMiddle) {
    const std::string deep = "work/" + std::string(120, 'd') + "/" + std::string(80, 'e') + "/last.txt";
    home.write(deep, "x");
    ASSERT_TRUE(scanAndAnalyse(*model, home.path()));
    auto r = row(deep);
    r->resize(500, r->height());
    auto* path = r->findChild<ElidedLabel*>("path");
    const QString whole = QString::fromStdString(home / deep);
    EXPECT_EQ(path->toolTip(), whole);
    const QString cut = path->shownText();
    EXPECT_TRUE(cut.contains(QChar(0x2026))) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith("last.txt"));
    EXPECT_TRUE(cut.startsWith(whole.left(4)));
    EXPECT_LT(path->height(), 2 * path->fontMetrics().height()) << "one line";
}

TEST(ResultRow, DetailTellsWhatHappenedAndOffersARetryOnlyWhereItHelps) {
    auto result = [](std::optional<Safety> safety, CleanupOutcome outcome) {
        CleanupItem item;
        item.path = "/home/u/x";
        item.title = "x";
        item.safety = safety;
        return CleanupResult{item, std::move(outcome)};
    };
    struct Case {
        const char* name;
        CleanupResult result;
        QString detail;
        bool retry;
    };
    const Case cases[] = {
        {"trashed", result(std::nullopt, CleanupOutcome::trashed()), "Moved to the Trash", false},
        {"deleted", result(Safety::safe, CleanupOutcome::deleted()), "Deleted", false},
        {"failed", result(Safety::safe, CleanupOutcome::failed("It no longer exists.")),
         "It no longer exists.", false},
        {"needs rights, may be deleted",
         result(Safety::regenerates, CleanupOutcome::needsAdministrator("Denied.")),
         "Denied. It needs administrator rights.", true},
        {"cancelled prompt", result(Safety::safe, CleanupOutcome::needsAdministrator("Cancelled.")),
         "Cancelled. It needs administrator rights.", true},
        {"needs rights, to check first",
         result(Safety::caution, CleanupOutcome::needsAdministrator("Denied.")),
         "Denied. Your user isn't allowed to move it; its owner or an administrator can remove it.", false},
        {"a system text without a full stop",
         result(std::nullopt, CleanupOutcome::needsAdministrator("Permission denied")),
         "Permission denied. Your user isn't allowed to move it; its owner or an administrator can remove "
         "it.",
         false},
        {"partly removed, the rest needs rights",
         result(Safety::regenerates, CleanupOutcome::needsAdministrator(
                                         "Partly removed (71.8 MB freed): Operation not permitted")),
         "Partly removed (71.8 MB freed): Operation not permitted. It needs administrator rights.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResultRow::detailText(c.result), c.detail);
        int retried = 0;
        ResultRow row(c.result, [&] { ++retried; });
        ASSERT_EQ(row.retryButton() != nullptr, c.retry);
        if (!c.retry) continue;
        QTest::mouseClick(row.retryButton(), Qt::LeftButton);
        EXPECT_EQ(retried, 1);
        row.setRetryEnabled(false);
        QTest::mouseClick(row.retryButton(), Qt::LeftButton);
        EXPECT_EQ(retried, 1);
    }
}

TEST(ResultRow, RowsOfOneNameAreToldApartByTheirPaths) {
    // Three results read "node_modules"; each row shows its own path on one line, cut in the
    // middle, and the whole path when hovered.
    const std::string deep = "/home/u/projects/a-rather-long-client-name/frontend/packages/web/node_modules";
    CleanupItem item;
    item.path = deep;
    item.title = "node_modules";
    item.size = 96'800'000;
    item.safety = Safety::regenerates;
    CleanupResult partly{item, CleanupOutcome::needsAdministrator("Partly removed: Permission denied"),
                         71'800'000};
    ResultRow row(partly, [] {});
    row.resize(420, row.sizeHint().height());
    row.show();
    auto* path = row.findChild<ElidedLabel*>("path");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->text().toStdString(), deep);
    EXPECT_EQ(path->toolTip().toStdString(), deep);
    const QString cut = path->shownText();
    EXPECT_TRUE(cut.contains(QChar(0x2026))) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith("node_modules"));
    EXPECT_TRUE(cut.startsWith("/home"));
    EXPECT_LT(path->height(), 2 * path->fontMetrics().height()) << "one line";
    EXPECT_EQ(path->font().pointSizeF(), sheetCaptionFont(row.font()).pointSizeF());
    // What is left of a part removal is its size now.
    bool showsLeft = false;
    for (QLabel* label : row.findChildren<QLabel*>())
        showsLeft = showsLeft || label->text() == formatByteCount(25'000'000);
    EXPECT_TRUE(showsLeft);

    // A non-UTF-8 name is shown repaired, never dropped.
    item.path = "/home/u/caf\xE9/node_modules";
    ResultRow odd(CleanupResult{item, CleanupOutcome::deleted()}, [] {});
    EXPECT_EQ(odd.findChild<ElidedLabel*>("path")->text(),
              QString::fromUtf8("/home/u/caf\uFFFD/node_modules"));
}

} // namespace
} // namespace quill
