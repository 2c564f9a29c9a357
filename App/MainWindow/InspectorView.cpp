#include "App/MainWindow/InspectorView.h"

#include "App/Recommendations/CommandRow.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Gauges.h"
#include "App/Widgets/Icons.h"
#include "App/Widgets/Support.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace quill {

namespace {

QLabel* wrappingLabel(const QString& text, QWidget* parent) {
    QLabel* label = wrappedLabel(text, parent);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// A symbol before a wrapping text, as the notes and issues show them: in the text colour, or
// symbol and text in a tint; both follow the look.
QWidget* symbolLine(const QString& symbol, const QString& text, std::optional<NamedColor> tint,
                    QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel(line);
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon, 0, Qt::AlignTop);
    QLabel* label = wrappingLabel(text, line);
    row->addWidget(label, 1);
    followPalette(line, [line, icon, label, symbol, tint] {
        const QColor color = tint ? namedColor(*tint, inheritedPalette(line)) : QColor();
        icon->setPixmap(symbolIcon(symbol, color).pixmap(14, 14));
        if (tint) setTextColor(label, color);
    });
    return line;
}

// The rounded box behind the knowledge section, tinted by the rule's safety.
class TintedBox : public QWidget {
  public:
    TintedBox(Safety safety, QWidget* parent) : QWidget(parent), safety_(safety) {}
    Safety safety() const { return safety_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = safetyColor(safety_, palette());
        tint.setAlphaF(0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }

  private:
    Safety safety_;
};

QToolButton* actionButton(const QString& title, const QString& symbol, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(symbolIcon(symbol));
    button->setIconSize(QSize(16, 16));
    button->setText(escapedMnemonic(title));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// ---- text -----------------------------------------------------------------------------------

InspectorText::InspectorText(const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent), text_(text), maxLines_(maxLines) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    setSizePolicy(policy);
}

void InspectorText::setColor(const QColor& color) {
    color_ = color;
    update();
}

QStringList InspectorText::lines(int width) const {
    QStringList result;
    if (width <= 0) return result;
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (result.size() + 1 == maxLines_) {
            // The last line takes the rest of the text, elided.
            result.push_back(fontMetrics().elidedText(text_.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        result.push_back(text_.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return result;
}

int InspectorText::heightForWidth(int width) const {
    return std::max<qsizetype>(1, lines(width).size()) * fontMetrics().lineSpacing();
}

QSize InspectorText::sizeHint() const {
    const int width = fontMetrics().horizontalAdvance(text_);
    return {std::min(width, 240), heightForWidth(std::min(width, 240))};
}

QSize InspectorText::minimumSizeHint() const {
    return {0, fontMetrics().lineSpacing()};
}

void InspectorText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText));
    painter.setFont(font());
    int y = 0;
    const int spacing = fontMetrics().lineSpacing();
    for (const QString& line : lines(width())) {
        painter.drawText(QRect(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line.trimmed());
        y += spacing;
    }
}

// ---- selectable text -----------------------------------------------------------------------

InspectorSelectableText::InspectorSelectableText(const QString& text, int maxLines, QWidget* parent)
    : QTextEdit(parent), maxLines_(maxLines) {
    setReadOnly(true);
    setAcceptRichText(false);
    setPlainText(text);
    setFrameShape(QFrame::NoFrame);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    fitHeight();
}

QSize InspectorSelectableText::sizeHint() const {
    return {120, height()};
}
QSize InspectorSelectableText::minimumSizeHint() const {
    return {0, height()};
}

void InspectorSelectableText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    fitHeight();
}

void InspectorSelectableText::fitHeight() {
    document()->setTextWidth(viewport()->width());
    const int line = fontMetrics().lineSpacing();
    const int height = std::clamp(int(std::ceil(document()->size().height())), line, line * maxLines_);
    if (height != this->height()) setFixedHeight(height);
}

// ---- inspector ------------------------------------------------------------------------------

InspectorView::InspectorView(AppModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    stack_ = new QStackedLayout(this);

    placeholder_ = new QWidget(this);
    auto* empty = new QVBoxLayout(placeholder_);
    empty->addStretch(1);
    auto* symbol = new QLabel(placeholder_);
    followPalette(symbol, [symbol] {
        symbol->setPixmap(symbolIcon(QStringLiteral("cursorarrow.click"),
                                     foregroundColor(Foreground::secondary, inheritedPalette(symbol)))
                              .pixmap(32, 32));
    });
    symbol->setAlignment(Qt::AlignCenter);
    empty->addWidget(symbol);
    QLabel* title = plainLabel(tr("Nothing Selected"), placeholder_);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() + 3);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    empty->addWidget(title);
    QLabel* description =
        wrappingLabel(tr("Select a file or folder in the list or the treemap."), placeholder_);
    description->setAlignment(Qt::AlignCenter);
    setTextColor(description, Foreground::secondary);
    empty->addWidget(description);
    empty->addStretch(1);
    stack_->addWidget(placeholder_);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    stack_->addWidget(scroll_);

    for (auto signal : {&AppModel::selectionChanged, &AppModel::knowledgeChanged, &AppModel::basketChanged,
                        &AppModel::treeChanged, &AppModel::treemapRootChanged,
                        &AppModel::scannedWithFullDiskAccessChanged, &AppModel::hasFullDiskAccessChanged})
        connect(model_, signal, this, &InspectorView::rebuild);
    rebuild();
}

void InspectorView::rebuild() {
    const FileTree* tree = model_->tree();
    const std::optional<NodeId> selection = model_->selection();
    if (content_) {
        // The old content may be the sender of the change (a button of it was pressed).
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    if (!tree || !selection || *selection < 0 || *selection >= tree->nodeCount()) {
        shownNode_.reset();
        stack_->setCurrentWidget(placeholder_);
        return;
    }
    const NodeId node = *selection;
    shownNode_ = node;
    content_ = new QWidget;
    auto* column = new QVBoxLayout(content_);
    column->setSpacing(16);
    column->addWidget(makeHeader(*tree, node, content_));
    if (QWidget* knowledge = makeKnowledge(*tree, node, content_)) column->addWidget(knowledge);
    column->addWidget(makeFacts(*tree, node, content_));
    if (QWidget* notes = makeFlagNotes(*tree, node, content_)) column->addWidget(notes);
    column->addWidget(makeActions(*tree, node, content_));
    column->addStretch(1);
    scroll_->setWidget(content_);
    stack_->setCurrentWidget(scroll_);
}

QWidget* InspectorView::makeHeader(const FileTree& tree, NodeId node, QWidget* parent) {
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* icon = new QLabel(header);
    icon->setPixmap(nodeIcon(tree, node, 48));
    icon->setFixedSize(48, 48);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new InspectorText(nodeDisplayName(tree, node), 3, header);
    name->setObjectName(QStringLiteral("name"));
    QFont headline = name->font();
    headline.setBold(true);
    name->setFont(headline);
    texts->addWidget(name);
    QLabel* kind = plainLabel(contentTypeDescription(nodeContentType(tree, node)), header);
    kind->setObjectName(QStringLiteral("kind"));
    setTextColor(kind, Foreground::secondary);
    texts->addWidget(kind);
    row->addLayout(texts, 1);
    return header;
}

QWidget* InspectorView::makeKnowledge(const FileTree& tree, NodeId node, QWidget* parent) {
    const std::shared_ptr<const KnowledgeReport> report = model_->knowledge();
    if (!report) return nullptr;
    const std::optional<KnowledgeReport::Covering> covering = report->findingCovering(node, tree);
    if (!covering || !covering->finding) return nullptr;
    const Finding& finding = *covering->finding;
    auto* box = new TintedBox(finding.rule.safety, parent);
    box->setObjectName(QStringLiteral("knowledge"));
    box->setFont(calloutFont(box->font()));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    const QString title = QString::fromStdString(finding.title());
    if (!covering->isAncestor) {
        QLabel* heading = wrappingLabel(title, box);
        heading->setObjectName(QStringLiteral("findingTitle"));
        QFont font = heading->font();
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        column->addWidget(heading);
    } else {
        QToolButton* link =
            actionButton(tr("Inside %1").arg(title), QStringLiteral("arrow.turn.left.up"), box);
        link->setObjectName(QStringLiteral("insideLink"));
        QFont font = link->font();
        font.setWeight(QFont::Medium);
        link->setFont(font);
        link->setToolTip(tr("Select %1").arg(QString::fromStdString(tree.path(finding.node))));
        followPalette(link, [link] {
            const QColor color = inheritedPalette(link).color(QPalette::Link);
            setTextColor(link, color);
            link->setIcon(symbolIcon(QStringLiteral("arrow.turn.left.up"), color));
        });
        AppModel* model = model_;
        const NodeId target = finding.node;
        connect(link, &QToolButton::clicked, model, [model, target] { model->select(target); });
        column->addWidget(link, 0, Qt::AlignLeft);
    }
    column->addWidget(new SafetyBadge(finding.rule.safety, box), 0, Qt::AlignLeft);
    QLabel* summary = wrappingLabel(QString::fromStdString(finding.summary()), box);
    summary->setObjectName(QStringLiteral("summary"));
    column->addWidget(summary);
    if (!covering->isAncestor) {
        if (std::optional<std::string> details = finding.details()) {
            QLabel* label = wrappingLabel(QString::fromStdString(*details), box);
            label->setObjectName(QStringLiteral("details"));
            setTextColor(label, Foreground::secondary);
            column->addWidget(label);
        }
        for (const Issue& issue : finding.issues) {
            QWidget* line = symbolLine(QStringLiteral("exclamationmark.circle.fill"),
                                       QString::fromStdString(issue.message), NamedColor::orange, box);
            line->setObjectName(QStringLiteral("issue"));
            column->addWidget(line);
        }
        if (std::optional<std::string> advice = finding.advice()) {
            QLabel* label = wrappingLabel(QString::fromStdString(*advice), box);
            label->setObjectName(QStringLiteral("advice"));
            column->addWidget(label);
        }
        for (const Rule::Command& command : finding.commands())
            column->addWidget(new CommandRow(model_, command, box));
    }
    return box;
}

QWidget* InspectorView::makeFacts(const FileTree& tree, NodeId node, QWidget* parent) {
    auto* facts = new QWidget(parent);
    facts->setObjectName(QStringLiteral("facts"));
    facts->setFont(calloutFont(facts->font()));
    auto* grid = new QGridLayout(facts);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    int row = 0;
    const auto add = [&](const QString& label, QWidget* value, bool top = false) {
        QLabel* name = plainLabel(label, facts);
        setTextColor(name, Foreground::secondary);
        const Qt::Alignment alignment = top ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter;
        grid->addWidget(name, row, 0, alignment);
        // The top-aligned value (the path) takes the column's whole width to wrap in.
        grid->addWidget(value, row, 1, top ? Qt::AlignTop : alignment);
        ++row;
    };
    const auto text = [&](const QString& value) { return plainLabel(value, facts); };

    const uint64_t allocated = tree.allocatedSize(node);
    add(tr("On disk"), text(formatByteCount(allocated)));
    if (tree.logicalSize(node) != allocated)
        add(tr("File size"), text(formatByteCount(tree.logicalSize(node))));
    if (std::optional<NodeId> parentNode = tree.parent(node)) {
        if (const uint64_t parentSize = tree.allocatedSize(*parentNode); parentSize != 0) {
            const double share = static_cast<double>(allocated) / static_cast<double>(parentSize);
            const QLocale locale;
            add(tr("Of parent"), text(locale.toString(share * 100.0, 'f', 1) + locale.percent()));
        }
    }
    if (tree.kind(node) == NodeKind::directory)
        add(tr("Files"), text(QLocale().toString(qlonglong(tree.fileCount(node)))));
    // A time of 0 means the scan could not read it: blank, never the first day of 1970.
    const int64_t time = tree.modificationTime(node);
    add(tr("Modified"),
        text(time == 0 ? QString()
                       : QLocale().toString(QDateTime::fromSecsSinceEpoch(time), QLocale::ShortFormat)));
    auto* path = new InspectorSelectableText(QString::fromStdString(tree.path(node)), 6, facts);
    path->setObjectName(QStringLiteral("path"));
    add(tr("Path"), path, true);
    return facts;
}

QWidget* InspectorView::makeFlagNotes(const FileTree& tree, NodeId node, QWidget* parent) {
    struct Note {
        NodeFlags flag;
        const char* symbol;
        QString text;
    };
    const NodeFlags flags = tree.flags(node);
    const Note notes[] = {
        {NodeFlags::unreadable, "lock.fill", model_->unreadableExplanation()},
        {NodeFlags::mountPoint, "externaldrive",
         tr("Another volume is mounted here. Its contents are not counted.")},
        {NodeFlags::excluded, "eye.slash", tr("Excluded from the scan.")},
        {NodeFlags::hardLinkDuplicate, "link",
         tr("A further hard link to a file counted elsewhere, so it adds no size here.")},
        {NodeFlags::dataless, "icloud", tr("Stored in iCloud only; takes no space on this computer.")},
        {NodeFlags::compressed, "archivebox", tr("Compressed by the file system.")},
        {NodeFlags::firmlink, "arrow.triangle.branch", tr("System firmlink into the data volume.")},
    };
    QWidget* box = nullptr;
    QVBoxLayout* column = nullptr;
    for (const Note& note : notes) {
        if (!flags.contains(note.flag)) continue;
        if (!box) {
            box = new QWidget(parent);
            box->setObjectName(QStringLiteral("flagNotes"));
            box->setFont(calloutFont(box->font()));
            column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(6);
        }
        QWidget* line = symbolLine(QString::fromLatin1(note.symbol), note.text, std::nullopt, box);
        line->setObjectName(QStringLiteral("note"));
        column->addWidget(line);
    }
    return box;
}

QWidget* InspectorView::makeActions(const FileTree& tree, NodeId node, QWidget* parent) {
    auto* actions = new QWidget(parent);
    actions->setObjectName(QStringLiteral("actions"));
    auto* column = new QVBoxLayout(actions);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    AppModel* model = model_;
    const auto add = [&](const QString& title, const char* symbol, std::function<void()> action) {
        QToolButton* button = actionButton(title, QString::fromLatin1(symbol), actions);
        if (action) connect(button, &QToolButton::clicked, model, action);
        column->addWidget(button, 0, Qt::AlignLeft);
        return button;
    };
    const bool isFolder = tree.kind(node) == NodeKind::directory;
    if (isFolder) add(tr("Open in File Manager"), "folder", [model, node] { model->revealInFinder(node); });
    add(tr("Show in File Manager"), "magnifyingglass", [model, node] { model->showInFinder(node); });
    add(tr("Preview"), "eye", [model, node] { model->toggleQuickLook(node); });
    add(tr("Copy Path"), "doc.on.doc", [model, node] { model->copyPath(node); });

    QToolButton* cleanup = nullptr;
    const CleanupItem* covering = model_->basketItem(node);
    if (covering && covering->node == node) {
        cleanup = add(tr("Remove from Clean Up"), "arrow.uturn.backward",
                      [model, node] { model->removeFromBasket(node); });
    } else if (covering) {
        cleanup = add(tr("Folder Above Is in Clean Up"), "trash", {});
        cleanup->setEnabled(false);
    } else if (std::optional<QString> refusal = model_->cleanupRefusal(node)) {
        cleanup = add(tr("Add to Clean Up"), "trash", {});
        cleanup->setEnabled(false);
        cleanup->setToolTip(*refusal);
    } else {
        cleanup = add(tr("Add to Clean Up"), "trash", [model, node] { model->addToBasket({node}); });
        cleanup->setToolTip(
            tr("Collect it for removal (Ctrl+Backspace); nothing is removed before you confirm"));
    }
    cleanup->setObjectName(QStringLiteral("cleanupButton"));

    if (isFolder && !tree.children(node).empty() && node != model_->treemapRoot())
        add(tr("Zoom Treemap Here"), "plus.magnifyingglass", [model, node] { model->zoomTo(node); });
    return actions;
}

} // namespace quill
