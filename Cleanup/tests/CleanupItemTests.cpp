#include "Cleanup/CleanupItem.h"

#include <gtest/gtest.h>
#include <unordered_set>

using namespace quill;

TEST(CleanupItem, AllowsDeleteOnlyForItemsThatRebuildOrAreSafe) {
    struct Case {
        std::optional<Safety> safety;
        std::vector<RemovalMethod> allowed;
    };
    const Case cases[] = {
        {std::nullopt, {RemovalMethod::trash}},
        {Safety::safe, {RemovalMethod::trash, RemovalMethod::delete_}},
        {Safety::regenerates, {RemovalMethod::trash, RemovalMethod::delete_}},
        {Safety::caution, {RemovalMethod::trash}},
        {Safety::keep, {RemovalMethod::trash}},
    };
    for (const Case& c : cases) {
        CleanupItem item{1, "/tmp/x", "x", 1, c.safety, RemovalMethod::trash};
        EXPECT_EQ(item.allowedMethods(), c.allowed) << (c.safety ? safetyName(*c.safety) : "none");
        EXPECT_EQ(item.allowsDelete(), c.allowed.size() == 2);
    }
}

TEST(CleanupItem, IdentityEqualityAndHashing) {
    CleanupItem a{1, "/tmp/x", "x", 10, Safety::safe, RemovalMethod::trash};
    CleanupItem b = a;
    b.method = RemovalMethod::delete_;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(std::hash<CleanupItem>{}(a), std::hash<CleanupItem>{}(b));

    CleanupItem noSafety = a;
    noSafety.safety.reset();
    EXPECT_NE(a, noSafety);

    std::unordered_set<CleanupOutcome> outcomes{
        CleanupOutcome::trashed(), CleanupOutcome::deleted(), CleanupOutcome::needsAdministrator("why"),
        CleanupOutcome::failed("why"), CleanupOutcome::failed("other")};
    EXPECT_EQ(outcomes.size(), 5u);
    EXPECT_NE(CleanupOutcome::needsAdministrator("why"), CleanupOutcome::failed("why"));
    EXPECT_TRUE(CleanupOutcome::trashed().isRemoved());
    EXPECT_TRUE(CleanupOutcome::deleted().isRemoved());
    EXPECT_FALSE(CleanupOutcome::needsAdministrator("why").isRemoved());
}

TEST(CleanupItem, RemovalMethodTextsAreExact) {
    EXPECT_EQ(removalMethodNamed("trash"), RemovalMethod::trash);
    EXPECT_EQ(removalMethodNamed("delete"), RemovalMethod::delete_);
    EXPECT_EQ(removalMethodNamed("Trash"), std::nullopt);
    EXPECT_EQ(removalMethodNamed("delete "), std::nullopt);
    for (RemovalMethod m : allRemovalMethods)
        EXPECT_EQ(removalMethodNamed(removalMethodName(m)), m);
}
