/*
 * Lays out what the main window shows for a scan and keeps it in step with the model and the
 * stored settings. The constructor builds the widgets, connects the change signals, then runs the
 * update methods to set the starting state. After that, tool bar and notice actions write to the
 * model or the settings, and the change signals lead back to methods that read those sources
 * again. Pane sizes meet in applyPaneSizes(), which works from the stored sizes, the screen's room
 * and the inspector flag. Sheets open only while the view is visible, so showEvent() asks for them
 * again.
 */
#include "App/MainWindow/MainView.h"

#include "App/MainWindow/FileOutlineView.h"
#include "App/MainWindow/FileTypeLegend.h"
#include "App/MainWindow/InspectorView.h"
#include "App/MainWindow/MainToolBar.h"
#include "App/MainWindow/MainViewPanes.h"
#include "App/MainWindow/NoticeBanner.h"
#include "App/MainWindow/StatusBar.h"
#include "App/MainWindow/ZoomPathBar.h"
#include "App/Model/Settings.h"
#include "App/Recommendations/RecommendationsView.h"
#include "App/Recommendations/SpaceOverview.h"
#include "App/Sheets/CleanupView.h"
#include "App/Sheets/CommandSheet.h"
#include "App/Widgets/Support.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLocale>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>
#include <functional>

namespace quill {

namespace {

// A 1-point separator line across its container.
class SeparatorLine : public QWidget {
  public:
    SeparatorLine(Qt::Orientation along, QWidget* parent) : QWidget(parent) {
        if (along == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedWidth(1);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.15);
        painter.fillRect(rect(), line);
    }
};

// Holds the inspector at its full width and shows as much of it as the slot is wide, so that
// the inspector slides in from the trailing edge while the slot widens.
class InspectorSlot : public QWidget {
  public:
    explicit InspectorSlot(QWidget* parent) : QWidget(parent) {}
    void setContent(QWidget* content) {
        content_ = content;
        content_->setParent(this);
    }
    void setContentWidth(int width) {
        contentWidth_ = width;
        place();
    }

  protected:
    void resizeEvent(QResizeEvent*) override { place(); }

  private:
    // The content's right edge stays on the slot's right edge and the slot clips the rest. With a
    // slot 80 wide and content 280 wide, the content starts at x = -200 and its last 80 points
    // show.
    void place() {
        if (content_) content_->setGeometry(width() - contentWidth_, 0, contentWidth_, height());
    }
    QWidget* content_ = nullptr;
    int contentWidth_ = 0;
};

constexpr int inspectorMilliseconds = 200;

} // namespace

// A null report counts as zero, and zero gives the title without a number.
QString recommendationsTabTitle(const KnowledgeReport* report, bool showsCaches) {
    const qlonglong count = report ? qlonglong(report->shownRecommendations(showsCaches).size()) : 0;
    if (count > 0) return MainView::tr("Recommendations (%1)").arg(count);
    return MainView::tr("Recommendations");
}

QString mainWindowSubtitle(const FileTree& tree) {
    QString subtitle = MainView::tr("%1 · %2 files")
                           .arg(formatByteCount(tree.allocatedSize(0)),
                                QLocale().toString(qlonglong(tree.statistics().files)));
    if (tree.statistics().wasCancelled) subtitle += QStringLiteral(" · ") + MainView::tr("incomplete scan");
    return subtitle;
}

uint64_t knowledgeState(bool hasReport, bool showsCaches, const std::vector<CleanupItem>& basket) {
    uint64_t hash = 0xcbf29ce484222325ull;
    auto mix = [&hash](uint64_t value) {
        // The right side uses the old hash, so each step depends on those before it and the order
        // of the basket counts. Overflow of the unsigned sum just wraps.
        hash ^= std::hash<uint64_t>{}(value) + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    };
    mix(hasReport);
    mix(showsCaches);
    mix(basket.size());
    for (const CleanupItem& item : basket)
        mix(static_cast<uint64_t>(item.node));
    return hash;
}

bool MainView::classicTreemap() {
    return storedBool(QStringLiteral("classicTreemap")).value_or(false);
}
bool MainView::showFileTypes() {
    return storedBool(QStringLiteral("showFileTypes")).value_or(false);
}

MainView::MainView(AppModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    showFileTypes_ = showFileTypes();
    // updateTreemap() passes this cached value on, so it has to be loaded before the first update
    // at the end of the constructor.
    classicTreemap_ = classicTreemap();

    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);

    toolBar_ = new MainToolBar(
        model_, [] { return showFileTypes(); }, [this](bool on) { setShowFileTypes(on); },
        [this] { scanAgain(); }, this);
    content->addWidget(toolBar_);
    content->addWidget(new SeparatorLine(Qt::Horizontal, this));

    noticesBox_ = new QWidget(this);
    noticesLayout_ = new QVBoxLayout(noticesBox_);
    noticesLayout_->setContentsMargins(0, 0, 0, 0);
    noticesLayout_->setSpacing(0);
    content->addWidget(noticesBox_);

    // columns_ must exist before makeSidebar() and makeCenterColumn() run, because both use it as
    // the parent.
    columns_ = new QWidget(this);
    auto* row = new QHBoxLayout(columns_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(makeSidebar());
    sidebarDivider_ = makeDivider(Qt::Horizontal, sidebarWidthPane, columns_);
    row->addWidget(sidebarDivider_);
    // Only the center column has a stretch factor. The panes beside it have fixed widths, so it
    // takes up whatever width they leave.
    row->addWidget(makeCenterColumn(), 1);

    inspectorDivider_ = makeDivider(Qt::Horizontal, inspectorWidthPane, columns_);
    row->addWidget(inspectorDivider_);
    auto* slot = new InspectorSlot(columns_);
    inspectorPane_ = slot;
    inspector_ = new InspectorView(model_, slot);
    slot->setContent(inspector_);
    row->addWidget(inspectorPane_);
    content->addWidget(columns_, 1);

    // applyPaneSizes() asks this animation for its state, so it must be created before the first
    // layout below.
    inspectorAnimation_ = new QVariantAnimation(this);
    inspectorAnimation_->setDuration(inspectorMilliseconds);
    inspectorAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(inspectorAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { inspectorPane_->setFixedWidth(value.toInt()); });
    // A slide only changes the slot's width. The plain update afterwards hides the slot and its
    // divider when the inspector was closed, or sets the full width again in case the panes were
    // laid out anew during the slide.
    connect(inspectorAnimation_, &QVariantAnimation::finished, this, [this] { updateInspector(false); });

    connect(model_, &AppModel::dismissedNoticesChanged, this, &MainView::updateNotices);
    connect(model_, &AppModel::hasFullDiskAccessChanged, this, &MainView::updateNotices);
    connect(model_, &AppModel::scannedWithFullDiskAccessChanged, this, &MainView::updateNotices);
    connect(model_, &AppModel::treeChanged, this, &MainView::updateNotices);
    connect(model_, &AppModel::knowledgeChanged, this, &MainView::updateTabTitle);
    connect(model_, &AppModel::showsCacheRecommendationsChanged, this, &MainView::updateTabTitle);
    // The braced list needs one common type, so a signal with a different signature has to be
    // connected on its own.
    for (auto signal : {&AppModel::treeChanged, &AppModel::treeRevisionChanged, &AppModel::scanIDChanged})
        connect(model_, signal, this, &MainView::updateWindowTitle);
    for (auto signal : {&AppModel::treeChanged, &AppModel::fileTypesChanged, &AppModel::scanIDChanged,
                        &AppModel::treeRevisionChanged, &AppModel::treemapRootChanged,
                        &AppModel::selectionChanged, &AppModel::highlightedTypeChanged})
        connect(model_, signal, this, &MainView::updateTreemap);
    connect(model_, &AppModel::showInspectorChanged, this, [this] { updateInspector(true); });
    connect(model_, &AppModel::showingCleanupChanged, this, &MainView::presentCleanup);
    connect(model_, &AppModel::commandToRunChanged, this, &MainView::presentCommand);
    connect(&settingsSignals(), &SettingsSignals::changed, this, &MainView::settingChanged);

    // The view is not visible yet, so the two present calls at the end open nothing here, and no
    // window fit is queued. showEvent() runs them again.
    applyPaneSizes();
    updateNotices();
    updateTabTitle();
    updateLegend();
    updateInspector(false);
    updateTreemap();
    updateWindowTitle();
    presentCleanup();
    presentCommand();
}

// A sheet that was closed and deleted before has left its QPointer null, and deleting null does
// nothing.
MainView::~MainView() {
    // The sheets belong to the window; they go with the view that presented them.
    delete cleanupSheet_;
    delete commandSheet_;
}

QWidget* MainView::makeSidebar() {
    sidebar_ = new QWidget(columns_);
    auto* column = new QVBoxLayout(sidebar_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* picker = new QWidget(sidebar_);
    picker_ = picker;
    picker->setAccessibleName(tr("Show"));
    auto* pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(8, 8, 8, 8);
    pickerRow->setSpacing(0);
    tabs_ = new QButtonGroup(this);
    tabs_->setExclusive(true);
    const std::pair<SidebarTab, QString> segments[] = {{SidebarTab::folders, tr("Folders")},
                                                       {SidebarTab::recommendations, tr("Recommendations")}};
    for (const auto& [tab, title] : segments) {
        auto* button = new QPushButton(title, picker);
        button->setCheckable(true);
        button->setChecked(tab == sidebarTab_);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The enum value doubles as the button id, which lets the click handler, setSidebarTab()
        // and tabButton() convert between the two with a cast.
        tabs_->addButton(button, int(tab));
        pickerRow->addWidget(button);
    }
    // idClicked reports clicks only, so the setChecked() call inside setSidebarTab() does not lead
    // back here.
    connect(tabs_, &QButtonGroup::idClicked, this, [this](int id) { setSidebarTab(SidebarTab(id)); });
    column->addWidget(picker);
    column->addWidget(new SeparatorLine(Qt::Horizontal, sidebar_));

    sidebarStack_ = new QStackedWidget(sidebar_);
    // The outline stays in place under the recommendations, so it keeps its rows and caches.
    outline_ = new FileOutlineView(model_, sidebarStack_);
    recommendations_ = new RecommendationsView(model_, sidebarStack_);
    recommendations_->setAutoFillBackground(true);
    recommendations_->setBackgroundRole(QPalette::Window);
    // The stack starts on the first page added. That has to be the outline, to agree with the
    // initial sidebarTab_ and the button checked above.
    sidebarStack_->addWidget(outline_);
    sidebarStack_->addWidget(recommendations_);
    column->addWidget(sidebarStack_, 1);

    legendDivider_ = makeDivider(Qt::Vertical, legendHeightPane, sidebar_);
    column->addWidget(legendDivider_);
    legend_ = new FileTypeLegend(model_, sidebar_);
    column->addWidget(legend_);
    return sidebar_;
}

// Both callbacks hold their own copy of the pane setting, so they do not depend on the caller's
// reference after this returns. The divider asks for the size once per drag and sends a new one
// with each movement.
PaneDivider* MainView::makeDivider(Qt::Orientation axis, const PaneSetting& pane, QWidget* parent) {
    // A drag starts from the size shown, which a small screen may have made smaller than stored.
    return new PaneDivider(
        axis, pane.range, pane.growsTowardsStart, [this, pane] { return double(shownPaneSize(pane)); },
        [this, pane](double size) {
            // The value must be stored before the layout, which reads it back through
            // storedPaneSize(). It arrives already rounded and held within the pane's range.
            appSettings().setValue(pane.key, size);
            applyPaneSizes();
        },
        parent);
}

QWidget* MainView::makeCenterColumn() {
    center_ = new QWidget(columns_);
    // Only a starting value: applyPaneSizes() replaces it with the minimum that fits the screen.
    center_->setMinimumWidth(400);
    auto* column = new QVBoxLayout(center_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    zoomPath_ = new ZoomPathBar(model_, center_);
    column->addWidget(zoomPath_);
    column->addWidget(new SeparatorLine(Qt::Horizontal, center_));
    treemap_ = new TreemapView(model_, center_);
    treemap_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(treemap_, 1);
    column->addWidget(new SeparatorLine(Qt::Horizontal, center_));
    statusBar_ = new StatusBar(model_, center_);
    column->addWidget(statusBar_);
    return center_;
}

// Starts from the screen's available area and takes off the window frame, whatever the window
// holds around this view, and the fixed parts above and beside the legend. The height may come out
// negative on a very small screen; shownPaneSizes() copes by stopping at the legend's lower limit.
PaneRoom MainView::paneRoom() const {
    const QWidget* top = window();
    const QScreen* screen = top->screen();
    // Without a screen the room is 1048576 points each way, so panes of ordinary size are not
    // shrunk.
    if (!screen) return {1 << 20, 1 << 20};
    QSize frame(0, 0), chrome(0, 0);
    // The frame is measured only on a visible window; before that it counts as zero, which is one
    // reason eventFilter() lays out again when the window is shown.
    if (top->isVisible()) frame = top->frameGeometry().size() - top->geometry().size();
    if (top != this) {
        // Real sizes are compared only when both are on screen. Earlier, the height a main
        // window's menu asks for stands in for the difference.
        if (top->isVisible() && isVisible())
            chrome = top->size() - size(); // the menu bar and whatever else the window holds
        else if (auto* main = qobject_cast<const QMainWindow*>(top); main && main->menuWidget())
            chrome.setHeight(main->menuWidget()->sizeHint().height());
    }
    // A view larger than its window would give a negative difference and so add room; expandedTo()
    // raises it to zero. For example, an available area of 1440 x 900 with a frame of 0 x 28 and a
    // menu of 0 x 24 leaves 1440 x 848.
    const QSize room = screen->availableGeometry().size() - frame - chrome.expandedTo(QSize(0, 0));
    // Beside the legend, the sidebar holds the tab picker, the outline or recommendations at their
    // least and the lines; above the columns stand the toolbar and the notices.
    const int above = toolBar_->sizeHint().height() + 1 + noticesBox_->sizeHint().height();
    const int sidebarRest = picker_->sizeHint().height() + 1 + sidebarStack_->minimumSizeHint().height() + 1;
    return {room.width(), room.height() - above - sidebarRest};
}

// Keys are compared by their text. Any key other than the sidebar's or the legend's gets the
// inspector's width.
int MainView::shownPaneSize(const PaneSetting& pane) const {
    if (qstrcmp(pane.key, sidebarWidthPane.key) == 0) return shown_.sidebar;
    if (qstrcmp(pane.key, legendHeightPane.key) == 0) return shown_.legend;
    return shown_.inspector;
}

void MainView::applyPaneSizes() {
    // The stored sizes stay as they are; a screen too small for them shows them smaller.
    const ShownPanes before = shown_;
    // The sizes are worked out from the stored values, not from the previous shown_, so panes that
    // were reduced grow back once there is room again.
    shown_ = shownPaneSizes(paneRoom(), int(storedPaneSize(sidebarWidthPane)),
                            int(storedPaneSize(inspectorWidthPane)), model_->showInspector(),
                            int(storedPaneSize(legendHeightPane)));
    center_->setMinimumWidth(shown_.centerMinimum);
    sidebar_->setFixedWidth(shown_.sidebar);
    legend_->setFixedHeight(shown_.legend);
    // While a slide runs, the animation owns the slot's width, and setting it here would make the
    // inspector jump.
    if (inspectorAnimation_->state() != QAbstractAnimation::Running && model_->showInspector())
        inspectorPane_->setFixedWidth(shown_.inspector);
    // The header knows the slot only as a QWidget, hence the cast; the constructor puts nothing
    // else in inspectorPane_. The content gets its full width even during a slide. The window fit
    // that follows waits for the event loop, and is dropped if the view is destroyed first.
    static_cast<InspectorSlot*>(inspectorPane_)->setContentWidth(shown_.inspector);
    // A wider minimum may have pushed the window past the screen's edge.
    if (isVisible() && shown_ != before)
        QTimer::singleShot(0, this, [this] { fitIntoAvailableArea(window()); });
}

// Serves both clicks and calls from code, so it sets the button as well as the page. The group is
// exclusive, so checking one button unchecks the other.
void MainView::setSidebarTab(SidebarTab tab) {
    sidebarTab_ = tab;
    if (QAbstractButton* button = tabs_->button(int(tab))) button->setChecked(true);
    sidebarStack_->setCurrentWidget(tab == SidebarTab::folders ? static_cast<QWidget*>(outline_)
                                                               : static_cast<QWidget*>(recommendations_));
}

QAbstractButton* MainView::tabButton(SidebarTab tab) const {
    return tabs_->button(int(tab));
}

// Only stores the value. The legend changes when settingChanged() receives the key, or when
// syncStoredToggles() notices the difference.
void MainView::setShowFileTypes(bool on) {
    storeSetting(QStringLiteral("showFileTypes"), on);
}

// Reacts to the two keys this view shows and ignores the others. The cached look is reloaded first
// because updateTreemap() reads the cache, not the store.
void MainView::settingChanged(const QString& key) {
    if (key == QLatin1String("showFileTypes")) {
        updateLegend();
    } else if (key == QLatin1String("classicTreemap")) {
        classicTreemap_ = classicTreemap();
        updateTreemap();
    }
}

void MainView::updateLegend() {
    const bool on = showFileTypes();
    // Hiding the legend also ends the file-type highlight it set.
    if (showFileTypes_ && !on) model_->setHighlightedType(std::nullopt);
    // Overwritten only after the test above, which needs the old value to tell a legend being
    // hidden from one that was hidden already.
    showFileTypes_ = on;
    legendDivider_->setVisible(on);
    legend_->setVisible(on);
    toolBar_->refresh();
}

// With animation, the slot and divider stay visible for the whole slide, and the finished handler
// calls this again without animation to settle them. Without animation, or while the view is not
// visible, the final state is set at once.
void MainView::updateInspector(bool animated) {
    const bool shown = model_->showInspector();
    applyPaneSizes(); // the inspector takes its room from the others on a small screen
    const int full = shown_.inspector;
    if (animated && isVisible()) {
        // Starting from the current width lets a toggle in mid-slide turn around smoothly: closed
        // again at 120 of 280, it runs from 120 to 0. A hidden slot counts as 0 whatever width it
        // last had.
        const int from = inspectorPane_->isVisible() ? inspectorPane_->width() : 0;
        inspectorDivider_->setVisible(true);
        // applyPaneSizes() may just have set the full width, so the starting width has to be in
        // place before the slot becomes visible, or it would appear fully open for a moment.
        inspectorPane_->setFixedWidth(from);
        inspectorPane_->setVisible(true);
        // stop() does not emit finished, so the settling step of an interrupted slide does not run
        // in the middle of the new one.
        inspectorAnimation_->stop();
        inspectorAnimation_->setStartValue(from);
        inspectorAnimation_->setEndValue(shown ? full : 0);
        inspectorAnimation_->start();
        return;
    }
    // A running slide is left to end by itself; its finished handler comes back here with the
    // animation stopped.
    if (inspectorAnimation_->state() == QAbstractAnimation::Running) return;
    inspectorDivider_->setVisible(shown);
    inspectorPane_->setVisible(shown);
    if (shown) inspectorPane_->setFixedWidth(full);
}

void MainView::dismissNotice(const QString& key) {
    model_->dismissNotice(key);
}

void MainView::scanAgain() {
    if (const auto& path = model_->lastScanPath()) model_->startScan(*path);
}

// Builds the list anew from the tree's statistics, the dismissed keys and the disk access flag.
// Without a tree there are no notices.
void MainView::updateNotices() {
    while (QLayoutItem* item = noticesLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const FileTree* tree = model_->tree();
    if (!tree) return;
    for (const Notice& notice : mainWindowNotices(tree->statistics(), model_->dismissedNotices(),
                                                  model_->scannedWithFullDiskAccess())) {
        // Stays empty unless the notice offers a new scan.
        std::function<void()> action;
        if (notice.action == Notice::Action::scanAgain) action = [this] { scanAgain(); };
        const QString key = notice.key;
        auto* banner = new NoticeBanner(
            notice.symbol, notice.tint, notice.message, notice.buttonTitle, action,
            [this, key] { dismissNotice(key); }, noticesBox_);
        banner->setObjectName(key);
        noticesLayout_->addWidget(banner);
        noticesLayout_->addWidget(new SeparatorLine(Qt::Horizontal, noticesBox_));
    }
    // The notices take height from the columns, so the room for the legend has to be worked out
    // again.
    applyPaneSizes();
}

// The layout also holds a separator after each banner; the cast filters those out and keeps the
// banners in order from top to bottom.
std::vector<NoticeBanner*> MainView::notices() const {
    std::vector<NoticeBanner*> banners;
    for (int i = 0; i < noticesLayout_->count(); ++i)
        if (auto* banner = qobject_cast<NoticeBanner*>(noticesLayout_->itemAt(i)->widget()))
            banners.push_back(banner);
    return banners;
}

// Needs the buttons from makeSidebar(), as the lookup is not checked. An ampersand in a button's
// text marks a shortcut key, so the title is escaped first.
void MainView::updateTabTitle() {
    tabs_->button(int(SidebarTab::recommendations))
        ->setText(escapedMnemonic(
            recommendationsTabTitle(model_->knowledge().get(), model_->showsCacheRecommendations())));
}

uint64_t MainView::currentKnowledgeState() const {
    return knowledgeState(model_->knowledge() != nullptr, model_->showsCacheRecommendations(),
                          model_->basket());
}

QString MainView::windowTitleText() const {
    const FileTree* tree = model_->tree();
    return tree ? pathDisplayName(tree->rootPath()) : QString();
}

QString MainView::windowSubtitle() const {
    const FileTree* tree = model_->tree();
    return tree ? mainWindowSubtitle(*tree) : QString();
}

// A view that is its own window has no surrounding title bar to speak for and leaves the title
// alone.
void MainView::updateWindowTitle() {
    QWidget* top = window();
    // A view on its way out (a new scan replaced it) no longer speaks for the window.
    if (top == this || !model_->tree() || isHidden()) return;
    // A title bar has one line here, so the subtitle follows the title.
    top->setWindowTitle(windowTitleText() + QStringLiteral(" — ") + windowSubtitle());
}

void MainView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The view may be shown in a different window than last time. The filter moves along, so that
    // only the current window is watched; a destroyed one has already left the QPointer null.
    if (QWidget* top = window(); top != this && top != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = top;
        top->installEventFilter(this);
    }
    followScreen();
    applyPaneSizes();
    updateWindowTitle();
    // Changes and sheet requests that came while the view was hidden are caught up here, now that
    // isVisible() holds.
    syncStoredToggles();
    presentCleanup();
    presentCommand();
}

bool MainView::eventFilter(QObject* watched, QEvent* event) {
    // ActivationChange comes both when the window gains and when it loses activation; only the
    // gain matters here.
    if (watched == watchedWindow_ && event->type() == QEvent::ActivationChange &&
        watchedWindow_->isActiveWindow())
        syncStoredToggles();
    if (watched == watchedWindow_ &&
        (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Show)) {
        followScreen();
        applyPaneSizes();
    }
    // The events are only observed: the base class decides the result, so the window still
    // receives them.
    return QWidget::eventFilter(watched, event);
}

void MainView::followScreen() {
    QScreen* screen = window()->screen();
    // Returning early on the same screen also prevents a second connection, which would run the
    // layout twice for each change.
    if (screen == followedScreen_) return;
    if (followedScreen_) disconnect(followedScreen_, nullptr, this, nullptr);
    followedScreen_ = screen;
    if (screen) connect(screen, &QScreen::availableGeometryChanged, this, &MainView::applyPaneSizes);
}

void MainView::syncStoredToggles() {
    // A writer that did not announce its change (another window) is caught when the user comes back.
    if (showFileTypes() != showFileTypes_) updateLegend();
    // Going through settingChanged() reloads the cached look before the treemap is updated.
    if (classicTreemap() != classicTreemap_) settingChanged(QStringLiteral("classicTreemap"));
}

void MainView::updateTreemap() {
    treemap_->setInputs(treemapInputs(*model_, classicTreemap_));
}

// Can be called at any time: it closes the sheet when the model no longer wants it, opens one when
// it does, and otherwise changes nothing.
void MainView::presentCleanup() {
    if (!model_->showingCleanup()) {
        if (cleanupSheet_) cleanupSheet_->close();
        return;
    }
    // One sheet at a time, and a hidden view waits for showEvent() to ask again.
    if (cleanupSheet_ || !isVisible()) return;
    auto* sheet = new CleanupView(model_, window());
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The model is both context and capture, so the flag is cleared without touching this view.
    // Deletion on close then empties cleanupSheet_, which makes way for the next request.
    connect(sheet, &QDialog::finished, model_, [model = model_] { model->setShowingCleanup(false); });
    cleanupSheet_ = sheet;
    sheet->open();
}

// A sheet belongs to one request, known by its id. If the same request is still pending, the open
// sheet stays; a different one replaces it within this call.
void MainView::presentCommand() {
    const auto& pending = model_->commandToRun();
    auto* open = qobject_cast<CommandSheet*>(commandSheet_.data());
    if (open && (!pending || open->property("commandID").toUuid() != pending->id)) {
        // Another request, or none: the sheet that shows the old one goes.
        commandSheet_ = nullptr;
        // The pointer is cleared before closing, so the test below sees no sheet and can open the
        // next one straight away.
        open->close();
    }
    if (!pending || commandSheet_ || !isVisible()) return;
    auto* sheet = new CommandSheet(model_, *pending, window());
    sheet->setProperty("commandID", pending->id);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    const QUuid id = pending->id;
    connect(sheet, &QDialog::finished, model_, [model = model_, id] {
        // A sheet may clear only its own request. When B replaces A, closing A's sheet finds B's
        // id in the model and leaves B pending.
        if (model->commandToRun() && model->commandToRun()->id == id) model->setCommandToRun(std::nullopt);
    });
    commandSheet_ = sheet;
    sheet->open();
}

} // namespace quill
