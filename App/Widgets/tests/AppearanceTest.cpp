#include "App/Widgets/Appearance.h"

#include "App/testing/AppTesting.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace quill {
namespace {

using quill::testing::contrastRatio;

class PaletteFollowing : public ::testing::Test {
  protected:
    void TearDown() override { applyAppearance(AppAppearance::light); }
};

// A secondary label set up once keeps a readable contrast through light, dark and light again,
// and a view's own restyle runs on each switch, without calling itself again when it restyles
// its own palette.
TEST_F(PaletteFollowing, SecondaryTextStaysReadableAcrossSwitches) {
    applyAppearance(AppAppearance::light);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* secondary = new QLabel(QStringLiteral("Secondary"));
    layout->addWidget(secondary);
    setTextColor(secondary, Foreground::secondary);
    auto* warning = new QLabel(QStringLiteral("Warning"));
    layout->addWidget(warning);
    setTextColor(warning, NamedColor::orange);
    int restyles = 0;
    followPalette(&window, [&] {
        ++restyles;
        setTextColor(&window, foregroundColor(Foreground::primary, inheritedPalette(&window)));
    });
    EXPECT_EQ(restyles, 1) << "runs at once";
    window.show();

    for (AppAppearance appearance : {AppAppearance::light, AppAppearance::dark, AppAppearance::light}) {
        const int before = restyles;
        applyAppearance(appearance);
        QApplication::processEvents(); // widgets hear of a new palette through the event loop
        const QPalette expected = appearance == AppAppearance::dark ? darkPalette() : lightPalette();
        const QColor background = secondary->palette().color(QPalette::Window);
        const QColor text = secondary->palette().color(QPalette::WindowText);
        EXPECT_EQ(background, expected.color(QPalette::Window));
        EXPECT_EQ(text, foregroundColor(Foreground::secondary, expected));
        EXPECT_GE(contrastRatio(text, background), 3.0);
        EXPECT_EQ(warning->palette().color(QPalette::WindowText), namedColor(NamedColor::orange, expected));
        EXPECT_EQ(window.palette().color(QPalette::WindowText), expected.color(QPalette::WindowText));
        if (appearance == AppAppearance::dark) {
            EXPECT_EQ(restyles, before + 1) << "once per switch";
        }
    }
}

// A label moved to a parent with other colours takes them on.
TEST_F(PaletteFollowing, FollowsANewParent) {
    applyAppearance(AppAppearance::light);
    QWidget light, dark;
    dark.setPalette(darkPalette());
    auto* label = new QLabel(QStringLiteral("Moved"), &light);
    setTextColor(label, Foreground::secondary);
    label->setParent(&dark);
    EXPECT_EQ(label->palette().color(QPalette::WindowText),
              foregroundColor(Foreground::secondary, darkPalette()));
}

TEST(ContrastRatio, KnownPairs) {
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 0.01);
    EXPECT_NEAR(contrastRatio(QColor(0, 0, 0, 0), Qt::white), 1.0, 0.01)
        << "transparent text is the background";
}

} // namespace
} // namespace quill
