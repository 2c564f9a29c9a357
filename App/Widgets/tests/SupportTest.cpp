#include "App/Widgets/Support.h"

#include "App/Widgets/Appearance.h"
#include "App/Widgets/Icons.h"
#include "ScanCore/testing/TestTree.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QStyle>
#include <gtest/gtest.h>
#include <limits>

namespace quill {
namespace {

using namespace quill::testing;

NodeId nodeNamed(const FileTree& tree, const std::string& name) {
    for (NodeId node = 1; node < tree.nodeCount(); ++node)
        if (tree.nameBytes(node) == name) return node;
    ADD_FAILURE() << "no node " << name;
    return 0;
}

TEST(Support, ByteCounts) {
    EXPECT_EQ(formatByteCount(0), "Zero kB") << "zero is spelled out";
    const uint64_t largestSigned = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(formatByteCount(std::numeric_limits<uint64_t>::max()), formatByteCount(largestSigned));
    EXPECT_EQ(formatByteCount(largestSigned + 1), formatByteCount(largestSigned));
    EXPECT_EQ(formatByteCount(1'500'000), "1.5 MB");
}

TEST(Support, ContentTypesFollowNameAndKindOnly) {
    const FileTree tree = makeTree("/data/Photos.album", {
                                                             file("report.pdf", 10),
                                                             file("Notes.PDF", 10),
                                                             file("Makefile", 10),
                                                             file(".profile", 10),
                                                             file("archive.weird-unknown-ext", 10),
                                                             symlink("link.pdf"),
                                                             other("socket.pdf"),
                                                             dir("plain"),
                                                             dir("folder.pdf"),
                                                         });
    struct Case {
        const char* name;
        const char* type; // "" for none: described as "Item"
    } cases[] = {
        {"report.pdf", "application/pdf"},
        {"Notes.PDF", "application/pdf"},
        {"Makefile", "application/octet-stream"}, // no extension: plain data, the name is not read
        {".profile", "application/octet-stream"},
        {"archive.weird-unknown-ext", "application/octet-stream"},
        {"link.pdf", "inode/symlink"},
        {"socket.pdf", ""},
        {"plain", "inode/directory"},
        {"folder.pdf", "inode/directory"}, // a document type never names a folder
    };
    for (const auto& c : cases) {
        const QMimeType type = nodeContentType(tree, nodeNamed(tree, c.name));
        EXPECT_EQ(type.isValid() ? type.name() : QString(), c.type) << c.name;
    }
    // Plain data (no extension, or one nobody registered) has no description of its own.
    for (const char* name : {"socket.pdf", "Makefile", "archive.weird-unknown-ext"})
        EXPECT_EQ(contentTypeDescription(nodeContentType(tree, nodeNamed(tree, name))), "Item") << name;
    for (const char* name : {"libcore.rlib", "firmware.bin"})
        EXPECT_EQ(
            contentTypeDescription(QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension)),
            "Item")
            << name;
    EXPECT_NE(contentTypeDescription(nodeContentType(tree, nodeNamed(tree, "report.pdf"))), "Item");
    EXPECT_EQ(nodeContentType(tree, 0).name(), "inode/directory") << "the root by its last component";
    EXPECT_EQ(nameExtension("/data/Photos.album"), "album");
    EXPECT_EQ(nameExtension("name."), "");
}

TEST(Support, IconsAreSharedPerTypeAndSize) {
    const FileTree tree = makeTree("/data", {file("a.txt", 1), file("b.txt", 1), file("c.png", 1), dir("d")});
    const QPixmap a16 = nodeIcon(tree, nodeNamed(tree, "a.txt"), 16);
    const QPixmap b16 = nodeIcon(tree, nodeNamed(tree, "b.txt"), 16);
    const QPixmap a48 = nodeIcon(tree, nodeNamed(tree, "a.txt"), 48);
    EXPECT_EQ(a16.cacheKey(), b16.cacheKey()) << "one image per type and size";
    EXPECT_NE(a16.cacheKey(), a48.cacheKey());
    EXPECT_EQ(a16.deviceIndependentSize(), QSizeF(16, 16));
    EXPECT_EQ(a48.deviceIndependentSize(), QSizeF(48, 48));
    EXPECT_NE(nodeIcon(tree, nodeNamed(tree, "c.png"), 16).cacheKey(), a16.cacheKey());
    EXPECT_FALSE(nodeIcon(tree, nodeNamed(tree, "d"), 16).toImage().isNull());
}

TEST(Support, DisplayNamesAndMnemonics) {
    const FileTree tree = makeTree("/", {file("R&D", 1)});
    EXPECT_EQ(nodeDisplayName(tree, 0), pathDisplayName("/"));
    EXPECT_FALSE(nodeDisplayName(tree, 0).isEmpty());
    EXPECT_EQ(nodeDisplayName(tree, 1), "R&D");
    EXPECT_EQ(escapedMnemonic("R&D && more"), "R&&D &&&& more");
    EXPECT_EQ(pathDisplayName("/no/such/mount/Folder\xff"), "Folder\xef\xbf\xbd")
        << "not a volume: last component";
}

TEST(Icons, SymbolsMapToFreedesktopNamesWithOurDrawings) {
    struct Case {
        const char* symbol;
        const char* name;
    } cases[] = {{"house", "go-home"},      {"arrow.clockwise", "view-refresh"}, {"trash", "user-trash"},
                 {"xmark", "window-close"}, {"doc.on.doc", "edit-copy"},         {"not.a.symbol", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(freedesktopIconName(c.symbol), c.name) << c.symbol;
    // Every symbol has a drawing of ours, so a desktop without an icon theme shows it too.
    for (const QString& symbol : knownSymbols()) {
        const QImage image = symbolIcon(symbol, QColor(Qt::black)).pixmap(24, 24).toImage();
        int inked = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                inked += image.pixelColor(x, y).alpha() > 128;
        EXPECT_GT(inked, 20) << symbol.toStdString();
    }

    // A tint colours our drawing; without one it follows the palette's text.
    const QColor green(0, 170, 60);
    const QImage tinted = symbolIcon("checkmark.circle.fill", green).pixmap(24, 24).toImage();
    EXPECT_EQ(tinted.pixelColor(12, 3).rgb(), green.rgb());
    for (AppAppearance look : {AppAppearance::light, AppAppearance::dark}) {
        applyAppearance(look);
        if (QIcon::hasThemeIcon("edit-clear")) continue; // a theme's own colours
        const QImage image = themedIcon("edit-clear").pixmap(24, 24).toImage();
        EXPECT_EQ(image.pixelColor(12, 2).rgb(), QApplication::palette().color(QPalette::WindowText).rgb());
    }
    applyAppearance(AppAppearance::light);
}

TEST(Appearance, OurPalettesOverFusionAndSystemKeepsThePlatforms) {
    applyAppearance(AppAppearance::dark);
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    EXPECT_TRUE(isDarkPalette());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), darkPalette().color(QPalette::Window));
    const QColor darkBlue = namedColor(NamedColor::blue);
    applyAppearance(AppAppearance::light);
    EXPECT_FALSE(isDarkPalette());
    EXPECT_NE(namedColor(NamedColor::blue), darkBlue) << "named colours follow the look";
    applyAppearance(AppAppearance::system);
    // The platform's own palette, as it was before the first change: neither of ours.
    EXPECT_NE(QApplication::palette().color(QPalette::Window), lightPalette().color(QPalette::Window));
    EXPECT_NE(QApplication::palette().color(QPalette::Window), darkPalette().color(QPalette::Window));
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    applyAppearance(AppAppearance::light);

    const QPalette light = lightPalette();
    EXPECT_LT(foregroundColor(Foreground::quaternary, light).alphaF(),
              foregroundColor(Foreground::secondary, light).alphaF());
}

} // namespace
} // namespace quill
