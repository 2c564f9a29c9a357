#pragma once

#include "App/Model/AppModel.h"

#include <QString>
#include <QToolBar>
#include <functional>

class QAction;
class QToolButton;

namespace quill {

// What the toolbar shows for the model as it is now.
struct MainToolBarState {
    bool zoomOutEnabled = false;
    bool zoomInEnabled = false;
    bool previewEnabled = false;
    bool showInFileManagerEnabled = false;
    bool inspectorChecked = false;
    bool fileTypesChecked = false;
    QString cleanupTitle;
    QString cleanupSymbol;
    QString cleanupHelp;
    bool cleanupShowsTitle = false;
};
MainToolBarState mainToolBarState(const AppModel& model, bool showFileTypes);

// The main window's toolbar: Start and Rescan at the leading side; zoom, the file-type toggle,
// preview, file manager, inspector and Clean Up at the trailing side. It defines no shortcuts;
// its help texts quote the menus' and the canvas's keys.
class MainToolBar : public QToolBar {
    Q_OBJECT

  public:
    // `showFileTypes` reads the stored toggle, `setShowFileTypes` writes it; `scanAgain` rescans.
    MainToolBar(AppModel* model, std::function<bool()> showFileTypes,
                std::function<void(bool)> setShowFileTypes, std::function<void()> scanAgain,
                QWidget* parent = nullptr);

    QAction* startAction() const { return start_; }
    QAction* rescanAction() const { return rescan_; }
    QAction* zoomOutAction() const { return zoomOut_; }
    QAction* zoomInAction() const { return zoomIn_; }
    QAction* fileTypesAction() const { return fileTypes_; }
    QAction* previewAction() const { return preview_; }
    QAction* showInFileManagerAction() const { return showInFileManager_; }
    QAction* inspectorAction() const { return inspector_; }
    QAction* cleanupAction() const { return cleanup_; }
    QToolButton* cleanupButton() const;

    // Reads the model and the stored toggle again.
    void refresh();

  private:
    QAction* addButton(const QString& title, const QString& symbol, const QString& help);

    AppModel* model_;
    std::function<bool()> showFileTypes_;
    QAction* start_ = nullptr;
    QAction* rescan_ = nullptr;
    QAction* zoomOut_ = nullptr;
    QAction* zoomIn_ = nullptr;
    QAction* fileTypes_ = nullptr;
    QAction* preview_ = nullptr;
    QAction* showInFileManager_ = nullptr;
    QAction* inspector_ = nullptr;
    QAction* cleanup_ = nullptr;
    QString cleanupSymbol_;
};

} // namespace quill
