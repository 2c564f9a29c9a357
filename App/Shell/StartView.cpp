#include "App/Shell/StartView.h"

#include "App/Model/Background.h"
#include "App/Model/Settings.h"
#include "App/Shell/PendingScan.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Icons.h"
#include "App/Widgets/Support.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>

namespace quill {

namespace {

// Long enough for a slow disk to answer, short enough that a dead network mount does not
// keep the list from showing.
constexpr std::chrono::milliseconds capacityTimeLimit{1500};

// The palettes' placeholder colour is the text at half strength; as a role it follows a
// change of look.
void makeSecondary(QLabel* label) {
    label->setForegroundRole(QPalette::PlaceholderText);
}

QPushButton* largeButton(const QString& symbol, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(symbolIcon(symbol), text, parent);
    button->setIconSize(QSize(18, 18));
    button->setMinimumHeight(36);
    button->setMinimumWidth(150);
    button->setAutoDefault(false);
    return button;
}

} // namespace

StartView::VolumeSource StartView::systemVolumes() {
    return [] { return loadStartVolumes(listVolumes(), capacityTimeLimit); };
}

StartView::StartView(AppModel* model, QWidget* parent) : StartView(model, systemVolumes(), parent) {}

StartView::StartView(AppModel* model, VolumeSource volumes, QWidget* parent)
    : QWidget(parent), model_(model), volumeSource_(std::move(volumes)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->setSpacing(24);
    outer->addStretch(1);

    auto* heading = new QVBoxLayout();
    heading->setSpacing(6);
    auto* symbol = new QLabel(this);
    followPalette(symbol, [symbol] {
        symbol->setPixmap(symbolIcon("square.grid.3x3.square",
                                     symbol->palette().color(QPalette::Active, QPalette::Highlight))
                              .pixmap(44, 44));
    });
    heading->addWidget(symbol, 0, Qt::AlignHCenter);
    QLabel* title = plainLabel(tr("What should Quillstead look at?"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    title->setFont(titleFont);
    heading->addWidget(title, 0, Qt::AlignHCenter);
    QLabel* subtitle = wrappedLabel(
        tr("Scanning stays on this computer. Nothing is uploaded, and nothing is deleted without asking."),
        this);
    subtitle->setAlignment(Qt::AlignCenter);
    makeSecondary(subtitle);
    heading->addWidget(subtitle);
    outer->addLayout(heading);

    volumeList_ = new QWidget(this);
    volumeList_->setObjectName("volumeList");
    volumeLayout_ = new QVBoxLayout(volumeList_);
    volumeLayout_->setContentsMargins(0, 0, 0, 0);
    volumeLayout_->setSpacing(8);
    auto* scroll = scroll_ = new QScrollArea(this);
    scroll->setWidget(volumeList_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedWidth(460);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    scroll->setMaximumHeight(0);
    scroll->viewport()->setAutoFillBackground(false);
    volumeList_->setAutoFillBackground(false);
    // Ahead of the stretches around the column: the list takes the room the rows need first.
    outer->addWidget(scroll, 100, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addStretch(1);
    QPushButton* home = largeButton("house", tr("Home Folder"), this);
    home->setObjectName("homeFolder");
    connect(home, &QPushButton::clicked, this, [this] { model_->startScan(model_->homeDirectory()); });
    buttons->addWidget(home);
    QPushButton* choose = largeButton("folder", tr("Choose Folder…"), this);
    choose->setObjectName("chooseFolder");
    connect(choose, &QPushButton::clicked, this, [this] { model_->setChoosingFolder(true); });
    buttons->addWidget(choose);
    buttons->addStretch(1);
    outer->addLayout(buttons);

    auto* access = new QHBoxLayout();
    access->setSpacing(8);
    access->addStretch(1);
    accessIcon_ = new QLabel(this);
    access->addWidget(accessIcon_);
    accessText_ = plainLabel(QString(), this);
    accessText_->setObjectName("accessLine");
    makeSecondary(accessText_);
    access->addWidget(accessText_);
    access->addStretch(1);
    outer->addLayout(access);
    outer->addStretch(1);

    connect(model_, &AppModel::hasFullDiskAccessChanged, this, &StartView::updateAccessLine);
    // The shield's colour is drawn into its pixmap: drawn again in a new look.
    followPalette(accessIcon_, [this] { updateAccessLine(); });
}

void StartView::updateAccessLine() {
    const bool granted = model_->hasFullDiskAccess();
    const QColor color = namedColor(granted ? NamedColor::green : NamedColor::orange, accessIcon_->palette());
    accessIcon_->setPixmap(
        symbolIcon(granted ? "checkmark.shield.fill" : "exclamationmark.shield.fill", color).pixmap(16, 16));
    // Nothing on Linux grants more access: the line says what a scan will read, and how to read more.
    accessText_->setText(granted ? tr("Running as root: every folder can be read · everything stays on "
                                      "this computer")
                                 : tr("Quillstead reads what your user may read. Run it as root to read "
                                      "everything."));
}

void StartView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    // After the window is on screen, so that a sheet has a window to sit on.
    QMetaObject::invokeMethod(this, &StartView::runStartUpSteps, Qt::QueuedConnection);
}

void StartView::runStartUpSteps() {
    // The list comes later; nothing below waits for it, and a scan may replace this screen first.
    runThen(*QThreadPool::globalInstance(), this, volumeSource_,
            [this](std::vector<StartVolume> volumes) { setVolumes(std::move(volumes)); });
    model_->refreshFullDiskAccess();
    // Nothing can grant more access here, so a pending scan starts whatever the probe says.
    if (auto path = takePendingScan()) {
        model_->startScan(*path); // this screen goes away now
        return;
    }
    if (!storedBool("didCompleteWelcome").value_or(false)) setWelcome(WelcomePurpose::welcome());
}

void StartView::setVolumes(std::vector<StartVolume> volumes) {
    volumes_ = std::move(volumes);
    volumesLoaded_ = true;
    while (QLayoutItem* item = volumeLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const StartVolume& volume : volumes_) {
        auto* row = new VolumeRow(volume, volumeList_);
        connect(row, &VolumeRow::clicked, this, [this, row] { chooseVolume(row->volume()); });
        volumeLayout_->addWidget(row);
        row->show(); // now, not at the next event loop turn, so the list's height counts it
    }
    // As tall as the rows where the window has room; a long list scrolls instead of making the
    // window taller, so the window never needs more than about two rows.
    const int rows = volumeList_->sizeHint().height();
    const int twoRows = volumes_.empty() ? 0 : 2 * volumeLayout_->itemAt(0)->sizeHint().height() + 8;
    scroll_->setMaximumHeight(rows);
    scroll_->setMinimumHeight(std::min(rows, twoRows));
}

StartView::~StartView() {
    if (sheet_) delete sheet_.data();
}

void StartView::chooseVolume(const StartVolume& volume) {
    model_->startScan(volume.mountPoint);
}

std::optional<WelcomePurpose> StartView::welcomePurpose() const {
    if (!sheet_) return std::nullopt;
    return sheet_->purpose();
}

void StartView::setWelcome(std::optional<WelcomePurpose> purpose) {
    if (sheet_) {
        sheet_->disconnect(this);
        sheet_->done(QDialog::Rejected);
        sheet_->deleteLater();
        sheet_ = nullptr;
    }
    if (!purpose) return;
    auto* sheet = new WelcomeView(model_, *purpose, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet_ = sheet;
    sheet->open();
}

} // namespace quill
