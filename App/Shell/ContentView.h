#pragma once

#include "App/Model/AppModel.h"
#include "App/Shell/PreviewWindow.h"
#include "App/Shell/StartView.h"

#include <QFileDialog>
#include <QPointer>
#include <QWidget>
class QStackedLayout;

namespace quill {

class ScanProgressView;

// The main window's content: start screen, scan progress, failure screen or the result,
// following the model's phase; around them the folder chooser and the preview window.
class ContentView : public QWidget {
    Q_OBJECT

  public:
    explicit ContentView(AppModel* model, QWidget* parent = nullptr);
    ContentView(AppModel* model, StartView::VolumeSource volumes, QWidget* parent = nullptr);

    QWidget* currentScreen() const { return screen_; }
    QFileDialog* folderChooser() const { return chooser_; }
    PreviewWindow* previewWindow() const { return preview_; }

  private:
    void showPhase();
    void setScreen(QWidget* screen);
    void setWindowTitleOfScreen(const QString& title);
    void followChoosingFolder();
    void followPreviewPath();

    AppModel* model_;
    StartView::VolumeSource volumes_;
    QStackedLayout* stack_;
    QWidget* screen_ = nullptr;
    AppModel::Phase::Kind shownKind_ = AppModel::Phase::Kind::start;
    std::shared_ptr<DiskScanner> shownScanner_;
    QPointer<QFileDialog> chooser_;
    QPointer<PreviewWindow> preview_;
};

// The scanned folder's name and size: "<name> — <size>".
QString resultSummaryText(const AppModel& model);

} // namespace quill
