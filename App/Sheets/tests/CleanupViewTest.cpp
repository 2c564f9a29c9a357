#include "App/Sheets/CleanupView.h"

#include "App/Sheets/ResultRow.h"
#include "App/Sheets/SheetStyle.h"
#include "App/Sheets/tests/CleanupViewFixture.h"
#include "App/Widgets/Gauges.h"
#include "App/Widgets/Support.h"

#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

namespace quill {
namespace {

using namespace quill::testing;
using Phase = CleanupView::Phase;
using Kind = CleanupOutcome::Kind;

class CleanupViewTest : public CleanupSheetFixture {
  protected:
    std::unique_ptr<CleanupView> sheet() {
        model->setShowingCleanup(true);
        auto made = std::make_unique<CleanupView>(model.get());
        made->show();
        return made;
    }
    static QString label(CleanupView& view, const char* name) {
        return view.findChild<QLabel*>(name)->text();
    }
    static std::vector<QString> notes(CleanupView& view) {
        std::vector<QString> shown;
        for (QLabel* text : view.findChildren<QLabel*>())
            if (text->text().contains("Trash still use space") ||
                text->text().contains("deleted immediately"))
                if (text->isVisibleTo(&view)) shown.push_back(text->text());
        return shown;
    }
    static std::vector<ResultRow*> resultRows(CleanupView& view) {
        std::vector<ResultRow*> rows;
        for (ResultRow* row : view.findChildren<ResultRow*>())
            if (row->isVisibleTo(&view)) rows.push_back(row);
        return rows;
    }
    // The list holds only `items`, of which `deleted` are set to be deleted.
    void refill(const std::vector<const char*>& items, const std::vector<const char*>& deleted) {
        while (!model->basket().empty())
            model->removeFromBasket(model->basket().front().node);
        for (const char* relative : items)
            collect({relative});
        for (const char* relative : deleted)
            model->setRemovalMethod(RemovalMethod::delete_, at(relative));
    }
    bool finishes(CleanupView& view) {
        return waitUntil([&] { return view.phase() == Phase::finished; });
    }
};

TEST_F(CleanupViewTest, ReviewShowsTheListWithItsTotalNotesAndButtons) {
    const QString trashNote =
        "Items in the Trash still use space until you empty it. The file manager can put them back.";
    struct Case {
        const char* name;
        std::vector<const char*> items;
        std::vector<const char*> deleted;
        QString subtitle;
        std::vector<QString> buttons;
        std::vector<QString> notes;
    };
    const Case cases[] = {
        {"an empty list", {}, {}, "Nothing selected yet.", {"Show Log", "Close", "Move to Trash"}, {}},
        {"only items for the Trash",
         {"work/a.txt", ".npm/_cacache"},
         {},
         "2 items. Check what goes and how.",
         {"Close", "Move to Trash"},
         {trashNote}},
        {"only items to delete",
         {".npm/_cacache"},
         {".npm/_cacache"},
         "1 item. Check what goes and how.",
         {"Close", "Clean Up"},
         {"1 item is deleted immediately and can't be restored."}},
        {"both",
         {"work/a.txt", ".npm/_cacache"},
         {".npm/_cacache"},
         "2 items. Check what goes and how.",
         {"Close", "Clean Up"},
         {trashNote, "1 item is deleted immediately and can't be restored."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Safeties come from the report, which a removal sends to be made again.
        ASSERT_TRUE(waitUntil([&] { return model->knowledge() != nullptr; }));
        refill(c.items, c.deleted);
        auto view = sheet();
        EXPECT_EQ(view->phase(), Phase::review);
        EXPECT_EQ(label(*view, "subtitle"), c.subtitle);
        EXPECT_EQ(shownButtons(*view), c.buttons);
        EXPECT_EQ(notes(*view), c.notes);
        const bool empty = c.items.empty();
        EXPECT_EQ(button(*view, view->mainActionText())->isEnabled(), !empty);
        EXPECT_TRUE(button(*view, "Close")->isEnabled());
        auto* total = view->findChild<QLabel*>("total");
        EXPECT_EQ(total->isVisibleTo(view.get()), !empty);
        if (!empty) {
            EXPECT_EQ(total->text(), formatByteCount(model->basketTotal()));
        }
        auto* description = view->findChild<QLabel*>("emptyDescription");
        EXPECT_EQ(description->isVisibleTo(view.get()), empty);
        EXPECT_EQ(description->text(), "Add items with right-click \u203A Add to Clean Up, with "
                                       "Ctrl+Backspace, or from a recommendation.");
    }
}

TEST_F(CleanupViewTest, ImmediateDeletionIsConfirmedFirstAndTheRunTakesTheWholeListInOrder) {
    struct Case {
        const char* name;
        std::vector<const char*> items;
        std::vector<const char*> deleted;
        QString destructive; // empty: no confirmation
        bool confirm;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"only the Trash starts at once", {"work/a.txt"}, {}, "", true, {"trash a.txt"}},
        {"deleting asks; Cancel keeps the review", {".npm/_cacache"}, {".npm/_cacache"}, "Delete", false, {}},
        {"mixed asks to delete and move",
         {"work/c.txt", ".npm/_cacache", "work/d.txt"},
         {".npm/_cacache"},
         "Delete and Move to Trash",
         true,
         {"trash c.txt", "delete _cacache", "trash d.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Safeties come from the report, which a removal sends to be made again.
        ASSERT_TRUE(waitUntil([&] { return model->knowledge() != nullptr; }));
        refill(c.items, c.deleted);
        const size_t callsBefore = remover->calls().size();
        auto view = sheet();
        QTest::keyClick(view.get(), Qt::Key_Return);
        if (!c.destructive.isEmpty()) {
            QMessageBox* box = view->confirmation();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(view->phase(), Phase::review);
            // From the tree, not from the sheet's own list of what it deletes.
            uint64_t deleting = 0;
            for (const char* path : c.deleted)
                deleting += model->tree()->allocatedSize(at(path));
            ASSERT_GT(deleting, 0u);
            EXPECT_EQ(box->text(),
                      c.deleted.size() == 1
                          ? QString("Delete 1 item (%1) immediately?").arg(formatByteCount(deleting))
                          : QString("Delete %1 items (%2) immediately?")
                                .arg(c.deleted.size())
                                .arg(formatByteCount(deleting)));
            EXPECT_EQ(box->informativeText(),
                      "Deleted items can't be restored. Apps rebuild these by themselves "
                      "when they need them again.");
            QAbstractButton* answer = nullptr;
            for (QAbstractButton* b : box->buttons())
                if (b->text() == (c.confirm ? c.destructive : QString("Cancel"))) answer = b;
            ASSERT_NE(answer, nullptr);
            QTest::mouseClick(answer, Qt::LeftButton);
        } else {
            EXPECT_EQ(view->confirmation(), nullptr);
        }
        if (!c.confirm) {
            EXPECT_EQ(view->phase(), Phase::review);
            EXPECT_EQ(model->basket().size(), c.items.size());
            continue;
        }
        ASSERT_TRUE(finishes(*view));
        auto calls = remover->calls();
        EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<ptrdiff_t>(callsBefore), calls.end()),
                  c.calls);
    }
}

TEST_F(CleanupViewTest, StopDuringItemTwoOfFiveWhileNothingElseClosesTheSheet) {
    collect({"work/a.txt", "work/b.txt", "work/c.txt", "work/d.txt", "work/e.txt"});
    const uint64_t twoItems = itemAt("work/a.txt").size + itemAt("work/b.txt").size;
    remover->hold("b.txt");
    auto view = sheet();
    QTest::mouseClick(button(*view, "Move to Trash"), Qt::LeftButton);
    EXPECT_EQ(view->phase(), Phase::running);
    ASSERT_TRUE(waitUntil([&] { return remover->isWaitingAt("b.txt"); }));
    ASSERT_TRUE(
        waitUntil([&] { return view->findChild<ElidedLabel*>("progress")->text() == "2 of 5: b.txt"; }));
    EXPECT_DOUBLE_EQ(view->findChild<BarGauge*>()->fraction(), 0.2);
    EXPECT_EQ(label(*view, "subtitle"), "Cleaning up\u2026");
    EXPECT_EQ(shownButtons(*view), (std::vector<QString>{"Show Log", "Stop"}));
    EXPECT_EQ(button(*view, "Stop")->toolTip(), "Stops after the current item");

    QTest::keyClick(view.get(), Qt::Key_Escape);
    view->close(); // the close box
    view->reject();
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(model->showingCleanup());

    QTest::mouseClick(button(*view, "Stop"), Qt::LeftButton);
    remover->release("b.txt");
    ASSERT_TRUE(finishes(*view));
    EXPECT_EQ(view->results().size(), 2u);
    EXPECT_EQ(resultRows(*view).size(), 2u);
    EXPECT_EQ(label(*view, "subtitle"), QString("%1 moved to the Trash").arg(formatByteCount(twoItems)));
    EXPECT_EQ(basketNames(), (std::vector<std::string>{"work/c.txt", "work/d.txt", "work/e.txt"}));
    EXPECT_EQ(shownButtons(*view), (std::vector<QString>{"Show Log", "Done"}));

    QTest::mouseClick(button(*view, "Show Log"), Qt::LeftButton);
    ASSERT_FALSE(desktop->calls.empty());
    // The main window closes the sheet when the field goes false.
    QObject::connect(model.get(), &AppModel::showingCleanupChanged, view.get(), [&] {
        if (!model->showingCleanup()) view->close();
    });
    QSignalSpy finished(view.get(), &QDialog::finished);
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(model->showingCleanup());
}

TEST_F(CleanupViewTest, ARunOutlivesItsSheetAndAFreshSheetShowsIt) {
    collect({"work/a.txt", "work/b.txt"});
    remover->hold("a.txt");
    auto view = sheet();
    QTest::mouseClick(button(*view, "Move to Trash"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return remover->isWaitingAt("a.txt"); }));
    view.reset(); // the window that held it went away
    auto again = sheet();
    EXPECT_EQ(again->phase(), Phase::running);
    remover->release("a.txt");
    ASSERT_TRUE(finishes(*again));
    EXPECT_EQ(again->results().size(), 2u);
    EXPECT_TRUE(model->basket().empty());
    EXPECT_EQ(logLines(logPath).size(), 2u);
}

TEST_F(CleanupViewTest, SummaryNamesWhatWasFreedMovedAndLeft) {
    auto result = [](uint64_t size, CleanupOutcome outcome) {
        CleanupItem item;
        item.path = "/x/" + std::to_string(size);
        item.size = size;
        return CleanupResult{item, std::move(outcome)};
    };
    auto partly = [&](uint64_t size, uint64_t freed) {
        CleanupResult r = result(size, CleanupOutcome::needsAdministrator("Partly removed"));
        r.freedBytes = freed;
        return r;
    };
    struct Case {
        const char* name;
        std::vector<CleanupResult> results;
        QString summary;
    };
    const Case cases[] = {
        {"nothing", {}, "Nothing was removed."},
        {"deleted, trashed and failed",
         {result(2000, CleanupOutcome::trashed()), result(1000, CleanupOutcome::deleted()),
          result(5, CleanupOutcome::failed("busy"))},
         formatByteCount(1000) + " freed \u00B7 " + formatByteCount(2000) +
             " moved to the Trash \u00B7 1 not removed"},
        {"every item failed",
         {result(1, CleanupOutcome::failed("a")), result(2, CleanupOutcome::needsAdministrator("b"))},
         "2 not removed"},
        {"a part removal frees what went, though its item stays",
         {result(1000, CleanupOutcome::deleted()), partly(90000, 60000),
          result(5, CleanupOutcome::trashed())},
         formatByteCount(61000) + " freed \u00B7 " + formatByteCount(5) +
             " moved to the Trash \u00B7 1 not removed"},
        {"only a part removal",
         {partly(90000, 60000)},
         formatByteCount(60000) + " freed \u00B7 1 not removed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CleanupView::summaryText(c.results), c.summary);
    }
}

TEST_F(CleanupViewTest, RetryAsAdministratorIsOfferedOnlyWhereDeletingCanHelpAndOncePerItem) {
    auto denied = RemovalError::system(std::make_error_code(std::errc::permission_denied));
    remover->failWith("_cacache", denied);
    remover->failWith("whisper", denied);
    remover->failAdministratorWith("_cacache", RemovalError::cancelled());
    collect({".npm/_cacache", ".cache/whisper"});
    const NodeId cache = at(".npm/_cacache");
    auto view = sheet();
    QTest::mouseClick(button(*view, "Move to Trash"), Qt::LeftButton);
    ASSERT_TRUE(finishes(*view));
    auto rows = resultRows(*view);
    ASSERT_EQ(rows.size(), 2u);
    const QString reason = QString::fromStdString(view->results()[0].outcome.reason());
    EXPECT_EQ(rows[0]->findChild<QLabel*>("detail")->text(), reason + ". It needs administrator rights.");
    EXPECT_EQ(rows[1]->findChild<QLabel*>("detail")->text(),
              reason + ". Your user isn't allowed to move it; its owner or an administrator can remove it.");
    EXPECT_EQ(rows[1]->retryButton(), nullptr) << "an item to check first is never deleted as administrator";
    ASSERT_NE(rows[0]->retryButton(), nullptr);
    EXPECT_EQ(rows[0]->retryButton()->text(), "Delete as Administrator\u2026");

    struct Case {
        const char* name;
        bool cancelled;
        QString detail;
        bool collected;
    };
    for (const Case& c :
         {Case{"the password prompt cancelled", true, "Cancelled. It needs administrator rights.", true},
          Case{"deleted", false, "Deleted", false}}) {
        SCOPED_TRACE(c.name);
        if (!c.cancelled) remover->forgetFailures("_cacache");
        remover->hold("_cacache");
        QPushButton* retry = resultRows(*view)[0]->retryButton();
        QTest::mouseClick(retry, Qt::LeftButton);
        EXPECT_FALSE(retry->isEnabled()) << "a second press would overwrite the outcome";
        ASSERT_TRUE(waitUntil([&] { return remover->isWaitingAt("_cacache"); }));
        remover->release("_cacache");
        ASSERT_TRUE(waitUntil([&] { return !model->cleanupRun().isRetrying(home / ".npm/_cacache"); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(view->phase(), Phase::finished);
        auto now = resultRows(*view);
        ASSERT_EQ(now.size(), 2u);
        EXPECT_EQ(now[0]->findChild<QLabel*>("detail")->text(), c.detail);
        EXPECT_EQ(now[0]->retryButton() != nullptr, c.cancelled);
        if (now[0]->retryButton()) {
            EXPECT_TRUE(now[0]->retryButton()->isEnabled());
        }
        EXPECT_EQ(model->basketItem(cache) != nullptr, c.collected);
    }
    EXPECT_EQ(label(*view, "subtitle"),
              formatByteCount(view->results()[0].item.size) + " freed \u00B7 1 not removed");
}

} // namespace
} // namespace quill
