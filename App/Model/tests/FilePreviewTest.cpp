#include "App/Model/FilePreview.h"

#include "ScanCore/testing/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {
namespace {

using namespace quill::testing;

TEST(FilePreview, ReadsOnlyTheStartOfRegularFilesAndNeverBlocks) {
    TempDir dir;
    const std::string small = dir.write("small.txt", "hello");
    const std::string large = dir.write("large.bin", std::string(FilePreview::maximumBytes + 10, 'x'));
    ASSERT_EQ(::symlink(small.c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);

    FilePreview text = FilePreview::read(small);
    EXPECT_TRUE(text.isRegularFile);
    EXPECT_EQ(text.head, "hello");
    EXPECT_FALSE(text.truncated);

    FilePreview capped = FilePreview::read(large);
    EXPECT_EQ(capped.head.size(), FilePreview::maximumBytes);
    EXPECT_EQ(capped.size, FilePreview::maximumBytes + 10);
    EXPECT_TRUE(capped.truncated);

    // A FIFO with no writer, a link, a folder, a device and a missing file give nothing.
    for (const std::string& path :
         {dir / "fifo", dir / "link", dir.path(), std::string("/dev/zero"), dir / "missing"}) {
        FilePreview nothing = FilePreview::read(path);
        EXPECT_FALSE(nothing.isRegularFile) << path;
        EXPECT_TRUE(nothing.head.empty()) << path;
    }
}

} // namespace
} // namespace quill
