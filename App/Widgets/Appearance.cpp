/*
 * Installs the application's style and palette and derives text and accent colours from the
 * palette in force. applyAppearance changes the application palette; widgets receive that as a
 * PaletteChange event, and a follower added by followPalette answers it by running its callback.
 * The setTextColor overloads that take a rule instead of a QColor use this path: they compute from
 * inheritedPalette and write the result into the widget's own palette. The palette saved by the
 * first applyAppearance call is what later calls restore for system.
 */
#include "App/Widgets/Appearance.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <optional>

namespace quill {

namespace {

// The platform's palette as it was before we first changed it.
std::optional<QPalette>& platformPalette() {
    static std::optional<QPalette> palette;
    return palette;
}

// Calls a restyle callback on each palette change of the object it is installed on.
class PaletteFollower : public QObject {
  public:
    PaletteFollower(QWidget* widget, std::function<void()> restyle)
        : QObject(widget), restyle_(std::move(restyle)) {}

    void run() {
        // A callback that sets the widget's palette gets a PaletteChange delivered at once, while
        // restyle_ is still running. The flag makes that nested call return instead of starting
        // the callback again.
        if (running_) return;
        running_ = true;
        restyle_();
        running_ = false;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::PaletteChange) run();
        return false;
    }

  private:
    std::function<void()> restyle_;
    bool running_ = false;
};

void setAll(QPalette& p, QPalette::ColorRole role, const QColor& color) {
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, role, color);
}

} // namespace

QPalette lightPalette() {
    QPalette p;
    setAll(p, QPalette::Window, QColor(0xEC, 0xEC, 0xEC));
    setAll(p, QPalette::WindowText, QColor(0x1D, 0x1D, 0x1F));
    setAll(p, QPalette::Base, QColor(0xFF, 0xFF, 0xFF));
    setAll(p, QPalette::AlternateBase, QColor(0xF4, 0xF5, 0xF5));
    setAll(p, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xF4));
    setAll(p, QPalette::ToolTipText, QColor(0x1D, 0x1D, 0x1F));
    setAll(p, QPalette::PlaceholderText, QColor(0x1D, 0x1D, 0x1F, 0x7F));
    setAll(p, QPalette::Text, QColor(0x1D, 0x1D, 0x1F));
    setAll(p, QPalette::Button, QColor(0xF6, 0xF6, 0xF6));
    setAll(p, QPalette::ButtonText, QColor(0x1D, 0x1D, 0x1F));
    setAll(p, QPalette::BrightText, QColor(0xFF, 0xFF, 0xFF));
    setAll(p, QPalette::Light, QColor(0xFF, 0xFF, 0xFF));
    setAll(p, QPalette::Midlight, QColor(0xE3, 0xE3, 0xE3));
    setAll(p, QPalette::Mid, QColor(0xB8, 0xB8, 0xB8));
    setAll(p, QPalette::Dark, QColor(0x9F, 0x9F, 0x9F));
    setAll(p, QPalette::Shadow, QColor(0x76, 0x76, 0x76));
    setAll(p, QPalette::Highlight, QColor(0x0A, 0x64, 0xD6));
    setAll(p, QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
    setAll(p, QPalette::Link, QColor(0x0A, 0x5C, 0xC4));
    setAll(p, QPalette::LinkVisited, QColor(0x6A, 0x3D, 0xB8));
    // The overrides for single groups must follow setAll, which writes all three groups and would
    // replace them. This inactive highlight is pale, so its text changes from white to the dark
    // text colour.
    p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xC8, 0xD8, 0xEE));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(0x1D, 0x1D, 0x1F));
    const QColor disabledText(0x1D, 0x1D, 0x1F, 0x60);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xB8, 0xB8, 0xB8));
    return p;
}

QPalette darkPalette() {
    QPalette p;
    setAll(p, QPalette::Window, QColor(0x2A, 0x2A, 0x2C));
    setAll(p, QPalette::WindowText, QColor(0xEC, 0xEC, 0xEE));
    setAll(p, QPalette::Base, QColor(0x1E, 0x1E, 0x20));
    setAll(p, QPalette::AlternateBase, QColor(0x26, 0x26, 0x29));
    setAll(p, QPalette::ToolTipBase, QColor(0x3A, 0x3A, 0x3C));
    setAll(p, QPalette::ToolTipText, QColor(0xEC, 0xEC, 0xEE));
    setAll(p, QPalette::PlaceholderText, QColor(0xEC, 0xEC, 0xEE, 0x7F));
    setAll(p, QPalette::Text, QColor(0xEC, 0xEC, 0xEE));
    setAll(p, QPalette::Button, QColor(0x3A, 0x3A, 0x3D));
    setAll(p, QPalette::ButtonText, QColor(0xEC, 0xEC, 0xEE));
    setAll(p, QPalette::BrightText, QColor(0xFF, 0xFF, 0xFF));
    setAll(p, QPalette::Light, QColor(0x4A, 0x4A, 0x4E));
    setAll(p, QPalette::Midlight, QColor(0x40, 0x40, 0x44));
    setAll(p, QPalette::Mid, QColor(0x30, 0x30, 0x33));
    setAll(p, QPalette::Dark, QColor(0x1A, 0x1A, 0x1C));
    setAll(p, QPalette::Shadow, QColor(0x0A, 0x0A, 0x0A));
    setAll(p, QPalette::Highlight, QColor(0x2A, 0x6C, 0xD8));
    setAll(p, QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
    setAll(p, QPalette::Link, QColor(0x4C, 0x9B, 0xFF));
    setAll(p, QPalette::LinkVisited, QColor(0xB0, 0x8C, 0xF5));
    p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0x46, 0x46, 0x4B));
    const QColor disabledText(0xEC, 0xEC, 0xEE, 0x55);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x46, 0x46, 0x4B));
    return p;
}

void applyAppearance(AppAppearance appearance) {
    // Saved once, before the style and palette change below. Reading it again on a later call
    // could pick up our light or dark palette, and system could no longer restore the platform's
    // colours.
    if (!platformPalette()) platformPalette() = QGuiApplication::palette();
    if (!QApplication::style() || QApplication::style()->name().compare("fusion", Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    switch (appearance) {
    case AppAppearance::light:
        QApplication::setPalette(lightPalette());
        break;
    case AppAppearance::dark:
        QApplication::setPalette(darkPalette());
        break;
    case AppAppearance::system:
        QApplication::setPalette(*platformPalette());
        break;
    }
}

bool isDarkPalette(const QPalette& palette) {
    // Works for a platform palette as well as ours, since only lightness counts. lightPalette
    // compares about 0.93 with 0.12 and gives false; darkPalette compares about 0.17 with 0.93 and
    // gives true. Equal values count as light.
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF();
}

bool isDarkPalette() {
    return isDarkPalette(QApplication::palette());
}

QColor namedColor(NamedColor color, const QPalette& palette) {
    struct Tones {
        QRgb light, dark;
    };
    // Indexed by the enumerator's value, so the rows must keep the order of NamedColor, and a new
    // colour needs its row at the same place. NamedColor::blue is 7 and picks the eighth row.
    static constexpr Tones tones[] = {
        {0xFF3B30, 0xFF453A}, // red
        {0xF28500, 0xFF9F0A}, // orange
        {0xE0B000, 0xFFD60A}, // yellow
        {0x28A745, 0x32D74B}, // green
        {0x00B3A4, 0x63E6D8}, // mint
        {0x30A0B8, 0x40C8E0}, // teal
        {0x32ADE6, 0x64D2FF}, // cyan
        {0x007AFF, 0x0A84FF}, // blue
        {0x5856D6, 0x5E5CE6}, // indigo
        {0xAF52DE, 0xBF5AF2}, // purple
        {0xFF2D55, 0xFF375F}, // pink
        {0xA2845E, 0xAC8E68}, // brown
        {0x8E8E93, 0x98989D}, // gray
    };
    const Tones& t = tones[static_cast<int>(color)];
    return QColor::fromRgb(isDarkPalette(palette) ? t.dark : t.light);
}

QColor namedColor(NamedColor color) {
    return namedColor(color, QApplication::palette());
}

QColor foregroundColor(Foreground level, const QPalette& palette) {
    const bool dark = isDarkPalette(palette);
    // The levels below primary replace only the alpha of the palette's text colour; primary keeps
    // the palette's own. With lightPalette, secondary is 0x1D1D1F at 0.5, with darkPalette
    // 0xECECEE at 0.55.
    QColor c = palette.color(QPalette::WindowText);
    switch (level) {
    case Foreground::primary:
        break;
    case Foreground::secondary:
        c.setAlphaF(dark ? 0.55f : 0.5f);
        break;
    case Foreground::tertiary:
        c.setAlphaF(dark ? 0.3f : 0.26f);
        break;
    case Foreground::quaternary:
        c.setAlphaF(dark ? 0.16f : 0.1f);
        break;
    }
    return c;
}

QColor foregroundColor(Foreground level) {
    return foregroundColor(level, QApplication::palette());
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    // Widgets differ in the role they draw text with, so three are set. Without a group argument,
    // setColor writes the active, inactive and disabled groups alike.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, color);
    widget->setPalette(palette);
}

void followPalette(QWidget* widget, std::function<void()> restyle) {
    auto* follower = new PaletteFollower(widget, std::move(restyle));
    widget->installEventFilter(follower);
    // Going through the follower sets running_ first, so a palette change made by this first call
    // is ignored by the filter installed above.
    follower->run();
}

QPalette inheritedPalette(const QWidget* widget) {
    // The widget's own palette would still hold colours set earlier by setTextColor, which do not
    // change with the appearance. A window takes the application's palette even if it has a
    // parent.
    if (const QWidget* parent = widget->parentWidget(); parent && !widget->isWindow())
        return parent->palette();
    return QApplication::palette(widget);
}

void setTextColor(QWidget* widget, std::function<QColor(const QPalette&)> color) {
    // The inner call passes a QColor and so reaches the fixed-colour overload, which adds no
    // follower. The captured widget pointer stays valid because the follower holding the callback
    // is the widget's child.
    followPalette(widget, [widget, color = std::move(color)] {
        setTextColor(widget, color(inheritedPalette(widget)));
    });
}

void setTextColor(QWidget* widget, Foreground level) {
    setTextColor(widget, [level](const QPalette& palette) { return foregroundColor(level, palette); });
}

void setTextColor(QWidget* widget, NamedColor color) {
    setTextColor(widget, [color](const QPalette& palette) { return namedColor(color, palette); });
}

} // namespace quill
