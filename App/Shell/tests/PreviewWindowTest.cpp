/*
 * Checks how a file's bytes become a preview of kind image, text or summary, and how the preview
 * window shares its path with the model. The first test passes files from a temporary folder
 * through FilePreview::read and then previewContent. The second opens a window on a model and
 * closes it again.
 */
#include "App/Shell/PreviewWindow.h"

#include "App/Model/tests/ModelFixture.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;
using Kind = PreviewContent::Kind;

std::string pngBytes() {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

TEST(PreviewContentTest, ImagesTextAndEverythingElse) {
    TempDir folder;
    std::string longText(FilePreview::maximumBytes + 10, 'a');
    // The two bytes of é straddle the limit: C3 is the last byte inside it and A9 the first
    // outside. The case still expects text, so a character halved by the limit must not count as
    // invalid UTF-8.
    longText.replace(FilePreview::maximumBytes - 1, 2, "\xC3\xA9"); // a character cut by the limit
    struct Case {
        const char* name;
        std::string contents; // empty name: a folder
        Kind kind;
    };
    const Case cases[] = {
        {"picture.png", pngBytes(), Kind::image},
        {"notes.txt", "hello\nworld\n", Kind::text},
        {"caf\xC3\xA9.md", "caf\xC3\xA9 au lait", Kind::text},
        {"long.log", longText, Kind::text},
        {"data.bin", std::string("\x00\x01\x02\x03", 4), Kind::summary},
        {"latin1.txt", "caf\xE9", Kind::summary},
        {"broken.png", "not an image", Kind::text},
        {"empty.txt", "", Kind::summary},
    };
    // The size must be that of the whole file even when reading stops at the limit: long.log
    // reports maximumBytes + 10.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write(c.name, c.contents);
        const PreviewContent content = previewContent(path, FilePreview::read(path));
        EXPECT_EQ(content.kind, c.kind);
        EXPECT_EQ(content.size, c.contents.size());
        if (c.kind == Kind::image) {
            EXPECT_EQ(content.image.size(), QSize(8, 6));
        }
    }
    const std::string dir = folder / "a folder";
    std::filesystem::create_directory(dir);
    const PreviewContent content = previewContent(dir, FilePreview::read(dir));
    EXPECT_EQ(content.kind, Kind::summary);
    EXPECT_FALSE(content.isRegularFile);
}

TEST(PreviewContentTest, TheWindowFollowsTheModelAndClearsItOnClose) {
    resetSettings();
    TempDir folder;
    const std::string path = folder.write("readme.txt", "read me");
    AppModel model(testServices(folder.path()));
    PreviewWindow window(&model);
    model.setPreviewPath(path);
    window.showPath(path);
    window.show();
    // The content may arrive after show() returns, so the test waits for the text kind before it
    // compares the text.
    ASSERT_TRUE(waitUntil([&] { return window.content().kind == Kind::text; }));
    EXPECT_EQ(window.content().text, "read me");
    window.close();
    EXPECT_FALSE(model.previewPath().has_value());
}

} // namespace
} // namespace quill
