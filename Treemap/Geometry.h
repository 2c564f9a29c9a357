#pragma once

#include <limits>

namespace quill {

struct Point {
    double x = 0;
    double y = 0;
};

struct Size {
    double width = 0;
    double height = 0;
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

// A rectangle in pixels, origin top-left, y downwards. The null rect stands for "no rect".
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static constexpr Rect null() {
        return {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0, 0};
    }
    constexpr bool isNull() const { return x == std::numeric_limits<double>::infinity(); }

    constexpr double minX() const { return x; }
    constexpr double minY() const { return y; }
    constexpr double maxX() const { return x + width; }
    constexpr double maxY() const { return y + height; }
    constexpr double midX() const { return x + width / 2; }
    constexpr double midY() const { return y + height / 2; }

    constexpr Rect insetBy(double d) const { return {x + d, y + d, width - 2 * d, height - 2 * d}; }
    // minX <= x < maxX and minY <= y < maxY: an edge shared by two cells belongs to the one
    // it starts, and an empty rect contains nothing.
    constexpr bool contains(Point p) const { return x <= p.x && p.x < maxX() && y <= p.y && p.y < maxY(); }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

} // namespace quill
