#pragma once

#include "ScanCore/FileTree.h"
#include "Treemap/Geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quill {

// A squarified cushion treemap of one subtree in pixel space. Cells are parallel arrays
// indexed by cell id, cell 0 being the root; the children of a cell are contiguous, and all
// children of a cell come before any of their own children. Immutable once built.
class TreemapLayout {
  public:
    enum class CellKind : uint8_t { item = 0, aggregate = 1 };

    // Cushion height coefficients: dz/dx = 2 * x2 * x + x1, dz/dy = 2 * y2 * y + y1.
    struct Surface {
        float x1 = 0;
        float x2 = 0;
        float y1 = 0;
        float y2 = 0;

        // Adds a parabolic ridge of height h over the rect, along each axis it has extent in.
        void addRidge(const Rect& rect, float h);
        friend constexpr bool operator==(const Surface&, const Surface&) = default;
    };

    struct Frame {
        NodeId node = 0;
        Rect rect;                      // the directory's cell, outer edge of the border
        Rect content;                   // where its children were laid out
        Rect header;                    // the header strip, or the null rect
        int64_t depth = 0;              // 1 directly below the layout root
        std::vector<NodeId> titleNodes; // the directory, then its single-child chain
        friend bool operator==(const Frame&, const Frame&) = default;
    };

    struct Parameters {
        float cushionHeight = 0.4f;
        float cushionFalloff = 0.9f;
        double minimumCellArea = 4;
        double minimumDirectorySide = 3;
        double directoryPadding = 0;
        double headerHeight = 0;

        static constexpr Parameters framed(double scale) {
            return {0.22f, 0.7f, 16 * scale * scale, 8 * scale, 2 * scale, 16 * scale};
        }
        friend constexpr bool operator==(const Parameters&, const Parameters&) = default;
    };

    struct LeafCell {
        NodeId node = 0;
        CellKind kind = CellKind::item;
        Rect rect;
        friend constexpr bool operator==(const LeafCell&, const LeafCell&) = default;
    };

    TreemapLayout() = default;
    // Lays out `root` of `tree` over (0, 0, size.width, size.height). A side below 1, a root
    // that is not a node of the tree, or a tree whose ids do not fit 32 bits give no cells.
    TreemapLayout(const FileTree& tree, NodeId root, const Parameters& parameters, Size size);

    Size size() const { return size_; }
    NodeId root() const { return root_; }
    const Parameters& parameters() const { return parameters_; }
    int64_t cellCount() const { return static_cast<int64_t>(cellNode_.size()); }
    const std::vector<int32_t>& cellNode() const { return cellNode_; }
    const std::vector<CellKind>& cellKind() const { return cellKind_; }
    const std::vector<Rect>& cellRect() const { return cellRect_; }
    const std::vector<int32_t>& cellFirstChild() const { return cellFirstChild_; }
    const std::vector<int32_t>& cellChildCount() const { return cellChildCount_; }
    const std::vector<int32_t>& leaves() const { return leaves_; }
    const std::vector<Surface>& leafSurfaces() const { return leafSurfaces_; }
    const std::vector<Frame>& frames() const { return frames_; }

    // Hit tests, in the layout's pixels. The deepest cell containing the point, found by
    // descending into the first child whose rect contains it.
    std::optional<NodeId> nodeAtPoint(Point point) const;
    std::optional<CellKind> kindAtPoint(Point point) const;
    std::optional<Rect> rectAtPoint(Point point) const;
    // The node of the root's child item cell under the point.
    std::optional<NodeId> topLevelNodeAtPoint(Point point) const;
    // The rect of the deepest item cell on the way from the layout root to the node.
    std::optional<Rect> rectOfNode(NodeId node, const FileTree& tree) const;
    std::vector<LeafCell> leafCells() const;

    // Rows of rects filling `rect`, one per area in the given order.
    static std::vector<Rect> squarify(std::span<const double> areas, const Rect& rect);
    static void squarify(std::span<const double> areas, const Rect& rect, std::span<Rect> out);

    // Content and header of a directory cell under these parameters.
    struct FrameGeometry {
        Rect content;
        Rect header;
    };
    static FrameGeometry frameGeometry(const Rect& rect, const Parameters& parameters);

  private:
    class Builder;
    std::optional<int32_t> deepestCell(Point point) const;

    Size size_;
    NodeId root_ = 0;
    Parameters parameters_;
    std::vector<int32_t> cellNode_;
    std::vector<CellKind> cellKind_;
    std::vector<Rect> cellRect_;
    std::vector<int32_t> cellFirstChild_;
    std::vector<int32_t> cellChildCount_;
    std::vector<int32_t> leaves_;
    std::vector<Surface> leafSurfaces_;
    std::vector<Frame> frames_;
};

// A kind from its raw value; none for values other than 0 and 1.
constexpr std::optional<TreemapLayout::CellKind> cellKindFromRaw(uint8_t raw) {
    if (raw > 1) return std::nullopt;
    return static_cast<TreemapLayout::CellKind>(raw);
}

} // namespace quill
