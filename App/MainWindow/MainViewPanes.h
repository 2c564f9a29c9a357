#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace quill {

// The sizes a divider's drag may give a pane, in points.
struct PaneRange {
    double lower = 0;
    double upper = 0;
};

// One resizable pane of the main window: its stored setting, default and range.
struct PaneSetting {
    const char* key;
    double defaultSize;
    PaneRange range;
    bool growsTowardsStart; // the pane lies after its divider and grows as the divider moves left or up
};

inline constexpr PaneSetting sidebarWidthPane{"layout.sidebarWidth", 460, {320, 800}, false};
inline constexpr PaneSetting legendHeightPane{"layout.legendHeight", 240, {100, 600}, true};
inline constexpr PaneSetting inspectorWidthPane{"layout.inspectorWidth", 290, {240, 420}, true};

// The size a drag gives a pane: the size when the drag began moved by the translation since
// then, clamped to the range and rounded to whole points (halves away from zero).
double paneSizeAfterDrag(double sizeAtStart, double translation, PaneRange range, bool growsTowardsStart);

// A pane size as stored, used exactly so (the next drag brings it into range); the default when
// the setting is missing, not a number, or not a usable size at all.
double storedPaneSize(const PaneSetting& pane);

// The pane sizes the window shows: the stored ones while the screen has room for them, else
// the sidebar narrower first (down to 320), then the inspector (down to 240), then the centre
// column below its 400; the legend lower (down to 100) when the screen is too short. A stored
// size below its floor is never raised.
struct ShownPanes {
    int sidebar = 0;
    int inspector = 0;
    int centerMinimum = 0;
    int legend = 0;
    bool operator==(const ShownPanes&) const = default;
};
struct PaneRoom {
    int width = 0;        // the width the columns may take, dividers included
    int legendHeight = 0; // the most the legend may take beside the rest of the sidebar
};
inline constexpr int centerColumnMinimum = 400;
ShownPanes shownPaneSizes(PaneRoom room, int sidebar, int inspector, bool inspectorShown, int legend);

// The 1-point line between two panes and, laid over it, a 9-point strip that takes the drag
// and shows the resize pointer. The strip is a sibling above the panes, so it overhangs both.
class PaneDivider : public QWidget {
    Q_OBJECT

  public:
    // `size` reads the pane's size, `setSize` stores a new one.
    PaneDivider(Qt::Orientation axis, PaneRange range, bool growsTowardsStart, std::function<double()> size,
                std::function<void(double)> setSize, QWidget* parent = nullptr);
    ~PaneDivider() override;

    // The strip that takes the pointer; it follows the line.
    QWidget* strip() const { return strip_; }
    std::optional<double> sizeAtStart() const { return sizeAtStart_; }

    // Each movement of the drag, with the translation since its start, and its end.
    void dragChanged(double translation);
    void dragEnded();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void placeStrip();

    Qt::Orientation axis_;
    PaneRange range_;
    bool growsTowardsStart_;
    std::function<double()> size_;
    std::function<void(double)> setSize_;
    std::optional<double> sizeAtStart_;
    QWidget* strip_ = nullptr;
    QPointF pressAt_;
    bool pressed_ = false;
};

} // namespace quill
