#include "App/Recommendations/RecommendationsView.h"

#include "App/Recommendations/CardFrame.h"
#include "App/Recommendations/HiddenRecommendationsView.h"
#include "App/Recommendations/RecommendationCard.h"
#include "App/Recommendations/SpaceOverview.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Gauges.h"
#include "App/Widgets/HoverControls.h"
#include "App/Widgets/Icons.h"
#include "App/Widgets/Support.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <unordered_set>

namespace quill {

namespace {

QLabel* secondaryLabel(const QString& value, QWidget* parent) {
    QLabel* label = wrappedLabel(value, parent);
    label->setForegroundRole(QPalette::PlaceholderText); // the secondary text colour of every look
    return label;
}

// Qt has no small circular progress indicator; the sliding bar of the other screens stands in.
QWidget* busyIndicator(QWidget* parent) {
    auto* bar =
        new IndeterminateBar(parent->palette().color(QPalette::Active, QPalette::Highlight), 5, parent);
    bar->setFixedWidth(80);
    return bar;
}

} // namespace

RecommendationsState recommendationsState(const KnowledgeReport* report) {
    if (!report) return RecommendationsState::waiting;
    if (report->space() || !report->recommendations().empty() || !report->hiddenRecommendations().empty() ||
        !report->hiddenItems().empty())
        return RecommendationsState::content;
    return RecommendationsState::empty;
}

RecommendationsSummary summarizeRecommendations(const KnowledgeReport& report, bool showsCaches) {
    RecommendationsSummary summary;
    for (const Recommendation& recommendation : report.recommendations()) {
        if (recommendation.isCache) {
            ++summary.cacheCount;
            summary.cacheSize += recommendation.size;
        }
        if (showsCaches || !recommendation.isCache) {
            summary.visible.push_back(&recommendation);
            summary.visibleSize += recommendation.size;
        }
    }
    for (const Recommendation& recommendation : report.hiddenRecommendations()) {
        ++summary.hiddenCount;
        summary.hiddenSize += recommendation.size;
    }
    for (const Finding& finding : report.hiddenItems()) {
        ++summary.hiddenCount;
        summary.hiddenSize += finding.size;
    }
    return summary;
}

QString recommendationsHeading(const RecommendationsSummary& summary) {
    if (summary.visible.empty()) return RecommendationsView::tr("Nothing to clean up besides caches");
    return RecommendationsView::tr("Up to %1 could be freed").arg(formatByteCount(summary.visibleSize));
}

std::optional<QString> cachesHiddenLine(const RecommendationsSummary& summary, bool showsCaches) {
    if (showsCaches || summary.cacheCount == 0) return std::nullopt;
    return RecommendationsView::tr(
               "%1 caches hidden (%2). Apps rebuild caches by themselves, and keeping them makes the apps "
               "faster.")
        .arg(summary.cacheCount)
        .arg(formatByteCount(summary.cacheSize));
}

QString cachesFilterSubtitle(const RecommendationsSummary& summary) {
    return RecommendationsView::tr("%1 · %2").arg(summary.cacheCount).arg(formatByteCount(summary.cacheSize));
}

QString hiddenRowText(const RecommendationsSummary& summary) {
    return RecommendationsView::tr("%1 hidden (%2)")
        .arg(summary.hiddenCount)
        .arg(formatByteCount(summary.hiddenSize));
}

RecommendationsView::RecommendationsView(AppModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    pages_->addWidget(makeWaitingPage());
    pages_->addWidget(makeEmptyPage());
    pages_->addWidget(makeContentPage());
    layout->addWidget(pages_);

    connect(model_, &AppModel::knowledgeChanged, this, &RecommendationsView::rebuild);
    connect(model_, &AppModel::showsCacheRecommendationsChanged, this, &RecommendationsView::rebuild);
    // A new scan is a new tree: nothing of the old cards applies to it.
    connect(model_, &AppModel::scanIDChanged, this, &RecommendationsView::dropCards);
    rebuild();
}

RecommendationsView::~RecommendationsView() = default;

QWidget* RecommendationsView::makeWaitingPage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(busyIndicator(page), 0, Qt::AlignHCenter);
    column->addSpacing(10);
    auto* label = secondaryLabel(tr("Looking for things to clean up…"), page);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch(1);
    return page;
}

QWidget* RecommendationsView::makeEmptyPage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    auto* symbol = new SecondarySymbol(QStringLiteral("sparkles"), 40, {}, page);
    column->addWidget(symbol);
    column->addSpacing(8);
    auto* title = plainLabel(tr("No Recommendations"), page);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* description = secondaryLabel(tr("Quillstead found nothing here it knows how to clean up."), page);
    description->setAlignment(Qt::AlignCenter);
    column->addWidget(description);
    column->addStretch(1);
    return page;
}

QWidget* RecommendationsView::makeContentPage() {
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget(scroll_);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    header_ = new QWidget(content);
    auto* headerColumn = new QVBoxLayout(header_);
    headerColumn->setContentsMargins(0, 0, 0, 4);
    headerColumn->setSpacing(6);
    auto* titleRow = new QHBoxLayout();
    heading_ = wrappedLabel({}, header_);
    QFont headingFont = heading_->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.25);
    headingFont.setWeight(QFont::DemiBold);
    heading_->setFont(headingFont);
    titleRow->addWidget(heading_, 1);
    titleRow->addSpacing(8);
    filter_ = new HoverIconMenu(
        QStringLiteral("line.3.horizontal.decrease.circle"), 15, std::nullopt,
        [this](QMenu& menu) { fillFilterMenu(menu); }, header_);
    filter_->setToolTip(tr("Filter recommendations"));
    filter_->setAccessibleName(tr("Filter recommendations"));
    titleRow->addWidget(filter_, 0, Qt::AlignVCenter);
    headerColumn->addLayout(titleRow);
    note_ = secondaryLabel(
        tr("Quillstead doesn't delete anything by itself. Check each item, then remove it in the file "
           "manager or with the command shown."),
        header_);
    headerColumn->addWidget(note_);
    cachesLine_ = secondaryLabel({}, header_);
    headerColumn->addWidget(cachesLine_);
    column->addWidget(header_);

    cardsLayout_ = new QVBoxLayout();
    cardsLayout_->setContentsMargins(0, 0, 0, 0);
    cardsLayout_->setSpacing(12);
    column->addLayout(cardsLayout_);

    hiddenRow_ = new QWidget(content);
    auto* hiddenLayout = new QHBoxLayout(hiddenRow_);
    hiddenLayout->setContentsMargins(4, 0, 0, 0);
    hiddenLayout->setSpacing(6);
    auto* eye = new SecondarySymbol(QStringLiteral("eye.slash"), 14, {}, hiddenRow_);
    hiddenLayout->addWidget(eye);
    hiddenLabel_ = secondaryLabel({}, hiddenRow_);
    hiddenLabel_->setWordWrap(false);
    hiddenLayout->addWidget(hiddenLabel_);
    auto* show = new QPushButton(tr("Show…"), hiddenRow_);
    show->setFlat(true);
    show->setCursor(Qt::PointingHandCursor);
    show->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: palette(link); }"));
    connect(show, &QPushButton::clicked, this, &RecommendationsView::showHidden);
    hiddenLayout->addWidget(show);
    hiddenLayout->addStretch(1);
    column->addWidget(hiddenRow_);

    spaceLayout_ = new QVBoxLayout();
    spaceLayout_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(spaceLayout_);
    column->addStretch(1);

    scroll_->setWidget(content);
    return scroll_;
}

void RecommendationsView::dropCards() {
    // Later: a card's own menu may be what led here.
    for (auto& [id, card] : cards_) {
        card->hide();
        card->deleteLater();
    }
    cards_.clear();
}

void RecommendationsView::rebuild() {
    std::shared_ptr<const KnowledgeReport> report = model_->knowledge();
    state_ = recommendationsState(report.get());
    pages_->setCurrentIndex(static_cast<int>(state_));
    if (state_ != RecommendationsState::content) {
        // Cards keep their report alive; while waiting they stay, ready for the next report.
        if (state_ == RecommendationsState::empty) dropCards();
        return;
    }
    shownReport_ = report;
    const bool showsCaches = model_->showsCacheRecommendations();
    summary_ = summarizeRecommendations(*report, showsCaches);

    header_->setVisible(!report->recommendations().empty());
    heading_->setText(recommendationsHeading(summary_));
    const bool filtering = !showsCaches && summary_.cacheCount > 0;
    if (auto line = cachesHiddenLine(summary_, showsCaches)) cachesLine_->setText(*line);
    cachesLine_->setVisible(filtering);
    filter_->setEnabled(summary_.cacheCount > 0);
    updateFilterLook();

    // Cards by id: the report's recommendations keep theirs (filtered ones only hide), the rest go.
    std::unordered_set<std::string> inReport;
    std::unordered_set<const Recommendation*> visible(summary_.visible.begin(), summary_.visible.end());
    while (cardsLayout_->count() > 0)
        delete cardsLayout_->takeAt(0);
    for (const Recommendation& recommendation : report->recommendations()) {
        inReport.insert(recommendation.id);
        auto found = cards_.find(recommendation.id);
        RecommendationCard* card = nullptr;
        if (found == cards_.end()) {
            if (!visible.count(&recommendation)) continue; // made when first shown
            card = new RecommendationCard(model_, report, &recommendation, cardsLayout_->parentWidget());
            cards_.emplace(recommendation.id, card);
        } else {
            card = found->second;
            card->setRecommendation(report, &recommendation);
        }
        cardsLayout_->addWidget(card);
        card->setVisible(visible.count(&recommendation) > 0);
    }
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (inReport.count(it->first)) {
            ++it;
        } else {
            it->second->hide();
            it->second->deleteLater();
            it = cards_.erase(it);
        }
    }

    hiddenRow_->setVisible(summary_.hiddenCount > 0);
    hiddenLabel_->setText(hiddenRowText(summary_));

    if (space_) {
        space_->hide();
        space_->deleteLater();
    }
    if (report->space()) {
        space_ = new SpaceOverview(model_, *report->space(), spaceLayout_->parentWidget());
        spaceLayout_->addWidget(space_);
    }
}

void RecommendationsView::updateFilterLook() {
    const bool showsCaches = model_->showsCacheRecommendations();
    filter_->setSymbol(showsCaches ? QStringLiteral("line.3.horizontal.decrease.circle")
                                   : QStringLiteral("line.3.horizontal.decrease.circle.fill"));
    filter_->setTint(showsCaches
                         ? std::nullopt
                         : std::optional<QColor>(palette().color(QPalette::Active, QPalette::Highlight)));
}

void RecommendationsView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) updateFilterLook();
    QWidget::changeEvent(event);
}

RecommendationCard* RecommendationsView::card(const std::string& id) const {
    auto found = cards_.find(id);
    return found == cards_.end() ? nullptr : found->second;
}

std::vector<RecommendationCard*> RecommendationsView::shownCards() const {
    std::vector<RecommendationCard*> shown;
    if (state_ != RecommendationsState::content) return shown;
    for (int i = 0; i < cardsLayout_->count(); ++i)
        if (auto* card = qobject_cast<RecommendationCard*>(cardsLayout_->itemAt(i)->widget()))
            if (!card->isHidden()) shown.push_back(card);
    return shown;
}

QString RecommendationsView::headingText() const {
    return header_->isHidden() ? QString() : heading_->text();
}

QString RecommendationsView::noteText() const {
    return note_->text();
}

std::optional<QString> RecommendationsView::cachesLineText() const {
    if (header_->isHidden() || cachesLine_->isHidden()) return std::nullopt;
    return cachesLine_->text();
}

std::optional<QString> RecommendationsView::hiddenText() const {
    if (state_ != RecommendationsState::content || hiddenRow_->isHidden()) return std::nullopt;
    return hiddenLabel_->text();
}

void RecommendationsView::fillFilterMenu(QMenu& menu) {
    menu.addSection(tr("Show"));
    QAction* caches = menu.addAction(tr("Caches") + QLatin1Char('\t') + cachesFilterSubtitle(summary_));
    caches->setCheckable(true);
    caches->setChecked(model_->showsCacheRecommendations());
    connect(caches, &QAction::toggled, model_,
            [model = model_](bool on) { model->setShowsCacheRecommendations(on); });
}

void RecommendationsView::showHidden() {
    openHiddenRecommendations();
}

} // namespace quill
