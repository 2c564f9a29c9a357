#include "App/Widgets/Gauges.h"

#include "App/Widgets/Appearance.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLocale>
#include <gtest/gtest.h>

namespace quill {
namespace {

QImage grabbed(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

bool near(QColor a, QColor b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A colour drawn at its alpha over the widget's window colour.
QColor over(QColor top, QColor below) {
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a),
                            top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

int countNear(const QImage& image, QColor color, int tolerance = 24) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += near(image.pixelColor(x, y), color, tolerance);
    return count;
}

class Gauges : public ::testing::Test {
  protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        applyAppearance(AppAppearance::light);
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(Gauges, BarGaugeFillsItsFractionNeverLessThanItsHeight) {
    const QColor red(220, 0, 0);
    struct Case {
        double fraction;
        int filled; // pixels of a 200 x 6 bar
        const char* percent;
    } cases[] = {
        {0.5, 100, "50%"}, {0.01, 6, "1%"},    {0, 6, "0%"},
        {-0.3, 6, "-30%"}, {1.7, 200, "170%"}, {0.42, 84, "42%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        BarGauge bar(c.fraction, red, 6);
        bar.resize(200, 6);
        const QImage image = grabbed(bar);
        const QColor track = over(foregroundColor(Foreground::quaternary, bar.palette()),
                                  bar.palette().color(QPalette::Window));
        EXPECT_TRUE(near(image.pixelColor(c.filled - 3, 3), red)) << "inside the fill";
        if (c.filled < 200) {
            EXPECT_TRUE(near(image.pixelColor(c.filled + 3, 3), track)) << "past the fill";
        }
        EXPECT_TRUE(near(image.pixelColor(0, 0), bar.palette().color(QPalette::Window), 40))
            << "rounded ends";
        EXPECT_EQ(BarGauge::fillWidth(c.fraction, 200, 6), c.filled);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&bar);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
        EXPECT_EQ(accessible->text(QAccessible::Value), c.percent) << "the value is not clamped";
        EXPECT_EQ(accessible->childCount(), 0);
    }
    BarGauge bar(0.5, red, 6);
    EXPECT_EQ(bar.sizeHint().height(), 6);
    EXPECT_EQ(bar.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST_F(Gauges, IndeterminateBarSlidesAQuarterWideSegment) {
    const QColor blue(0, 0, 220);
    IndeterminateBar bar(blue, 6);
    bar.resize(400, 6);
    EXPECT_EQ(IndeterminateBar::segmentWidth(400), 100);
    EXPECT_EQ(IndeterminateBar::segmentOffset(400, 1), 300);
    struct Case {
        qreal position;
        int inside, outside;
    } cases[] = {{0, 50, 150}, {1, 350, 250}, {0.5, 200, 100}};
    for (const auto& c : cases) {
        bar.setPosition(c.position);
        const QImage image = grabbed(bar);
        EXPECT_TRUE(near(image.pixelColor(c.inside, 3), blue)) << c.position;
        EXPECT_FALSE(near(image.pixelColor(c.outside, 3), blue)) << c.position;
    }
    EXPECT_EQ(bar.accessibleName(), "Scanning");
    EXPECT_FALSE(bar.isAnimating());
    bar.show();
    EXPECT_TRUE(bar.isAnimating()) << "slides while shown";
    bar.hide();
    EXPECT_FALSE(bar.isAnimating());
}

TEST_F(Gauges, SafetyBadgesShowTheirLevel) {
    struct Case {
        Safety safety;
        const char* text;
        const char* symbol;
        NamedColor color; // unused for keep
    } cases[] = {
        {Safety::safe, "Safe to delete", "checkmark.circle.fill", NamedColor::green},
        {Safety::regenerates, "Re-created when needed", "arrow.triangle.2.circlepath.circle.fill",
         NamedColor::blue},
        {Safety::caution, "Check before deleting", "exclamationmark.triangle.fill", NamedColor::orange},
        {Safety::keep, "Keep", "lock.circle.fill", NamedColor::gray},
    };
    for (AppAppearance look : {AppAppearance::light, AppAppearance::dark}) {
        applyAppearance(look);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            SafetyBadge badge(c.safety);
            badge.resize(badge.sizeHint());
            EXPECT_EQ(badge.text(), c.text);
            EXPECT_EQ(safetySymbol(c.safety), c.symbol);
            const QPalette palette = QApplication::palette();
            const QColor expected = c.safety == Safety::keep ? foregroundColor(Foreground::secondary, palette)
                                                             : namedColor(c.color, palette);
            EXPECT_EQ(safetyColor(c.safety, palette), expected);
            // The filled symbol alone gives a solid patch of the level's colour.
            const QImage image = grabbed(badge);
            EXPECT_GT(countNear(image, over(expected, palette.color(QPalette::Window))), 20);
            EXPECT_GT(badge.sizeHint().width(), badge.fontMetrics().horizontalAdvance(c.text) / 2);
        }
    }
    applyAppearance(AppAppearance::light);
}

// At sizes where a text's advance has a fraction of a pixel, the ideal size still holds all of it.
TEST_F(Gauges, BadgesAndTagsAtTheirIdealSizeShowTheWholeText) {
    const QStringList texts{"Re-created when needed", "Check before deleting", "Bei Bedarf neu erstellt",
                            "Gefahrlos löschbar", "Vor dem Löschen prüfen"};
    for (double points : {8.0, 8.8, 9.4, 9.7, 10.0, 10.6, 11.0, 11.8}) {
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        for (Safety safety : {Safety::safe, Safety::regenerates, Safety::caution, Safety::keep}) {
            SafetyBadge badge(safety);
            badge.setFont(font);
            badge.resize(badge.sizeHint());
            EXPECT_EQ(badge.shownText(), badge.text()) << points;
        }
        for (const QString& text : texts) {
            TagLabel tag(text, QColor(40, 120, 200));
            tag.setFont(font);
            const QFontMetricsF metrics(caption2Font(font));
            EXPECT_GE(tag.sizeHint().width(), 10 + metrics.horizontalAdvance(text))
                << qPrintable(text) << " at " << points;
        }
    }
}

TEST_F(Gauges, TagLabelsKeepTheirIdealSize) {
    const QColor purple(150, 40, 200);
    TagLabel plain("Disk Image", purple);
    TagLabel withSymbol("Disk Image", "lock", purple);
    TagLabel wide(QString("Read-Only ").repeated(8), purple);
    EXPECT_GT(withSymbol.sizeHint().width(), plain.sizeHint().width()) << "room for the symbol";
    const QFontMetrics metrics(caption2Font(plain.font()));
    EXPECT_GE(wide.sizeHint().width(), metrics.horizontalAdvance(wide.text()) + 10) << "never truncated";
    EXPECT_EQ(plain.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    // In a narrow row the tag keeps its width, and in a wide one it does not stretch.
    for (int width : {40, 900}) {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        auto* tag = new TagLabel(wide.text(), purple);
        layout->addWidget(tag);
        row.resize(width, 40);
        row.show();
        layout->activate();
        EXPECT_EQ(tag->width(), tag->sizeHint().width()) << width;
    }

    // The capsule: the colour at 15 % behind it, transparent corners, the text in the colour.
    plain.resize(plain.sizeHint());
    const QImage image = grabbed(plain);
    QColor tint = purple;
    tint.setAlphaF(0.15f);
    const QColor window = plain.palette().color(QPalette::Window);
    EXPECT_TRUE(near(image.pixelColor(3, image.height() / 2), over(tint, window), 6));
    EXPECT_TRUE(near(image.pixelColor(0, 0), window, 6));
    EXPECT_GT(countNear(image, purple, 60), 5) << "text in the tag's colour";
}

} // namespace
} // namespace quill
