#include "App/Recommendations/RecommendationCard.h"

#include "App/Recommendations/CommandRow.h"
#include "App/Recommendations/ItemRow.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Gauges.h"
#include "App/Widgets/Icons.h"
#include "App/Widgets/Support.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace quill {

namespace {

// The palettes keep the secondary text colour as the placeholder role, so it follows a change of look.
void makeSecondary(QWidget* widget) {
    widget->setForegroundRole(QPalette::PlaceholderText);
}

QFont scaled(QFont font, qreal factor, QFont::Weight weight = QFont::Normal) {
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

// The header reacts to clicks over its whole rectangle.
class CardHeader : public QWidget {
  public:
    CardHeader(std::function<void()> clicked, QWidget* parent)
        : QWidget(parent), clicked_(std::move(clicked)) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) pressed_ = true;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && pressed_ && rect().contains(event->position().toPoint()))
            clicked_();
        pressed_ = false;
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            clicked_();
        else
            QWidget::keyPressEvent(event);
    }

  private:
    std::function<void()> clicked_;
    bool pressed_ = false;
};

// The header's chevron: points right when closed, down when open, and turns between the two
// in 0.15 s.
class Chevron : public QWidget {
  public:
    explicit Chevron(QWidget* parent) : QWidget(parent) {
        setFixedSize(12, 12);
        turn_.setDuration(150);
        turn_.setEasingCurve(QEasingCurve::InOutQuad);
        QObject::connect(&turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            angle_ = value.toReal();
            update();
        });
    }
    void pointDown(bool down, bool animated) {
        const qreal target = down ? 90 : 0;
        turn_.stop();
        if (!animated || !isVisible()) {
            angle_ = target;
            update();
            return;
        }
        turn_.setStartValue(angle_);
        turn_.setEndValue(target);
        turn_.start();
    }
    qreal angle() const { return angle_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(angle_);
        const QIcon icon =
            symbolIcon(QStringLiteral("chevron.right"), foregroundColor(Foreground::secondary, palette()));
        const QPixmap pixmap = icon.pixmap(12, 12);
        painter.drawPixmap(QRectF(-6, -6, 12, 12), pixmap, QRectF(pixmap.rect()));
    }

  private:
    QVariantAnimation turn_;
    qreal angle_ = 0;
};

} // namespace

AddRowState addRowState(const AppModel& model, const Recommendation& recommendation) {
    AddRowState state;
    bool anyCovered = false;
    std::optional<QString> firstRefusal;
    for (const Finding& item : recommendation.items) {
        const bool covered = model.basketItem(item.node) != nullptr;
        anyCovered = anyCovered || covered;
        if (covered) continue;
        if (std::optional<QString> refusal = model.cleanupRefusal(item.node)) {
            if (!firstRefusal) firstRefusal = std::move(refusal);
            continue;
        }
        state.nodes.push_back(item.node);
    }
    if (!state.nodes.empty()) {
        state.kind = AddRowState::Kind::button;
        state.title = state.nodes.size() < recommendation.items.size()
                          ? RecommendationCard::tr("Add Remaining to Clean Up")
                          : RecommendationCard::tr("Add to Clean Up");
    } else if (anyCovered) {
        state.kind = AddRowState::Kind::inCleanUp;
    } else if (firstRefusal && model.tree()) {
        // Every item is refused: say why, and where the rule cleans it up instead.
        state.kind = AddRowState::Kind::refused;
        state.title = *firstRefusal;
        if (!cardCommands(model, recommendation).empty())
            state.title += ' ' + RecommendationCard::tr("Use the command below instead.");
    }
    return state;
}

std::vector<Rule::Command> cardCommands(const AppModel& model, const Recommendation& recommendation) {
    std::vector<Rule::Command> commands = recommendation.commands;
    for (const Finding& item : recommendation.items) {
        if (!model.cleanupRefusal(item.node)) continue;
        for (Rule::Command& command : item.commands())
            if (std::find(commands.begin(), commands.end(), command) == commands.end())
                commands.push_back(std::move(command));
    }
    return commands;
}

RecommendationCard::RecommendationCard(AppModel* model, std::shared_ptr<const KnowledgeReport> report,
                                       const Recommendation* recommendation, QWidget* parent)
    : CardFrame(parent), model_(model), report_(std::move(report)), recommendation_(recommendation) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    header_ = new CardHeader([this] { toggle(); }, this);
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    chevron_ = new Chevron(header_);
    headerRow->addWidget(chevron_, 0, Qt::AlignTop);

    auto* lines = new QVBoxLayout();
    lines->setSpacing(3);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    title_ = wrappedLabel({}, header_);
    title_->setFont(scaled(font(), 1.0, QFont::DemiBold));
    titleRow->addWidget(title_, 1);
    size_ = plainLabel({}, header_);
    size_->setFont(scaled(font(), 1.0, QFont::DemiBold));
    titleRow->addWidget(size_, 0, Qt::AlignTop);
    lines->addLayout(titleRow);
    auto* badgeRow = new QHBoxLayout();
    badgeRow->setSpacing(8);
    badge_ = new SafetyBadge(recommendation_->safety, header_);
    badgeRow->addWidget(badge_);
    count_ = plainLabel({}, header_);
    count_->setFont(captionFont(font()));
    makeSecondary(count_);
    badgeRow->addWidget(count_);
    badgeRow->addStretch(1);
    lines->addLayout(badgeRow);
    reason_ = new ClampedText({}, header_);
    reason_->setFont(scaled(font(), 0.95));
    reason_->setSecondary(true);
    lines->addWidget(reason_);
    headerRow->addLayout(lines, 1);
    column->addWidget(header_);

    // Only while the model still shows this card's report: a new scan replaces the tree before
    // the list drops its cards, and its node ids mean other items.
    connect(model_, &AppModel::basketChanged, this, [this] {
        if (!expanded_ || model_->knowledge() != report_) return;
        updateRows();
        updateAddRow();
    });
    connect(model_, &AppModel::selectionChanged, this, [this] {
        if (expanded_ && model_->knowledge() == report_) updateSelection();
    });
    updateHeader();
}

void RecommendationCard::setRecommendation(std::shared_ptr<const KnowledgeReport> report,
                                           const Recommendation* recommendation) {
    report_ = std::move(report);
    recommendation_ = recommendation;
    updateHeader();
    if (expanded_) buildBody();
}

void RecommendationCard::updateHeader() {
    const Recommendation& r = *recommendation_;
    title_->setText(QString::fromStdString(r.title));
    size_->setText(formatByteCount(r.size));
    badge_->setSafety(r.safety);
    count_->setText(itemCountText());
    count_->setVisible(r.items.size() >= 2);
    reason_->setText(QString::fromStdString(r.reason));
    reason_->setMaxLines(reasonLineLimit());
}

QString RecommendationCard::itemCountText() const {
    if (recommendation_->items.size() < 2) return {};
    return RecommendationCard::tr("%1 items").arg(static_cast<qlonglong>(recommendation_->items.size()));
}

int RecommendationCard::reasonLineLimit() const {
    return expanded_ ? 0 : 2;
}

void RecommendationCard::setExpanded(bool expanded) {
    if (expanded_ == expanded) return;
    expanded_ = expanded;
    static_cast<Chevron*>(chevron_)->pointDown(expanded_, true);
    updateHeader();
    if (expanded_) {
        buildBody();
    } else if (body_) {
        // Closed cards keep nothing of their rows: thousands of them would only cost memory.
        body_->hide();
        body_->deleteLater();
        body_ = nullptr;
        itemsLayout_ = nullptr;
        addButton_ = nullptr;
        inCleanUp_ = nullptr;
        commands_ = nullptr;
        shownCommands_.clear();
        rows_.clear();
        rowByNode_.clear();
        selectedRow_.reset();
    }
}

void RecommendationCard::buildBody() {
    if (!body_) {
        body_ = new QWidget(this);
        auto* column = new QVBoxLayout(body_);
        column->setContentsMargins(18, 0, 0, 0);
        column->setSpacing(8);
        itemsLayout_ = new QVBoxLayout();
        itemsLayout_->setSpacing(2);
        column->addLayout(itemsLayout_);

        auto* addRow = new QHBoxLayout();
        addButton_ = new QPushButton(symbolIcon(QStringLiteral("trash")), {}, body_);
        addButton_->setToolTip(tr("Collect these items for removal; nothing is removed before you confirm"));
        // A click does not take the focus: the button hides once pressed, and the focus would
        // move on to a row's button and ring it.
        addButton_->setFocusPolicy(Qt::TabFocus);
        connect(addButton_, &QPushButton::clicked, this, &RecommendationCard::addRemaining);
        addRow->addWidget(addButton_);
        inCleanUpRow_ = new QWidget(body_);
        auto* inCleanUpLayout = new QHBoxLayout(inCleanUpRow_);
        inCleanUpLayout->setContentsMargins(0, 0, 0, 0);
        inCleanUpLayout->setSpacing(4);
        inCleanUpLayout->addWidget(new SecondarySymbol(QStringLiteral("checkmark"), 12, {}, inCleanUpRow_));
        inCleanUp_ = plainLabel(RecommendationCard::tr("In Clean Up"), inCleanUpRow_);
        makeSecondary(inCleanUp_);
        inCleanUpLayout->addWidget(inCleanUp_);
        addRow->addWidget(inCleanUpRow_);
        refusal_ = plainLabel({}, body_);
        refusal_->setWordWrap(true);
        makeSecondary(refusal_);
        // Shown alone, the reason takes the row; the stretch only left-aligns the add controls.
        addRow->addWidget(refusal_, 100);
        addRow->addStretch(1);
        column->addLayout(addRow);
        static_cast<QVBoxLayout*>(layout())->addWidget(body_);
    }

    // Rows by node: those still in the recommendation are kept and updated in place.
    const bool showsLabels = recommendation_->showsItemLabels();
    const std::optional<NodeId> selection = model_->selection();
    std::unordered_map<NodeId, ItemRow*> kept;
    std::vector<ItemRow*> rows;
    rows.reserve(recommendation_->items.size());
    for (const Finding& item : recommendation_->items) {
        ItemRow* row = nullptr;
        if (auto found = rowByNode_.find(item.node); found != rowByNode_.end()) {
            row = found->second;
            rowByNode_.erase(found);
            row->setItem(&item, recommendation_, showsLabels);
            row->setSelected(selection == item.node);
        } else {
            row = new ItemRow(model_, &item, recommendation_, selection == item.node, showsLabels, body_);
        }
        kept.emplace(item.node, row);
        rows.push_back(row);
    }
    for (auto& [node, row] : rowByNode_) {
        row->hide();
        row->deleteLater(); // its menu may be what changed the report
    }
    while (itemsLayout_->count() > 0)
        delete itemsLayout_->takeAt(0);
    for (ItemRow* row : rows)
        itemsLayout_->addWidget(row);
    rows_ = std::move(rows);
    rowByNode_ = std::move(kept);
    selectedRow_ = selection && rowByNode_.count(*selection) ? selection : std::nullopt;

    std::vector<Rule::Command> commands = cardCommands(*model_, *recommendation_);
    if (shownCommands_ != commands || !commands_) {
        if (commands_) {
            commands_->hide();
            commands_->deleteLater();
        }
        commands_ = nullptr;
        shownCommands_ = std::move(commands);
        if (!shownCommands_.empty()) {
            commands_ = new QWidget(body_);
            auto* column = new QVBoxLayout(commands_);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(8);
            for (const Rule::Command& command : shownCommands_)
                column->addWidget(new CommandRow(model_, command, commands_));
            static_cast<QVBoxLayout*>(body_->layout())->addWidget(commands_);
        }
    }
    updateAddRow();
}

void RecommendationCard::updateRows() {
    for (ItemRow* row : rows_)
        row->update();
}

void RecommendationCard::updateSelection() {
    const std::optional<NodeId> selection = model_->selection();
    if (selectedRow_ == selection) return;
    if (selectedRow_)
        if (auto found = rowByNode_.find(*selectedRow_); found != rowByNode_.end())
            found->second->setSelected(false);
    selectedRow_.reset();
    if (selection)
        if (auto found = rowByNode_.find(*selection); found != rowByNode_.end()) {
            found->second->setSelected(true);
            selectedRow_ = selection;
        }
}

void RecommendationCard::updateAddRow() {
    const AddRowState state = addRowState(*model_, *recommendation_);
    addButton_->setVisible(state.kind == AddRowState::Kind::button);
    addButton_->setText(state.kind == AddRowState::Kind::button ? state.title : QString());
    inCleanUpRow_->setVisible(state.kind == AddRowState::Kind::inCleanUp);
    const bool refused = state.kind == AddRowState::Kind::refused;
    refusal_->setVisible(refused);
    refusal_->setText(refused ? state.title : QString());
    refusal_->setAccessibleName(refusal_->text());
}

void RecommendationCard::addRemaining() {
    const AddRowState state = addRowState(*model_, *recommendation_);
    if (state.kind == AddRowState::Kind::button) model_->addToBasket(state.nodes);
}

std::vector<ItemRow*> RecommendationCard::itemRows() const {
    return rows_;
}

ItemRow* RecommendationCard::itemRow(NodeId node) const {
    auto found = rowByNode_.find(node);
    return found == rowByNode_.end() ? nullptr : found->second;
}

std::vector<CommandRow*> RecommendationCard::commandRows() const {
    std::vector<CommandRow*> rows;
    if (commands_)
        for (auto* row : commands_->findChildren<CommandRow*>(QString(), Qt::FindDirectChildrenOnly))
            rows.push_back(row);
    return rows;
}

void RecommendationCard::fillContextMenu(QMenu& menu) {
    QAction* hide = menu.addAction(symbolIcon(QStringLiteral("eye.slash")), tr("Hide This Recommendation"));
    // The card goes away when the model re-filters, so the action keeps a copy of what it hides.
    connect(hide, &QAction::triggered, model_,
            [model = model_, report = report_, r = recommendation_] { model->hideRecommendation(*r); });
}

void RecommendationCard::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillContextMenu(*menu);
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace quill
