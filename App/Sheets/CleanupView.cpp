#include "App/Sheets/CleanupView.h"

#include "App/Model/CleanupRun.h"
#include "App/Sheets/BasketRow.h"
#include "App/Sheets/ResultRow.h"
#include "App/Sheets/SheetStyle.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Gauges.h"
#include "App/Widgets/Support.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace quill {

namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

uint64_t sizeOf(const std::vector<CleanupItem>& items) {
    uint64_t total = 0;
    for (const CleanupItem& item : items)
        total += item.size;
    return total;
}

// A scrolling column of rows, padded 10, 2 apart; the rows go in above the stretch.
QWidget* rowList(QWidget* parent, QVBoxLayout*& rows) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget(scroll);
    rows = new QVBoxLayout(holder);
    rows->setContentsMargins(10, 10, 10, 10);
    rows->setSpacing(2);
    rows->addStretch(1);
    scroll->setWidget(holder);
    return scroll;
}

// A footer note: its symbol in a column 14 wide, then its text, wrapped.
QWidget* footnote(QWidget* parent, QLabel*& icon, QLabel*& text) {
    auto* note = new QWidget(parent);
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    icon = new QLabel(note);
    icon->setAlignment(Qt::AlignCenter);
    text = plainLabel({}, note);
    text->setWordWrap(true);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    return note;
}

const std::vector<CleanupResult>& noResults() {
    static const std::vector<CleanupResult> none;
    return none;
}

} // namespace

CleanupView::CleanupView(AppModel* model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(tr("Clean Up"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(640, 440);
    resize(700, 520);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    title_ = plainLabel(tr("Clean Up"), this);
    subtitle_ = plainLabel({}, this);
    subtitle_->setObjectName("subtitle");
    subtitle_->setWordWrap(true);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    total_ = plainLabel({}, this);
    total_->setObjectName("total");
    header->addWidget(total_, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(divider(this));

    content_ = new QStackedWidget(this);
    reviewPage_ = rowList(content_, basketLayout_);
    content_->addWidget(reviewPage_);

    emptyPage_ = new QWidget(content_);
    auto* empty = new QVBoxLayout(emptyPage_);
    empty->addStretch(1);
    emptyIcon_ = new QLabel(emptyPage_);
    empty->addWidget(emptyIcon_, 0, Qt::AlignHCenter);
    auto* emptyTitle = plainLabel(tr("Nothing to Clean Up"), emptyPage_);
    QFont bold = emptyTitle->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    emptyTitle->setFont(bold);
    empty->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    emptyDescription_ =
        plainLabel(tr("Add items with right-click \u203A Add to Clean Up, with %1, or from a recommendation.")
                       .arg(QKeySequence(Qt::CTRL | Qt::Key_Backspace).toString(QKeySequence::NativeText)),
                   emptyPage_);
    emptyDescription_->setObjectName("emptyDescription");
    emptyDescription_->setWordWrap(true);
    emptyDescription_->setAlignment(Qt::AlignHCenter);
    empty->addWidget(emptyDescription_);
    empty->addStretch(1);
    content_->addWidget(emptyPage_);

    blankPage_ = new QWidget(content_);
    content_->addWidget(blankPage_);

    runningPage_ = new QWidget(content_);
    auto* running = new QVBoxLayout(runningPage_);
    running->setContentsMargins(40, 40, 40, 40);
    running->setSpacing(10);
    gauge_ = new BarGauge(0, QColor(), 6, runningPage_);
    progressLine_ = new ElidedLabel({}, runningPage_);
    progressLine_->setObjectName("progress");
    running->addWidget(gauge_);
    running->addWidget(progressLine_);
    running->addStretch(1);
    content_->addWidget(runningPage_);

    finishedPage_ = rowList(content_, resultLayout_);
    content_->addWidget(finishedPage_);
    column->addWidget(content_, 1);
    column->addWidget(divider(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    footer->setSpacing(12);
    notes_ = new QWidget(this);
    auto* noteColumn = new QVBoxLayout(notes_);
    noteColumn->setContentsMargins(0, 0, 0, 0);
    noteColumn->setSpacing(2);
    trashNote_ = footnote(notes_, trashNoteIcon_, trashNoteText_);
    trashNoteText_->setText(
        tr("Items in the Trash still use space until you empty it. The file manager can put them back."));
    deleteNote_ = footnote(notes_, deleteNoteIcon_, deleteNoteText_);
    noteColumn->addWidget(trashNote_);
    noteColumn->addWidget(deleteNote_);
    footer->addWidget(notes_, 1);
    showLog_ = new QPushButton(tr("Show Log"), this);
    showLog_->setFlat(true);
    showLog_->setAutoDefault(false);
    showLog_->setCursor(Qt::PointingHandCursor);
    footer->addWidget(showLog_);
    footer->addStretch(0);
    closeButton_ = new QPushButton(tr("Close"), this);
    mainButton_ = new QPushButton(this);
    stopButton_ = new QPushButton(tr("Stop"), this);
    stopButton_->setToolTip(tr("Stops after the current item"));
    doneButton_ = new QPushButton(tr("Done"), this);
    for (QPushButton* button : {closeButton_, mainButton_, stopButton_, doneButton_}) {
        button->setAutoDefault(false);
        footer->addWidget(button);
    }
    column->addLayout(footer);

    connect(showLog_, &QPushButton::clicked, this, [this] {
        if (model_) model_->revealCleanupLog();
    });
    connect(closeButton_, &QPushButton::clicked, this, [this] { done(Rejected); });
    connect(mainButton_, &QPushButton::clicked, this, &CleanupView::mainAction);
    connect(stopButton_, &QPushButton::clicked, this, [this] {
        if (model_) model_->cleanupRun().stop();
    });
    connect(doneButton_, &QPushButton::clicked, this, [this] { done(Accepted); });

    if (model_) {
        CleanupRun& run = model_->cleanupRun();
        connect(model_, &AppModel::basketChanged, this, &CleanupView::refresh);
        connect(model_, &AppModel::knowledgeChanged, this, &CleanupView::refresh);
        connect(model_, &AppModel::treeChanged, this, &CleanupView::refresh);
        connect(&run, &CleanupRun::progressChanged, this, &CleanupView::showProgress);
        connect(&run, &CleanupRun::runningChanged, this, [this] {
            CleanupRun& r = model_->cleanupRun();
            if (phase_ == Phase::running && !r.isRunning() && r.finishedRuns() > runsBefore_)
                setPhase(Phase::finished);
        });
        connect(&run, &CleanupRun::resultsChanged, this, [this] {
            if (phase_ == Phase::finished) rebuildResultRows();
        });
        connect(&run, &CleanupRun::retryingChanged, this, &CleanupView::updateRetryButtons);
        // A sheet shown again while a run still goes shows that run.
        runsBefore_ = run.finishedRuns();
        if (run.isRunning()) phase_ = Phase::running;
    }
    restyle();
    refresh();
}

CleanupView::~CleanupView() = default;

size_t CleanupView::countOf(RemovalMethod method) const {
    if (!model_) return 0;
    const std::vector<CleanupItem>& basket = model_->basket();
    return static_cast<size_t>(std::count_if(
        basket.begin(), basket.end(), [method](const CleanupItem& item) { return item.method == method; }));
}

std::vector<CleanupItem> CleanupView::deleteItems() const {
    std::vector<CleanupItem> items;
    if (model_)
        for (const CleanupItem& item : model_->basket())
            if (item.method == RemovalMethod::delete_) items.push_back(item);
    return items;
}

const std::vector<CleanupResult>& CleanupView::results() const {
    return phase_ == Phase::finished && model_ ? model_->cleanupRun().results() : noResults();
}

QString CleanupView::summaryText(const std::vector<CleanupResult>& results) {
    uint64_t freed = 0, trashed = 0;
    qsizetype deletedCount = 0, trashedCount = 0;
    bool freedSome = false; // a part removal frees space too, though its item stays
    for (const CleanupResult& result : results) {
        if (result.outcome.kind() == CleanupOutcome::Kind::deleted) {
            freed += result.item.size;
            ++deletedCount;
            freedSome = true;
        } else if (result.outcome.kind() == CleanupOutcome::Kind::trashed) {
            trashed += result.item.size;
            ++trashedCount;
        } else if (result.freedBytes > 0) {
            freed += result.freedBytes;
            freedSome = true;
        }
    }
    QStringList parts;
    if (freedSome) parts << tr("%1 freed").arg(formatByteCount(freed));
    if (trashedCount > 0) parts << tr("%1 moved to the Trash").arg(formatByteCount(trashed));
    const qsizetype others = static_cast<qsizetype>(results.size()) - deletedCount - trashedCount;
    if (others > 0) parts << tr("%1 not removed").arg(others);
    if (parts.isEmpty()) return tr("Nothing was removed.");
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString CleanupView::subtitle() const {
    switch (phase_) {
    case Phase::finished:
        return summaryText(results());
    case Phase::running:
        return tr("Cleaning up\u2026");
    case Phase::review:
        break;
    }
    const size_t count = model_ ? model_->basket().size() : 0;
    if (count == 0) return tr("Nothing selected yet.");
    if (count == 1) return tr("1 item. Check what goes and how.");
    return tr("%1 items. Check what goes and how.").arg(count);
}

QString CleanupView::confirmationTitle() const {
    const std::vector<CleanupItem> items = deleteItems();
    if (items.size() == 1) return tr("Delete 1 item (%1) immediately?").arg(formatByteCount(sizeOf(items)));
    return tr("Delete %1 items (%2) immediately?").arg(items.size()).arg(formatByteCount(sizeOf(items)));
}

QString CleanupView::mainActionText() const {
    return countOf(RemovalMethod::delete_) == 0 ? tr("Move to Trash") : tr("Clean Up");
}

void CleanupView::mainAction() {
    if (phase_ != Phase::review || !model_ || model_->basket().empty()) return;
    if (countOf(RemovalMethod::delete_) == 0) {
        startCleanup();
        return;
    }
    if (confirmation_) return;
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Clean Up"), confirmationTitle(),
                                QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(
        tr("Deleted items can't be restored. Apps rebuild these by themselves when they need them again."));
    QPushButton* destroy =
        box->addButton(countOf(RemovalMethod::trash) == 0 ? tr("Delete") : tr("Delete and Move to Trash"),
                       QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::buttonClicked, this, [this, destroy](QAbstractButton* clicked) {
        if (clicked == destroy) startCleanup();
    });
    confirmation_ = box;
    box->open();
}

void CleanupView::startCleanup() {
    if (phase_ != Phase::review || !model_) return;
    CleanupRun& run = model_->cleanupRun();
    runsBefore_ = run.finishedRuns();
    // The run works on the list as it is now; later changes do not change what it removes.
    if (!run.start(model_->basket())) return;
    setPhase(Phase::running);
}

void CleanupView::retry(const CleanupResult& result) {
    if (model_) model_->cleanupRun().retry(result);
}

void CleanupView::setPhase(Phase phase) {
    if (phase_ == phase) return;
    phase_ = phase;
    if (phase_ == Phase::finished) rebuildResultRows();
    refresh();
}

void CleanupView::refresh() {
    const bool review = phase_ == Phase::review;
    const bool hasItems = model_ && !model_->basket().empty();
    subtitle_->setText(subtitle());
    total_->setVisible(review && hasItems);
    if (model_) total_->setText(formatByteCount(model_->basketTotal()));

    switch (phase_) {
    case Phase::review:
        if (!hasItems)
            content_->setCurrentWidget(emptyPage_);
        else if (!model_->tree())
            content_->setCurrentWidget(blankPage_);
        else
            content_->setCurrentWidget(reviewPage_);
        syncBasketRows();
        break;
    case Phase::running:
        content_->setCurrentWidget(runningPage_);
        showProgress();
        break;
    case Phase::finished:
        content_->setCurrentWidget(finishedPage_);
        break;
    }

    const bool notes = review && hasItems;
    const size_t deleting = countOf(RemovalMethod::delete_);
    notes_->setVisible(notes);
    trashNote_->setVisible(notes && countOf(RemovalMethod::trash) > 0);
    deleteNote_->setVisible(notes && deleting > 0);
    deleteNoteText_->setText(
        deleting == 1 ? tr("1 item is deleted immediately and can't be restored.")
                      : tr("%1 items are deleted immediately and can't be restored.").arg(deleting));
    showLog_->setVisible(!notes);

    closeButton_->setVisible(review);
    mainButton_->setVisible(review);
    mainButton_->setText(mainActionText());
    mainButton_->setEnabled(hasItems);
    mainButton_->setDefault(review && hasItems);
    stopButton_->setVisible(phase_ == Phase::running);
    doneButton_->setVisible(phase_ == Phase::finished);
    doneButton_->setDefault(phase_ == Phase::finished);
}

void CleanupView::syncBasketRows() {
    const FileTree* tree = model_ ? model_->tree() : nullptr;
    std::map<std::string, BasketRow*> kept;
    if (tree && phase_ == Phase::review) {
        for (const CleanupItem& item : model_->basket()) {
            auto found = basketRows_.find(item.path);
            BasketRow* row = nullptr;
            if (found != basketRows_.end()) {
                row = found->second;
                row->setItem(item, *tree);
                basketRows_.erase(found);
            } else {
                row = new BasketRow(model_, item, *tree, reviewPage_);
            }
            kept.emplace(item.path, row);
            // In list order, above the stretch.
            basketLayout_->removeWidget(row);
            basketLayout_->insertWidget(basketLayout_->count() - 1, row);
        }
    }
    // A row may be the sender of the change (its remove button): delete it later.
    for (auto& [path, row] : basketRows_) {
        basketLayout_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    basketRows_ = std::move(kept);
}

void CleanupView::rebuildResultRows() {
    for (ResultRow* row : resultRows_) {
        resultLayout_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    resultRows_.clear();
    for (const CleanupResult& result : results()) {
        auto* row = new ResultRow(
            result, [this, result] { retry(result); }, finishedPage_);
        resultLayout_->insertWidget(resultLayout_->count() - 1, row);
        resultRows_.push_back(row);
    }
    updateRetryButtons();
    subtitle_->setText(subtitle());
}

void CleanupView::updateRetryButtons() {
    if (!model_) return;
    for (ResultRow* row : resultRows_)
        row->setRetryEnabled(!model_->cleanupRun().isRetrying(row->result().item.path));
}

void CleanupView::showProgress() {
    if (phase_ != Phase::running || !model_) return;
    const CleanupRun::Progress& progress = model_->cleanupRun().progress();
    gauge_->setFraction(static_cast<double>(progress.done) /
                        static_cast<double>(std::max<int64_t>(progress.total, 1)));
    progressLine_->setText(
        tr("%1 of %2: %3").arg(progress.done + 1).arg(progress.total).arg(progress.current));
}

void CleanupView::restyle() {
    const QPalette& colors = palette();
    const QColor secondary = foregroundColor(Foreground::secondary, colors);
    const QColor orange = namedColor(NamedColor::orange, colors);
    title_->setFont(sheetTitleFont(font()));
    QFont regularTotal = sheetTitleFont(font());
    regularTotal.setBold(false);
    total_->setFont(regularTotal);
    for (QWidget* label :
         std::initializer_list<QWidget*>{subtitle_, emptyDescription_, progressLine_, trashNoteText_})
        setTextColor(label, secondary);
    for (QLabel* text : {trashNoteText_, deleteNoteText_})
        text->setFont(sheetCalloutFont(font()));
    setTextColor(deleteNoteText_, orange);
    setSymbol(trashNoteIcon_, "trash", secondary, 12);
    setSymbol(deleteNoteIcon_, "exclamationmark.triangle", orange, 12);
    trashNoteIcon_->setFixedWidth(14);
    deleteNoteIcon_->setFixedWidth(14);
    setSymbol(emptyIcon_, "trash", secondary, 40);
    gauge_->setColor(colors.color(QPalette::Highlight));
    QPalette link = showLog_->palette();
    link.setColor(QPalette::ButtonText, colors.color(QPalette::Link));
    showLog_->setPalette(link);
}

void CleanupView::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) restyle();
}

void CleanupView::reject() {
    // While the items go, Escape and the close box do nothing.
    if (phase_ == Phase::running) return;
    done(Rejected);
}

void CleanupView::closeEvent(QCloseEvent* event) {
    if (phase_ == Phase::running) {
        event->ignore();
        return;
    }
    if (isVisible())
        QDialog::closeEvent(event);
    else
        event->accept(); // closed already; the window that shows it lets it go
}

void CleanupView::done(int result) {
    if (phase_ == Phase::running || closing_) return;
    closing_ = true;
    if (confirmation_) confirmation_->close();
    QPointer<AppModel> model = model_;
    QPointer<CleanupView> self(this);
    QDialog::done(result);
    // Hidden first: whoever watches the field may close the sheet again.
    if (model) model->setShowingCleanup(false);
    if (self) closing_ = false;
}

} // namespace quill
