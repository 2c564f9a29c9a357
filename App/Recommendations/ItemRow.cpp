#include "App/Recommendations/ItemRow.h"

#include "App/Widgets/Appearance.h"
#include "App/Widgets/Gauges.h"
#include "App/Widgets/HoverControls.h"
#include "App/Widgets/Icons.h"
#include "App/Widgets/Support.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHash>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace quill {

namespace {

constexpr int leftPadding = 6;
constexpr int rightPadding = 2;
constexpr int verticalPadding = 3;
constexpr int iconSize = 16;
constexpr int tagPaddingX = 5;
constexpr int tagGap = 6;

struct Tag {
    QString text;
    QString symbol;
    QColor color;
};

int tagWidth(const Tag& tag, const QFontMetrics& metrics) {
    int width = 2 * tagPaddingX + metrics.horizontalAdvance(tag.text);
    if (!tag.symbol.isEmpty()) width += metrics.height() + 3;
    return width;
}

// Drawn once per symbol, colour and size: a card of thousands of rows paints many tags.
QPixmap tagSymbol(const Tag& tag, int size) {
    static QHash<QString, QPixmap> drawn;
    const QString key = tag.symbol + QLatin1Char('/') + tag.color.name(QColor::HexArgb) + QLatin1Char('/') +
                        QString::number(size);
    auto found = drawn.find(key);
    if (found == drawn.end()) found = drawn.insert(key, symbolIcon(tag.symbol, tag.color).pixmap(size, size));
    return *found;
}

} // namespace

ItemRow::ItemRow(AppModel* model, const Finding* item, const Recommendation* recommendation, bool selected,
                 bool showsLabel, QWidget* parent)
    : QWidget(parent), model_(model), item_(item), recommendation_(recommendation), selected_(selected),
      showsLabel_(showsLabel) {
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    finder_ = new HoverIconButton(QStringLiteral("folder"), 12, QFont::Normal, this);
    connect(finder_, &HoverIconButton::clicked, this, [this] { model_->revealInFinder(item_->node); });
    updateFinderButton();
}

void ItemRow::setItem(const Finding* item, const Recommendation* recommendation, bool showsLabel) {
    item_ = item;
    recommendation_ = recommendation;
    showsLabel_ = showsLabel;
    updateFinderButton();
    updateGeometry();
    update();
}

void ItemRow::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void ItemRow::updateFinderButton() {
    const FileTree* tree = model_->tree();
    const bool directory = tree && tree->kind(item_->node) == NodeKind::directory;
    finder_->setSymbol(directory ? QStringLiteral("folder") : QStringLiteral("magnifyingglass"));
    const QString title =
        directory ? ItemRow::tr("Open in File Manager") : ItemRow::tr("Show in File Manager");
    finder_->setAccessibleName(title);
    finder_->setText(title);
    finder_->setToolTip(directory ? ItemRow::tr("Open this folder in the file manager to check what's inside")
                                  : ItemRow::tr("Show this file in the file manager"));
    setToolTip(tree ? QString::fromStdString(tree->path(item_->node)) : QString());
    setAccessibleName(nameText());
    // A screen reader on the row hears why its menu cannot add it, as the menu's tooltip says.
    setAccessibleDescription(model_->cleanupRefusal(item_->node).value_or(QString()));
}

bool ItemRow::isInCleanUp() const {
    return model_->basketItem(item_->node) != nullptr;
}

QString ItemRow::nameText() const {
    if (item_->subtitle) return QString::fromStdString(*item_->subtitle);
    const FileTree* tree = model_->tree();
    return tree ? QString::fromStdString(tree->name(item_->node)) : QString();
}

QString ItemRow::secondLineText() const {
    if (!item_->issues.empty()) return QString::fromStdString(item_->issues.front().message);
    if (item_->subtitle) {
        const FileTree* tree = model_->tree();
        return tree ? QString::fromStdString(tree->name(item_->node)) : QString();
    }
    return {};
}

QStringList ItemRow::tagTexts() const {
    QStringList tags;
    if (showsLabel_) tags << QString::fromStdString(item_->label());
    if (isInCleanUp()) tags << ItemRow::tr("In Clean Up");
    return tags;
}

int ItemRow::rowHeight() const {
    const QFontMetrics metrics = fontMetrics();
    const QFontMetrics caption(captionFont(font()));
    const QFontMetrics tagMetrics(caption2Font(font()));
    int height = std::max(metrics.height(), tagMetrics.height() + 2);
    if (!secondLineText().isEmpty()) height += 1 + caption.height();
    height = std::max(height, finder_->sizeHint().height());
    return height + 2 * verticalPadding;
}

QSize ItemRow::sizeHint() const {
    return {200, rowHeight()};
}

QSize ItemRow::minimumSizeHint() const {
    return {80, rowHeight()};
}

void ItemRow::resizeEvent(QResizeEvent*) {
    const QSize button = finder_->sizeHint();
    finder_->setGeometry(width() - rightPadding - button.width(), (height() - button.height()) / 2,
                         button.width(), button.height());
}

void ItemRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

void ItemRow::paintEvent(QPaintEvent*) {
    const FileTree* tree = model_->tree();
    if (!tree || item_->node >= tree->nodeCount()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QColor accent = pal.color(QPalette::Active, QPalette::Highlight);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (selected_) {
        QColor fill = accent;
        fill.setAlphaF(0.2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    if (menuOpen_) {
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 5, 5);
    }

    const bool inCleanUp = isInCleanUp();
    const QColor primary = pal.color(QPalette::WindowText);
    const QColor secondary = foregroundColor(Foreground::secondary, pal);
    int x = leftPadding;
    const QPixmap icon = nodeIcon(*tree, item_->node, iconSize);
    painter.setOpacity(inCleanUp ? 0.5 : 1.0);
    painter.drawPixmap(QRect(x, (height() - iconSize) / 2, iconSize, iconSize), icon);
    painter.setOpacity(1.0);
    x += iconSize + 8;

    // The size sits left of the button; the name gets what remains after its tags.
    QFont sizeFont = font();
    sizeFont.setStrikeOut(inCleanUp);
    const QString size = formatByteCount(item_->size);
    const QFontMetrics sizeMetrics(sizeFont);
    const int sizeRight = finder_->geometry().left() - 4;
    const int sizeWidth = sizeMetrics.horizontalAdvance(size);
    const int textRight = sizeRight - sizeWidth - 8;
    painter.setFont(sizeFont);
    painter.setPen(secondary);
    painter.drawText(QRect(sizeRight - sizeWidth, 0, sizeWidth, height()), Qt::AlignVCenter | Qt::AlignRight,
                     size);

    std::vector<Tag> tags;
    if (showsLabel_) tags.push_back({QString::fromStdString(item_->label()), {}, secondary});
    if (inCleanUp)
        tags.push_back(
            {ItemRow::tr("In Clean Up"), QStringLiteral("trash"), namedColor(NamedColor::red, pal)});
    const QFont tagFont = caption2Font(font());
    const QFontMetrics tagMetrics(tagFont);
    int tagsWidth = 0;
    for (const Tag& tag : tags)
        tagsWidth += tagGap + tagWidth(tag, tagMetrics);

    const QString second = secondLineText();
    const QFont captionText = captionFont(font());
    const QFontMetrics captionMetrics(captionText);
    const QFontMetrics metrics = fontMetrics();
    const int line1Height = std::max(metrics.height(), tagMetrics.height() + 2);
    const int blockHeight = line1Height + (second.isEmpty() ? 0 : 1 + captionMetrics.height());
    const int top = (height() - blockHeight) / 2;

    QFont nameFont = font();
    nameFont.setStrikeOut(inCleanUp);
    const QFontMetrics nameMetrics(nameFont);
    const int nameRoom = std::max(0, textRight - x - tagsWidth);
    const QString name = nameMetrics.elidedText(nameText(), Qt::ElideMiddle, nameRoom);
    painter.setFont(nameFont);
    painter.setPen(inCleanUp ? secondary : primary);
    painter.drawText(QRect(x, top, nameRoom, line1Height), Qt::AlignVCenter | Qt::AlignLeft, name);

    int tagX = x + nameMetrics.horizontalAdvance(name);
    painter.setFont(tagFont);
    for (const Tag& tag : tags) {
        tagX += tagGap;
        const int w = tagWidth(tag, tagMetrics);
        if (tagX + w > textRight) break;
        const QRectF capsule(tagX, top + (line1Height - tagMetrics.height() - 2) / 2.0, w,
                             tagMetrics.height() + 2);
        QColor fill = tag.color;
        fill.setAlphaF(0.15);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        int textX = tagX + tagPaddingX;
        if (!tag.symbol.isEmpty()) {
            const int s = tagMetrics.height() - 4;
            painter.drawPixmap(QRect(textX, int(capsule.center().y()) - s / 2, s, s), tagSymbol(tag, s));
            textX += tagMetrics.height() + 3 - 4;
        }
        painter.setPen(tag.color);
        painter.drawText(QRectF(textX, capsule.top(), capsule.right() - textX, capsule.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, tag.text);
        tagX += w;
    }

    if (!second.isEmpty()) {
        painter.setFont(captionText);
        painter.setPen(secondary);
        const int room = std::max(0, textRight - x);
        painter.drawText(QRect(x, top + line1Height + 1, room, captionMetrics.height()),
                         Qt::AlignVCenter | Qt::AlignLeft,
                         captionMetrics.elidedText(second, Qt::ElideRight, room));
    }
}

void ItemRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressed_ = true;
    event->accept();
}

void ItemRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && pressed_ && rect().contains(event->position().toPoint()))
        model_->select(item_->node);
    pressed_ = false;
}

void ItemRow::fillContextMenu(QMenu& menu) {
    const FileTree* tree = model_->tree();
    if (!tree) return;
    AppModel* model = model_;
    const NodeId node = item_->node;
    if (tree->kind(node) == NodeKind::directory)
        connect(menu.addAction(ItemRow::tr("Open in File Manager")), &QAction::triggered, model,
                [model, node] { model->revealInFinder(node); });
    connect(menu.addAction(ItemRow::tr("Show in File Manager")), &QAction::triggered, model,
            [model, node] { model->showInFinder(node); });
    connect(menu.addAction(ItemRow::tr("Preview")), &QAction::triggered, model,
            [model, node] { model->toggleQuickLook(node); });
    connect(menu.addAction(ItemRow::tr("Copy Path")), &QAction::triggered, model,
            [model, node] { model->copyPath(node); });
    menu.addSeparator();
    const CleanupItem* covering = model->basketItem(node);
    if (covering && covering->node == node) {
        connect(menu.addAction(ItemRow::tr("Remove from Clean Up")), &QAction::triggered, model,
                [model, node] { model->removeFromBasket(node); });
    } else if (covering) {
        menu.addAction(ItemRow::tr("Folder Above Is in Clean Up"))->setEnabled(false);
    } else {
        QAction* add = menu.addAction(ItemRow::tr("Add to Clean Up"));
        add->setEnabled(model->canAddToBasket(node));
        // Tooltips of disabled entries tell why they are off.
        if (std::optional<QString> refusal = model->cleanupRefusal(node)) add->setToolTip(*refusal);
        connect(add, &QAction::triggered, model, [model, node] { model->addToBasket({node}); });
    }
    menu.setToolTipsVisible(true);
    menu.addSeparator();
    // The row can be gone when the action runs, so it keeps copies; of the recommendation the
    // model reads only the title, so the items stay behind.
    Recommendation named;
    named.id = recommendation_->id;
    named.title = recommendation_->title;
    connect(menu.addAction(ItemRow::tr("Don't Suggest This Folder Again")), &QAction::triggered, model,
            [model, finding = *item_, named] { model->hideFolder(finding, named); });
}

void ItemRow::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillContextMenu(*menu);
    // The row opens its own menu, so the menu itself says how long the border shows.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        menuOpen_ = false;
        update();
    });
    menuOpen_ = true;
    update();
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace quill
