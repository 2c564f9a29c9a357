#include "Treemap/TreemapLayout.h"

#include <algorithm>
#include <limits>
#include <math.h>

namespace quill {

namespace {

constexpr int64_t maximumCells = std::numeric_limits<int32_t>::max();
constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace

void TreemapLayout::Surface::addRidge(const Rect& rect, float h) {
    float minX = static_cast<float>(rect.minX());
    float maxX = static_cast<float>(rect.maxX());
    float minY = static_cast<float>(rect.minY());
    float maxY = static_cast<float>(rect.maxY());
    float h4 = 4 * h;
    if (maxX > minX) {
        x1 += (minX + maxX) * h4 / (maxX - minX);
        x2 -= h4 / (maxX - minX);
    }
    if (maxY > minY) {
        y1 += (minY + maxY) * h4 / (maxY - minY);
        y2 -= h4 / (maxY - minY);
    }
}

TreemapLayout::FrameGeometry TreemapLayout::frameGeometry(const Rect& rect, const Parameters& parameters) {
    FrameGeometry geometry{rect, Rect::null()};
    double p = parameters.directoryPadding;
    if (p > 0 && rect.width > 6 * p && rect.height > 6 * p) geometry.content = rect.insetBy(p);
    double h = parameters.headerHeight;
    Rect& content = geometry.content;
    if (h > 0 && content.height >= 3 * h && content.width >= 5 * h) {
        geometry.header = {content.x, content.y, content.width, h};
        content = {content.x, content.y + h, content.width, content.height - h};
    }
    return geometry;
}

std::vector<Rect> TreemapLayout::squarify(std::span<const double> areas, const Rect& rect) {
    std::vector<Rect> out(areas.size());
    squarify(areas, rect, out);
    return out;
}

void TreemapLayout::squarify(std::span<const double> areas, const Rect& rect, std::span<Rect> out) {
    const size_t count = areas.size();
    for (size_t k = 0; k < count; ++k)
        out[k] = {rect.x, rect.y, 0, 0};
    double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    size_t i = 0;
    while (i < count) {
        double r = w <= h ? w : h;
        if (!(r > 0)) return;
        double rr = r * r;
        double sum = areas[i], largest = areas[i], smallest = areas[i];
        double worst = areas[i] > 0 ? std::max(sum / rr, rr / sum) : infinity;
        size_t e = i + 1;
        for (; e < count; ++e) {
            double a = areas[e];
            double newSum = sum + a;
            double newMax = std::max(largest, a);
            double newMin = std::min(smallest, a);
            double newWorst;
            if (newSum > 0 && newMin > 0) {
                newWorst = std::max(newMax * rr / (newSum * newSum), newSum * newSum / (newMin * rr));
                if (newWorst > worst) break;
            } else {
                newWorst = infinity;
                if (worst != infinity) break;
            }
            sum = newSum;
            largest = newMax;
            smallest = newMin;
            worst = newWorst;
        }
        const bool last = e == count;
        if (h <= w) {
            // A column at the left edge; its last item ends exactly at the bottom.
            double columnWidth = last ? w : (sum > 0 ? sum / h : 0);
            double top = y;
            for (size_t k = i; k < e; ++k) {
                double itemHeight = k + 1 == e ? (y + h) - top : (sum > 0 ? (areas[k] / sum) * h : 0);
                out[k] = {x, top, columnWidth, itemHeight};
                top += itemHeight;
            }
            x += columnWidth;
            w -= columnWidth;
        } else {
            // A strip at the top; its last item ends exactly at the right edge.
            double stripHeight = last ? h : (sum > 0 ? sum / w : 0);
            double left = x;
            for (size_t k = i; k < e; ++k) {
                double itemWidth = k + 1 == e ? (x + w) - left : (sum > 0 ? (areas[k] / sum) * w : 0);
                out[k] = {left, y, itemWidth, stripHeight};
                left += itemWidth;
            }
            y += stripHeight;
            h -= stripHeight;
        }
        i = e;
    }
}

// Lays the cells out with a stack of its own instead of recursion, so that deep chains of
// folders cannot overflow the thread's stack; tasks are pushed in reverse, which gives the
// cells, leaves and frames the order of a depth-first recursion.
class TreemapLayout::Builder {
  public:
    Builder(TreemapLayout& layout, const FileTree& tree)
        : layout_(layout), parameters_(layout.parameters_), sizes_(tree.allocatedSizes().data()),
          kinds_(tree.kinds().data()), firstChildren_(tree.firstChildren().data()),
          childCounts_(tree.childCounts().data()), tree_(tree) {}

    // False when the cells would not fit 32-bit ids.
    bool run(const Rect& bounds) {
        Surface surface;
        surface.addRidge(bounds, parameters_.cushionHeight);
        appendCell(layout_.root_, CellKind::item, bounds);
        // The task pushed last would come off the stack first, so it never goes on it: it
        // is written to the other of two slots, which becomes the current one.
        slots_[0] = {layout_.root_, bounds, bounds, surface, 1, 0, -1, 0, 0};
        current_ = 0;
        for (;;) {
            hasNext_ = false;
            if (!layoutCell(slots_[current_])) return false;
            if (hasNext_) {
                current_ ^= 1;
                continue;
            }
            if (stack_.empty()) return true;
            slots_[current_] = stack_.back();
            stack_.pop_back();
        }
    }

  private:
    struct Task {
        NodeId node;
        Rect rect;
        Rect content;
        Surface surface;
        int64_t depth;
        int32_t cell;
        int32_t frame;   // -1: none
        int32_t leafRun; // > 0: a run of leaf cells from `cell` on, below a parent of `surface`
        float ridge;     // the ridge height of a leaf run
    };
    struct Child {
        uint64_t size;
        NodeId position;
        NodeId node;
    };

    // Ridge height of the cells one level below a cell at `depth`: cushionHeight times
    // cushionFalloff to the power depth, in single precision. Remembered per depth (a task's
    // depth is at most one more than any before it); once the power of a falloff below 1 has
    // underflowed to 0 it stays 0, which spares deep chains a call per level.
    float ridgeHeight(int64_t depth) {
        if (depth < static_cast<int64_t>(heights_.size())) return heights_[static_cast<size_t>(depth)];
        if (underflowed_) return parameters_.cushionHeight * 0.0f; // what every later depth holds
        return newRidgeHeight(depth);
    }
    __attribute__((noinline)) float newRidgeHeight(int64_t depth) {
        const float falloff = parameters_.cushionFalloff;
        while (static_cast<int64_t>(heights_.size()) <= depth) {
            const auto d = static_cast<float>(heights_.size());
            const float power = underflowed_ ? 0.0f : powf(falloff, d);
            if (power == 0 && falloff >= 0 && falloff < 1) underflowed_ = true;
            heights_.push_back(parameters_.cushionHeight * power);
            if (underflowed_) break;
        }
        if (depth >= static_cast<int64_t>(heights_.size())) return parameters_.cushionHeight * 0.0f;
        return heights_[static_cast<size_t>(depth)];
    }

    void push(const Task& task) {
        Task& next = slots_[current_ ^ 1];
        if (hasNext_) stack_.push_back(next);
        next = task;
        hasNext_ = true;
    }

    void appendCell(NodeId node, CellKind kind, const Rect& rect) {
        layout_.cellNode_.push_back(static_cast<int32_t>(node));
        layout_.cellKind_.push_back(kind);
        layout_.cellRect_.push_back(rect);
        layout_.cellFirstChild_.push_back(0);
        layout_.cellChildCount_.push_back(0);
    }
    void appendLeaf(int32_t cell, const Surface& surface) {
        layout_.leaves_.push_back(cell);
        layout_.leafSurfaces_.push_back(surface);
    }
    bool roomFor(size_t cells) const {
        return static_cast<int64_t>(layout_.cellNode_.size()) + static_cast<int64_t>(cells) <= maximumCells;
    }

    bool layoutCell(const Task& task) {
        if (task.leafRun > 0) {
            // Files and the aggregate need nothing of the tree: their leaves are appended in
            // one go, each with the parent's surface plus its own ridge.
            for (int32_t cell = task.cell; cell < task.cell + task.leafRun; ++cell) {
                Surface surface = task.surface;
                surface.addRidge(layout_.cellRect_[static_cast<size_t>(cell)], task.ridge);
                appendLeaf(cell, surface);
            }
            return true;
        }

        // Drawable children: the ones with a size, of a directory large enough to open.
        const NodeId node = task.node;
        const Rect& rect = task.rect;
        const Rect& content = task.content;
        const bool opens = kinds_[node] == NodeKind::directory &&
                           rect.width >= parameters_.minimumDirectorySide &&
                           rect.height >= parameters_.minimumDirectorySide;
        const FileTree::Children children = opens ? tree_.children(node) : FileTree::Children();
        NodeId drawable = 0;
        NodeId onlyChild = -1;
        // The exact sum, converted once: the same as adding the doubles in sorted order while
        // the sum stays below 2^53 bytes, and closer beyond.
        uint64_t total = 0;
        bool overflows = false;
        if (opens) {
            forEachChild(children, [&](NodeId, NodeId child, uint64_t size) {
                ++drawable;
                overflows |= __builtin_add_overflow(total, size, &total);
                onlyChild = child;
            });
        }
        if (drawable == 0) {
            appendLeaf(task.cell, task.surface);
            return true;
        }

        int32_t frame = task.frame;
        if (!(content == rect)) {
            FrameGeometry geometry = frameGeometry(rect, parameters_);
            layout_.frames_.push_back({node, rect, content, geometry.header, task.depth - 1, {node}});
            frame = static_cast<int32_t>(layout_.frames_.size() - 1);
        }

        // A lone directory child fills the content and is named in this frame's header.
        if (drawable == 1 && kinds_[onlyChild] == NodeKind::directory && frame >= 0 &&
            !layout_.frames_[static_cast<size_t>(frame)].header.isNull()) {
            if (!roomFor(1)) return false;
            layout_.frames_[static_cast<size_t>(frame)].titleNodes.push_back(onlyChild);
            int32_t cell = static_cast<int32_t>(layout_.cellNode_.size());
            layout_.cellFirstChild_[static_cast<size_t>(task.cell)] = cell;
            layout_.cellChildCount_[static_cast<size_t>(task.cell)] = 1;
            appendCell(onlyChild, CellKind::item, content);
            Surface surface = task.surface;
            surface.addRidge(content, ridgeHeight(task.depth));
            push({onlyChild, content, content, surface, task.depth + 1, cell, frame, 0, 0});
            return true;
        }

        if (drawable == 1) return layoutOnlyChild(task, onlyChild, total);

        // Only the children large enough for a cell are sorted; since areas grow with sizes,
        // they are exactly the ones a full sort would put before the first one too small.
        const double contentArea = content.width * content.height;
        double sum = static_cast<double>(total);
        if (overflows) { // only in a tree whose sizes do not add up
            unsigned __int128 wide = 0;
            forEachChild(children, [&](NodeId, NodeId, uint64_t size) { wide += size; });
            sum = static_cast<double>(wide);
        }
        const double scale = contentArea / sum;
        const double minimumArea = parameters_.minimumCellArea;
        drawn_.clear();
        forEachChild(children, [&](NodeId position, NodeId child, uint64_t size) {
            if (!(static_cast<double>(size) * scale < minimumArea)) drawn_.push_back({size, position, child});
        });
        std::sort(drawn_.begin(), drawn_.end(), [](const Child& a, const Child& b) {
            return a.size != b.size ? a.size > b.size : a.position < b.position;
        });

        const size_t m = drawn_.size();
        const bool hasAggregate = static_cast<NodeId>(m) < drawable;
        areas_.clear();
        double drawnArea = 0;
        for (const Child& child : drawn_) {
            double area = static_cast<double>(child.size) * scale;
            areas_.push_back(area);
            drawnArea += area;
        }
        if (hasAggregate) areas_.push_back(std::max(0.0, contentArea - drawnArea));
        const size_t count = areas_.size();
        if (!roomFor(count)) return false;
        rects_.resize(count);
        squarify(areas_, content, rects_);

        const int32_t first = static_cast<int32_t>(layout_.cellNode_.size());
        layout_.cellFirstChild_[static_cast<size_t>(task.cell)] = first;
        layout_.cellChildCount_[static_cast<size_t>(task.cell)] = static_cast<int32_t>(count);
        for (size_t i = 0; i < m; ++i)
            appendCell(drawn_[i].node, CellKind::item, rects_[i]);
        if (hasAggregate) appendCell(node, CellKind::aggregate, rects_[m]);

        const float h = ridgeHeight(task.depth);
        // Tasks go on the stack last child first. Consecutive children that are certain to
        // be leaves (anything but a directory, and the aggregate) share one task.
        int32_t runEnd = first + static_cast<int32_t>(count); // end of the pending leaf run
        auto flushRun = [&](int32_t runStart) {
            if (runStart < runEnd)
                push({node, {}, {}, task.surface, task.depth + 1, runStart, -1, runEnd - runStart, h});
            runEnd = runStart;
        };
        for (size_t i = count; i-- > 0;) {
            const int32_t cell = first + static_cast<int32_t>(i);
            if (i == m || kinds_[drawn_[i].node] != NodeKind::directory) continue;
            flushRun(cell + 1);
            runEnd = cell;
            const NodeId child = drawn_[i].node;
            Surface surface = task.surface;
            surface.addRidge(rects_[i], h);
            const Rect childContent = frameGeometry(rects_[i], parameters_).content;
            // The folder's children are read when its task comes off the stack; ids are given
            // breadth-first, so they lie far from the ones read now.
            // (Siblings' entries share cache lines, so reading the first child costs little.)
            const uint32_t grandchildren = firstChildren_[child];
            __builtin_prefetch(childCounts_ + child);
            __builtin_prefetch(sizes_ + grandchildren);
            __builtin_prefetch(kinds_ + grandchildren);
            push({child, rects_[i], childContent, surface, task.depth + 1, cell, -1, 0, 0});
        }
        flushRun(first);
        return true;
    }

    // One drawable child, the common case of deep chains: the general path without its lists
    // and sort, cell for cell the same. A single item takes the whole content, its far edge
    // worked out as squarify does.
    bool layoutOnlyChild(const Task& task, NodeId child, uint64_t size) {
        if (!roomFor(1)) return false;
        const Rect& content = task.content;
        const double contentArea = content.width * content.height;
        const double scale = contentArea / static_cast<double>(size);
        const bool drawn = !(static_cast<double>(size) * scale < parameters_.minimumCellArea);
        Rect rect{content.x, content.y, 0, 0};
        const double w = content.width, h = content.height;
        if ((w <= h ? w : h) > 0) {
            if (h <= w)
                rect = {content.x, content.y, w, (content.y + h) - content.y};
            else
                rect = {content.x, content.y, (content.x + w) - content.x, h};
        }
        const int32_t cell = static_cast<int32_t>(layout_.cellNode_.size());
        layout_.cellFirstChild_[static_cast<size_t>(task.cell)] = cell;
        layout_.cellChildCount_[static_cast<size_t>(task.cell)] = 1;
        appendCell(drawn ? child : task.node, drawn ? CellKind::item : CellKind::aggregate, rect);
        const float ridge = ridgeHeight(task.depth);
        if (!drawn || kinds_[child] != NodeKind::directory) {
            push({task.node, {}, {}, task.surface, task.depth + 1, cell, -1, 1, ridge});
            return true;
        }
        Surface surface = task.surface;
        surface.addRidge(rect, ridge);
        push(
            {child, rect, frameGeometry(rect, parameters_).content, surface, task.depth + 1, cell, -1, 0, 0});
        return true;
    }

    // Calls f(position, child, size) for the children with a size, in tree order.
    template <typename F> void forEachChild(const FileTree::Children& children, F&& f) const {
        if (!children.hasList()) {
            const NodeId lower = children.rangeLower();
            const NodeId upper = children.rangeUpper();
            for (NodeId child = lower; child < upper; ++child)
                if (uint64_t size = sizes_[child]) f(child - lower, child, size);
            return;
        }
        const NodeId count = children.size();
        for (NodeId position = 0; position < count; ++position) {
            NodeId child = children[position];
            if (uint64_t size = sizes_[child]) f(position, child, size);
        }
    }

    TreemapLayout& layout_;
    const Parameters& parameters_;
    const uint64_t* sizes_;
    const NodeKind* kinds_;
    const uint32_t* firstChildren_;
    const uint32_t* childCounts_;
    const FileTree& tree_;
    std::vector<Task> stack_;
    Task slots_[2]{};
    int current_ = 0;
    bool hasNext_ = false;
    std::vector<Child> drawn_;
    std::vector<double> areas_;
    std::vector<Rect> rects_;
    std::vector<float> heights_; // by depth
    bool underflowed_ = false;
};

TreemapLayout::TreemapLayout(const FileTree& tree, NodeId root, const Parameters& parameters, Size size)
    : size_(size), root_(root), parameters_(parameters) {
    if (!(size.width >= 1) || !(size.height >= 1)) return;
    // Node ids are kept in 32 bits.
    if (tree.nodeCount() > maximumCells + 1 || root < 0 || root >= tree.nodeCount()) return;
    Builder builder(*this, tree);
    if (!builder.run({0, 0, size.width, size.height})) {
        *this = TreemapLayout();
        size_ = size;
        root_ = root;
        parameters_ = parameters;
    }
}

std::optional<int32_t> TreemapLayout::deepestCell(Point point) const {
    if (cellRect_.empty() || !cellRect_[0].contains(point)) return std::nullopt;
    int32_t cell = 0;
    for (;;) {
        const int32_t count = cellChildCount_[static_cast<size_t>(cell)];
        if (count == 0) return cell;
        const int32_t first = cellFirstChild_[static_cast<size_t>(cell)];
        int32_t found = -1;
        for (int32_t k = first; k < first + count; ++k) {
            if (cellRect_[static_cast<size_t>(k)].contains(point)) {
                found = k;
                break;
            }
        }
        if (found < 0) return cell; // a border, a header, or a gap of zero-size rects
        cell = found;
    }
}

std::optional<NodeId> TreemapLayout::nodeAtPoint(Point point) const {
    auto cell = deepestCell(point);
    if (!cell) return std::nullopt;
    return cellNode_[static_cast<size_t>(*cell)];
}

std::optional<TreemapLayout::CellKind> TreemapLayout::kindAtPoint(Point point) const {
    auto cell = deepestCell(point);
    if (!cell) return std::nullopt;
    return cellKind_[static_cast<size_t>(*cell)];
}

std::optional<Rect> TreemapLayout::rectAtPoint(Point point) const {
    auto cell = deepestCell(point);
    if (!cell) return std::nullopt;
    return cellRect_[static_cast<size_t>(*cell)];
}

std::optional<NodeId> TreemapLayout::topLevelNodeAtPoint(Point point) const {
    if (cellRect_.empty() || !cellRect_[0].contains(point) || cellChildCount_[0] == 0) return std::nullopt;
    const int32_t first = cellFirstChild_[0];
    for (int32_t k = first; k < first + cellChildCount_[0]; ++k) {
        const auto cell = static_cast<size_t>(k);
        if (!cellRect_[cell].contains(point)) continue;
        if (cellKind_[cell] == CellKind::aggregate) return std::nullopt;
        return cellNode_[cell];
    }
    return std::nullopt;
}

std::optional<Rect> TreemapLayout::rectOfNode(NodeId node, const FileTree& tree) const {
    if (cellRect_.empty()) return std::nullopt;
    if (node < 0 || node >= tree.nodeCount() || root_ >= tree.nodeCount()) return std::nullopt;
    if (!tree.isDescendant(node, root_)) return std::nullopt;
    const std::vector<NodeId> chain = tree.ancestors(node);
    auto at = std::find(chain.begin(), chain.end(), root_);
    size_t cell = 0;
    for (auto it = at + 1; it < chain.end(); ++it) {
        const int32_t count = cellChildCount_[cell];
        const int32_t first = cellFirstChild_[cell];
        size_t found = 0;
        for (int32_t k = first; k < first + count; ++k) {
            const auto candidate = static_cast<size_t>(k);
            if (cellKind_[candidate] == CellKind::item && cellNode_[candidate] == *it) {
                found = candidate;
                break;
            }
        }
        if (found == 0) break;
        cell = found;
    }
    return cellRect_[cell];
}

std::vector<TreemapLayout::LeafCell> TreemapLayout::leafCells() const {
    std::vector<LeafCell> cells;
    cells.reserve(leaves_.size());
    for (int32_t leaf : leaves_) {
        const auto cell = static_cast<size_t>(leaf);
        cells.push_back({cellNode_[cell], cellKind_[cell], cellRect_[cell]});
    }
    return cells;
}

} // namespace quill
