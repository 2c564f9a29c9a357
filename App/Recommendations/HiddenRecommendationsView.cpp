#include "App/Recommendations/HiddenRecommendationsView.h"

#include "App/Recommendations/CardFrame.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/ElidedLabel.h"
#include "App/Widgets/Gauges.h"
#include "App/Widgets/Icons.h"
#include "App/Widgets/Support.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_map>

namespace quill {

namespace {

std::function<void()>& opener() {
    static std::function<void()> open;
    return open;
}

// The comparison key of a text: its code points after canonical composition.
std::u32string orderKey(const QString& value) {
    const QList<uint> points = value.normalized(QString::NormalizationForm_C).toUcs4();
    return std::u32string(points.begin(), points.end());
}

// Orders rows by the key of `text(row)`, worked out once per row; equal keys keep their order.
template <class Text> void sortByKey(std::vector<HiddenRow>& rows, Text text) {
    std::vector<std::pair<std::u32string, HiddenRow>> keyed;
    keyed.reserve(rows.size());
    for (HiddenRow& row : rows)
        keyed.emplace_back(orderKey(text(row)), std::move(row));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = std::move(keyed[i].second);
}

QLabel* label(const QString& value, QWidget* parent, bool secondary = false) {
    QLabel* l = plainLabel(value, parent);
    if (secondary) l->setForegroundRole(QPalette::PlaceholderText); // the secondary text colour of every look
    return l;
}

} // namespace

void setHiddenRecommendationsOpener(std::function<void()> open) {
    opener() = std::move(open);
}

void openHiddenRecommendations() {
    if (opener()) opener()();
}

QAction* makeHiddenRecommendationsAction(QObject* parent, std::function<void()> open) {
    auto* action = new QAction(HiddenRecommendationsView::tr("Hidden Recommendations…"), parent);
    QObject::connect(action, &QAction::triggered, action, [open = std::move(open)] {
        if (open)
            open();
        else
            openHiddenRecommendations();
    });
    return action;
}

QString shortenedHomePath(const std::string& path, const std::string& home) {
    std::string base = home;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (!base.empty() && path.size() > base.size() + 1 && path.compare(0, base.size(), base) == 0 &&
        path[base.size()] == '/')
        return QStringLiteral("~") + QString::fromStdString(path.substr(base.size()));
    return QString::fromStdString(path);
}

std::vector<HiddenRow> hiddenRows(const AppModel& model) {
    const HiddenList& hidden = model.hidden();
    const auto report = model.knowledge();
    const FileTree* tree = model.tree();
    // The sizes the report knows, looked up once rather than once per hidden entry.
    std::unordered_map<std::string, uint64_t> recommendationSizes, folderSizes;
    if (report) {
        for (const Recommendation& r : report->hiddenRecommendations())
            recommendationSizes.emplace(r.id, r.size);
        if (tree && !hidden.folders.empty())
            for (const Finding& f : report->hiddenItems())
                if (f.node < tree->nodeCount()) folderSizes.emplace(tree->bytePath(f.node), f.size);
    }
    auto sizeIn = [](const std::unordered_map<std::string, uint64_t>& sizes,
                     const std::string& key) -> std::optional<uint64_t> {
        auto found = sizes.find(key);
        if (found == sizes.end()) return std::nullopt;
        return found->second;
    };

    std::vector<HiddenRow> recommendations;
    for (const auto& [id, title] : hidden.recommendations) {
        HiddenRow row;
        row.kind = HiddenRow::Kind::recommendation;
        row.key = id;
        row.primary = title;
        row.size = sizeIn(recommendationSizes, id.toStdString());
        recommendations.push_back(std::move(row));
    }
    sortByKey(recommendations, [](const HiddenRow& row) { return row.primary; });

    std::vector<HiddenRow> folders;
    for (const auto& [path, title] : hidden.folders) {
        HiddenRow row;
        row.kind = HiddenRow::Kind::folder;
        row.path = path;
        row.primary = shortenedHomePath(path, model.homeDirectory());
        row.secondary = title;
        row.tooltip = QString::fromStdString(path);
        row.size = sizeIn(folderSizes, path);
        folders.push_back(std::move(row));
    }
    // Paths that read the same once repaired keep their byte order (the map's order).
    sortByKey(folders, [](const HiddenRow& row) { return QString::fromStdString(row.path); });
    recommendations.insert(recommendations.end(), std::make_move_iterator(folders.begin()),
                           std::make_move_iterator(folders.end()));
    return recommendations;
}

HiddenRecommendationsView::HiddenRecommendationsView(AppModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The window's toolbar: one button.
    auto* toolbar = new QHBoxLayout();
    toolbar->setContentsMargins(10, 8, 10, 8);
    toolbar->addStretch(1);
    showAll_ = new QPushButton(tr("Show All Again"), this);
    connect(showAll_, &QPushButton::clicked, this, &HiddenRecommendationsView::showAllAgain);
    toolbar->addWidget(showAll_);
    column->addLayout(toolbar);

    pages_ = new QStackedWidget(this);
    auto* placeholder = new QWidget(pages_);
    auto* placeholderColumn = new QVBoxLayout(placeholder);
    placeholderColumn->setContentsMargins(24, 24, 24, 24);
    placeholderColumn->addStretch(1);
    auto* eye = new SecondarySymbol(QStringLiteral("eye"), 40, {}, placeholder);
    placeholderColumn->addWidget(eye);
    auto* title = label(tr("No Hidden Recommendations"), placeholder);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    placeholderColumn->addWidget(title);
    auto* description =
        label(tr("Hide a recommendation or a folder from its context menu in the Overview, and it "
                 "shows up here."),
              placeholder, true);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    placeholderColumn->addWidget(description);
    placeholderColumn->addStretch(1);
    pages_->addWidget(placeholder);

    auto* scroll = new QScrollArea(pages_);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new QWidget(scroll);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(12, 8, 12, 8);
    listLayout_->setSpacing(2);
    scroll->setWidget(list_);
    pages_->addWidget(scroll);
    column->addWidget(pages_, 1);

    connect(model_, &AppModel::hiddenChanged, this, &HiddenRecommendationsView::rebuild);
    connect(model_, &AppModel::knowledgeChanged, this, &HiddenRecommendationsView::rebuild);
    // Not on treeChanged: a new tree comes a moment before the old report goes, and the report's
    // nodes would be read in it. Every change of tree also changes the report.
    rebuild();
}

QSize HiddenRecommendationsView::minimumSizeHint() const {
    return QWidget::minimumSizeHint().expandedTo(QSize(460, 280));
}

bool HiddenRecommendationsView::isShowingPlaceholder() const {
    return pages_->currentIndex() == 0;
}

void HiddenRecommendationsView::rebuild() {
    rows_ = hiddenRows(*model_);
    const bool empty = model_->hidden().recommendations.empty() && model_->hidden().folders.empty();
    showAll_->setEnabled(!empty);
    pages_->setCurrentIndex(empty ? 0 : 1);

    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        // Later: the pressed "Show Again" is one of them.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    std::optional<HiddenRow::Kind> section;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const HiddenRow& row = rows_[i];
        if (section != row.kind) {
            section = row.kind;
            auto* heading =
                label(row.kind == HiddenRow::Kind::recommendation ? tr("Recommendations") : tr("Folders"),
                      list_, true);
            QFont bold = heading->font();
            bold.setWeight(QFont::DemiBold);
            heading->setFont(bold);
            heading->setContentsMargins(0, i == 0 ? 0 : 10, 0, 2);
            listLayout_->addWidget(heading);
        }
        auto* line = new QWidget(list_);
        line->setToolTip(row.tooltip);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->setSpacing(8);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        // Elided at whatever width the row gives them, so a long path never widens the window.
        auto* primary = new ElidedLabel(row.primary, line);
        primary->setMinimumWidth(40);
        // The short "~/..." text is what fits; hovering tells the whole path.
        if (!row.tooltip.isEmpty()) primary->setToolTip(row.tooltip);
        texts->addWidget(primary);
        if (!row.secondary.isEmpty()) {
            auto* secondary = new ElidedLabel(row.secondary, line);
            secondary->setElideMode(Qt::ElideRight);
            secondary->setMinimumWidth(40);
            secondary->setForegroundRole(QPalette::PlaceholderText);
            secondary->setFont(captionFont(font()));
            texts->addWidget(secondary);
        }
        layout->addLayout(texts, 1);
        layout->addSpacing(8);
        if (row.size) layout->addWidget(label(formatByteCount(*row.size), line, true));
        auto* again = new QPushButton(tr("Show Again"), line);
        connect(again, &QPushButton::clicked, this, [this, i] { showAgain(i); });
        layout->addWidget(again);
        listLayout_->addWidget(line);
    }
    listLayout_->addStretch(1);
}

void HiddenRecommendationsView::showAgain(size_t index) {
    if (index >= rows_.size()) return;
    // The call rebuilds the rows, so the row is copied first.
    const HiddenRow row = rows_[index];
    if (row.kind == HiddenRow::Kind::recommendation)
        model_->unhideRecommendation(row.key);
    else
        model_->unhideFolder(row.path);
}

void HiddenRecommendationsView::showAllAgain() {
    model_->setHidden(HiddenList{});
    model_->saveHiddenAndRefilter();
}

} // namespace quill
