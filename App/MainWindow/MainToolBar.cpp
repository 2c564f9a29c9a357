#include "App/MainWindow/MainToolBar.h"

#include "App/Widgets/Icons.h"
#include "App/Widgets/Support.h"

#include <QAction>
#include <QEvent>
#include <QToolButton>

namespace quill {

MainToolBarState mainToolBarState(const AppModel& model, bool showFileTypes) {
    MainToolBarState state;
    state.zoomOutEnabled = model.canZoomOut();
    state.zoomInEnabled = model.zoomInTarget().has_value();
    state.previewEnabled = model.selection().has_value();
    state.showInFileManagerEnabled = model.selection().has_value();
    state.inspectorChecked = model.showInspector();
    state.fileTypesChecked = showFileTypes;
    const auto& basket = model.basket();
    state.cleanupShowsTitle = !basket.empty();
    if (basket.empty()) {
        state.cleanupTitle = MainToolBar::tr("Clean Up");
        state.cleanupSymbol = QStringLiteral("trash");
        state.cleanupHelp =
            MainToolBar::tr("Clean Up: add items with Ctrl+Backspace or from a recommendation");
    } else {
        state.cleanupTitle = MainToolBar::tr("Clean Up · %1").arg(formatByteCount(model.basketTotal()));
        state.cleanupSymbol = QStringLiteral("trash.fill");
        state.cleanupHelp =
            basket.size() == 1
                ? MainToolBar::tr("Review and remove the 1 item in Clean Up")
                : MainToolBar::tr("Review and remove the %1 items in Clean Up").arg(qlonglong(basket.size()));
    }
    return state;
}

MainToolBar::MainToolBar(AppModel* model, std::function<bool()> showFileTypes,
                         std::function<void(bool)> setShowFileTypes, std::function<void()> scanAgain,
                         QWidget* parent)
    : QToolBar(parent), model_(model), showFileTypes_(std::move(showFileTypes)) {
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(18, 18));

    start_ = addButton(tr("Start"), QStringLiteral("house"), tr("Back to the start screen"));
    connect(start_, &QAction::triggered, model_, [this] { model_->goToStart(); });
    rescan_ = addButton(tr("Rescan"), QStringLiteral("arrow.clockwise"), tr("Scan the same folder again"));
    connect(rescan_, &QAction::triggered, this, [scanAgain] { scanAgain(); });

    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);

    zoomOut_ = addButton(tr("Zoom Out"), QStringLiteral("minus.magnifyingglass"),
                         tr("Show the parent folder in the treemap (Ctrl+Up)"));
    connect(zoomOut_, &QAction::triggered, model_, [this] { model_->zoomOut(); });
    zoomIn_ = addButton(tr("Zoom In"), QStringLiteral("plus.magnifyingglass"),
                        tr("Zoom the treemap towards the selection (Ctrl+Down)"));
    connect(zoomIn_, &QAction::triggered, model_, [this] { model_->zoomIn(); });
    addSeparator();

    fileTypes_ = addButton(tr("File Types"), QStringLiteral("list.bullet.rectangle"),
                           tr("Show or hide the file types below the list"));
    fileTypes_->setCheckable(true);
    connect(fileTypes_, &QAction::triggered, this, [setShowFileTypes](bool on) { setShowFileTypes(on); });
    addSeparator();

    preview_ = addButton(tr("Preview"), QStringLiteral("eye"), tr("Preview (Space)"));
    connect(preview_, &QAction::triggered, model_, [this] { model_->toggleQuickLook(); });
    showInFileManager_ = addButton(tr("Show in File Manager"), QStringLiteral("folder"),
                                   tr("Show in File Manager (Ctrl+Shift+R)"));
    connect(showInFileManager_, &QAction::triggered, model_, [this] { model_->showInFinder(); });
    inspector_ = addButton(tr("Inspector"), QStringLiteral("sidebar.trailing"),
                           tr("Show or hide details (Ctrl+Alt+I)"));
    inspector_->setCheckable(true);
    connect(inspector_, &QAction::triggered, model_, [this](bool on) { model_->setShowInspector(on); });
    addSeparator();

    cleanup_ = addButton(tr("Clean Up"), QStringLiteral("trash"), QString());
    connect(cleanup_, &QAction::triggered, model_, [this] { model_->setShowingCleanup(true); });

    for (auto signal :
         {&AppModel::treemapRootChanged, &AppModel::selectionChanged, &AppModel::showInspectorChanged,
          &AppModel::basketChanged, &AppModel::treeChanged, &AppModel::treeRevisionChanged})
        connect(model_, signal, this, &MainToolBar::refresh);
    refresh();
}

QAction* MainToolBar::addButton(const QString& title, const QString& symbol, const QString& help) {
    QAction* action = addAction(symbolIcon(symbol), escapedMnemonic(title));
    action->setToolTip(help);
    action->setData(symbol);
    return action;
}

QToolButton* MainToolBar::cleanupButton() const {
    return qobject_cast<QToolButton*>(widgetForAction(cleanup_));
}

void MainToolBar::refresh() {
    const MainToolBarState state = mainToolBarState(*model_, showFileTypes_());
    zoomOut_->setEnabled(state.zoomOutEnabled);
    zoomIn_->setEnabled(state.zoomInEnabled);
    preview_->setEnabled(state.previewEnabled);
    showInFileManager_->setEnabled(state.showInFileManagerEnabled);
    inspector_->setChecked(state.inspectorChecked);
    fileTypes_->setChecked(state.fileTypesChecked);
    cleanup_->setText(escapedMnemonic(state.cleanupTitle));
    cleanup_->setToolTip(state.cleanupHelp);
    if (state.cleanupSymbol != cleanupSymbol_) {
        cleanupSymbol_ = state.cleanupSymbol;
        cleanup_->setIcon(symbolIcon(cleanupSymbol_));
        cleanup_->setData(cleanupSymbol_);
    }
    if (QToolButton* button = cleanupButton())
        button->setToolButtonStyle(state.cleanupShowsTitle ? Qt::ToolButtonTextBesideIcon
                                                           : Qt::ToolButtonIconOnly);
}

} // namespace quill
