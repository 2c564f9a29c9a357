#include "App/Shell/ContentView.h"

#include "App/MainWindow/MainView.h"
#include "App/Shell/PreviewWindow.h"
#include "App/Shell/ScanFailedView.h"
#include "App/Shell/ScanProgressView.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Icons.h"
#include "App/Widgets/Support.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace quill {

ContentView::ContentView(AppModel* model, QWidget* parent)
    : ContentView(model, StartView::systemVolumes(), parent) {}

ContentView::ContentView(AppModel* model, StartView::VolumeSource volumes, QWidget* parent)
    : QWidget(parent), model_(model), volumes_(std::move(volumes)) {
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    connect(model_, &AppModel::phaseChanged, this, &ContentView::showPhase);
    connect(model_, &AppModel::choosingFolderChanged, this, &ContentView::followChoosingFolder);
    connect(model_, &AppModel::previewPathChanged, this, &ContentView::followPreviewPath);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) model_->refreshFullDiskAccess();
    });
    shownKind_ = model_->phase().kind;
    showPhase();
    followChoosingFolder();
    followPreviewPath();
}

void ContentView::setScreen(QWidget* screen) {
    QWidget* old = screen_;
    screen_ = screen;
    stack_->addWidget(screen);
    stack_->setCurrentWidget(screen);
    if (old) {
        stack_->removeWidget(old);
        // The old screen may be the caller (a button that started a scan).
        old->hide();
        old->deleteLater();
    }
}

void ContentView::showPhase() {
    using Kind = AppModel::Phase::Kind;
    const AppModel::Phase& phase = model_->phase();
    // The expected size of a running scan comes in later: the same scan, a new estimate.
    if (screen_ && phase.is(Kind::scanning) && shownKind_ == Kind::scanning &&
        phase.scanner == shownScanner_) {
        if (auto* progress = qobject_cast<ScanProgressView*>(screen_)) progress->setEstimate(phase.estimate);
        return;
    }
    shownKind_ = phase.kind;
    shownScanner_ = phase.scanner;
    // The title says what the window shows now; a result's own title comes from its view.
    const QString productTitle = tr("Quillstead");
    switch (phase.kind) {
    case Kind::scanning:
        // Until the folder has answered there is no scanner: the path as asked for, no counts.
        setScreen(phase.scanner
                      ? new ScanProgressView(model_, phase.scanner->rootPath(),
                                             phase.scanner->sharedProgress(), phase.estimate, this)
                      : new ScanProgressView(model_, phase.requestedPath, nullptr, phase.estimate, this));
        setWindowTitleOfScreen(
            scanningTitle(pathDisplayName(phase.scanner ? phase.scanner->rootPath() : phase.requestedPath)) +
            QStringLiteral(" — ") + productTitle);
        break;
    case Kind::failed:
        setScreen(new ScanFailedView(model_, phase.message, this));
        setWindowTitleOfScreen(productTitle);
        break;
    case Kind::start:
        setScreen(new StartView(model_, volumes_, this));
        setWindowTitleOfScreen(productTitle);
        break;
    case Kind::ready:
        if (model_->tree() && model_->fileTypes()) {
            setScreen(new MainView(model_, this));
        } else {
            setScreen(new QWidget(this));
            setWindowTitleOfScreen(productTitle);
        }
        break;
    }
}

void ContentView::setWindowTitleOfScreen(const QString& title) {
    if (QWidget* top = window(); top != this) top->setWindowTitle(title);
}

void ContentView::followChoosingFolder() {
    if (!model_->choosingFolder()) {
        if (chooser_) chooser_->reject();
        return;
    }
    if (chooser_) return;
    auto* chooser = new QFileDialog(window(), tr("Choose a Folder to Scan"));
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    chooser->setDirectory(QFile::decodeName(QByteArray::fromStdString(model_->homeDirectory())));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowModality(Qt::WindowModal);
    chooser_ = chooser;
    connect(chooser, &QFileDialog::fileSelected, this, [this](const QString& folder) {
        if (folder.isEmpty()) return;
        const QByteArray path = QFile::encodeName(folder);
        model_->startScan(std::string(path.constData(), static_cast<size_t>(path.size())));
    });
    connect(chooser, &QFileDialog::finished, this, [this] { model_->setChoosingFolder(false); });
    chooser->open();
}

void ContentView::followPreviewPath() {
    const auto& path = model_->previewPath();
    if (!path) {
        if (preview_) preview_->close();
        return;
    }
    if (!preview_) {
        preview_ = new PreviewWindow(model_, window());
        preview_->setAttribute(Qt::WA_DeleteOnClose);
    }
    preview_->showPath(*path);
    preview_->show();
    preview_->raise();
}

QString resultSummaryText(const AppModel& model) {
    const FileTree* tree = model.tree();
    if (!tree) return {};
    return QStringLiteral("%1 — %2").arg(nodeDisplayName(*tree, 0), formatByteCount(tree->allocatedSize(0)));
}

} // namespace quill
