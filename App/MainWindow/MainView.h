#pragma once

#include "App/MainWindow/MainViewPanes.h"
#include "App/MainWindow/TreemapView.h"
#include "App/Model/AppModel.h"
#include "Knowledge/KnowledgeReport.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QScreen;
class QStackedWidget;
class QVariantAnimation;
class QVBoxLayout;

namespace quill {

class FileOutlineView;
class FileTypeLegend;
class InspectorView;
class MainToolBar;
class NoticeBanner;
class PaneDivider;
class RecommendationsView;
class StatusBar;
class ZoomPathBar;

// "Recommendations (n)" with the number shown for the cache filter, or "Recommendations".
QString recommendationsTabTitle(const KnowledgeReport* report, bool showsCaches);
// "size · n files", and " · incomplete scan" for a stopped scan.
QString mainWindowSubtitle(const FileTree& tree);
// One value over whether a report is there, the cache filter and the Clean Up list's nodes in
// order; the outline redraws its badges when it changes. Same inputs, same value in one run.
uint64_t knowledgeState(bool hasReport, bool showsCaches, const std::vector<CleanupItem>& basket);

// The main window's content after a scan: the toolbar, the notices, the sidebar (outline or
// recommendations, and the file-type legend), the zoom path bar, treemap and status bar, and the
// inspector. It presents the Clean Up sheet and the command sheet while the model asks for them.
class MainView : public QWidget {
    Q_OBJECT

  public:
    enum class SidebarTab { folders, recommendations };

    explicit MainView(AppModel* model, QWidget* parent = nullptr);
    ~MainView() override;

    SidebarTab sidebarTab() const { return sidebarTab_; }
    void setSidebarTab(SidebarTab tab);
    QString windowTitleText() const;
    QString windowSubtitle() const;
    uint64_t currentKnowledgeState() const;

    // The stored look and legend toggle, read anew each time.
    static bool classicTreemap();
    static bool showFileTypes();
    void setShowFileTypes(bool on);
    void dismissNotice(const QString& key);
    // "Scan Again" and "Rescan": the last scanned path again, nothing without one.
    void scanAgain();

    MainToolBar* toolBar() const { return toolBar_; }
    TreemapView* treemap() const { return treemap_; }
    ZoomPathBar* zoomPathBar() const { return zoomPath_; }
    StatusBar* statusBar() const { return statusBar_; }
    FileOutlineView* outline() const { return outline_; }
    RecommendationsView* recommendations() const { return recommendations_; }
    InspectorView* inspector() const { return inspector_; }
    FileTypeLegend* legend() const { return legend_; }
    QWidget* sidebar() const { return sidebar_; }
    QWidget* centerColumn() const { return center_; }
    QWidget* inspectorPane() const { return inspectorPane_; }
    PaneDivider* sidebarDivider() const { return sidebarDivider_; }
    PaneDivider* legendDivider() const { return legendDivider_; }
    PaneDivider* inspectorDivider() const { return inspectorDivider_; }
    QAbstractButton* tabButton(SidebarTab tab) const;
    std::vector<NoticeBanner*> notices() const;
    QDialog* cleanupSheet() const { return cleanupSheet_; }
    QDialog* commandSheet() const { return commandSheet_; }

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* makeSidebar();
    QWidget* makeCenterColumn();
    // A divider that reads and stores the pane's setting and lays the panes out again.
    PaneDivider* makeDivider(Qt::Orientation axis, const PaneSetting& pane, QWidget* parent);
    void applyPaneSizes();
    // The room the screen leaves the columns and the legend, and the size each pane shows.
    PaneRoom paneRoom() const;
    int shownPaneSize(const PaneSetting& pane) const;
    void followScreen();
    void updateTreemap();
    void updateNotices();
    void updateTabTitle();
    void updateWindowTitle();
    void updateLegend();
    void updateInspector(bool animated);
    void settingChanged(const QString& key);
    void syncStoredToggles();
    void presentCleanup();
    void presentCommand();

    AppModel* model_;
    SidebarTab sidebarTab_ = SidebarTab::folders;
    bool showFileTypes_ = false;
    bool classicTreemap_ = false;

    MainToolBar* toolBar_ = nullptr;
    QVBoxLayout* noticesLayout_ = nullptr;
    QWidget* noticesBox_ = nullptr;
    QWidget* columns_ = nullptr;
    QWidget* sidebar_ = nullptr;
    QWidget* picker_ = nullptr;
    ShownPanes shown_;
    QPointer<QScreen> followedScreen_;
    QButtonGroup* tabs_ = nullptr;
    QStackedWidget* sidebarStack_ = nullptr;
    FileOutlineView* outline_ = nullptr;
    RecommendationsView* recommendations_ = nullptr;
    PaneDivider* legendDivider_ = nullptr;
    FileTypeLegend* legend_ = nullptr;
    PaneDivider* sidebarDivider_ = nullptr;
    QWidget* center_ = nullptr;
    ZoomPathBar* zoomPath_ = nullptr;
    TreemapView* treemap_ = nullptr;
    StatusBar* statusBar_ = nullptr;
    PaneDivider* inspectorDivider_ = nullptr;
    QWidget* inspectorPane_ = nullptr;
    InspectorView* inspector_ = nullptr;
    QVariantAnimation* inspectorAnimation_ = nullptr;
    QPointer<QDialog> cleanupSheet_;
    QPointer<QDialog> commandSheet_;
    QPointer<QWidget> watchedWindow_;
};

} // namespace quill
