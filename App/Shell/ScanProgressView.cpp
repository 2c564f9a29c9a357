#include "App/Shell/ScanProgressView.h"

#include "App/Widgets/Appearance.h"
#include "App/Widgets/Gauges.h"
#include "App/Widgets/Support.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace quill {

std::optional<double> scanProgressFraction(uint64_t bytes, std::optional<uint64_t> expected) {
    if (!expected || *expected == 0) return std::nullopt;
    return std::min(static_cast<double>(bytes) / static_cast<double>(*expected), 0.99);
}

QString scanProgressSizeText(uint64_t bytes, std::optional<uint64_t> expected) {
    if (expected && *expected != 0)
        return ScanProgressView::tr("%1 of about %2").arg(formatByteCount(bytes), formatByteCount(*expected));
    return ScanProgressView::tr("%1 found").arg(formatByteCount(bytes));
}

QString scanElapsedText(qint64 seconds) {
    seconds = std::max<qint64>(seconds, 0);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString scanningTitle(const QString& displayName) {
    return ScanProgressView::tr("Scanning %1…").arg(displayName);
}

ScanProgressView::ScanProgressView(AppModel* model, std::string rootPath,
                                   std::shared_ptr<const ScanProgress> progress, ScanEstimate estimate,
                                   QWidget* parent)
    : QWidget(parent), model_(model), rootPath_(std::move(rootPath)), progress_(std::move(progress)),
      estimate_(std::move(estimate)) {
    // Secondary texts in the placeholder role: the text at half strength, in every look.
    constexpr QPalette::ColorRole secondary = QPalette::PlaceholderText;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->addStretch(1);
    auto* column = new QVBoxLayout();
    column->setSpacing(14);
    outer->addLayout(column);
    outer->addStretch(1);

    title_ = plainLabel(QString(), this);
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    title_->setAlignment(Qt::AlignCenter);
    // A long name is shortened in the middle rather than widening the window.
    const QString name = pathDisplayName(rootPath_); // reads the mount table
    title_->setText(scanningTitle(QFontMetrics(titleFont).elidedText(name, Qt::ElideMiddle, 600)));
    title_->setToolTip(name);
    column->addWidget(title_, 0, Qt::AlignHCenter);

    // The UI font's digits are all one width, so the counters do not jitter as they change.
    const QFont digits = font();

    auto* block = new QWidget(this);
    block->setFixedWidth(420);
    auto* blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(4);
    auto* barHolder = new QWidget(block);
    bars_ = new QStackedLayout(barHolder);
    // No colour of their own: the palette's accent, read as they paint, in every look.
    gauge_ = new BarGauge(0, QColor(), 6, barHolder);
    gauge_->setAccessibleName(tr("Scan progress"));
    indeterminate_ = new IndeterminateBar(QColor(), 6, barHolder);
    bars_->addWidget(gauge_);
    bars_->addWidget(indeterminate_);
    barHolder->setFixedHeight(6);
    blockLayout->addWidget(barHolder);
    sizeText_ = plainLabel(QString(), block);
    sizeText_->setFont(digits);
    sizeText_->setForegroundRole(secondary);
    blockLayout->addWidget(sizeText_);
    column->addWidget(block, 0, Qt::AlignHCenter);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    const QString labels[] = {tr("Items"), tr("Folders"), tr("Time")};
    QLabel** values[] = {&items_, &folders_, &time_};
    for (int row = 0; row < 3; ++row) {
        QLabel* label = plainLabel(labels[row], this);
        label->setForegroundRole(secondary);
        grid->addWidget(label, row, 0, Qt::AlignLeft);
        *values[row] = plainLabel(QString(), this);
        (*values[row])->setFont(digits);
        grid->addWidget(*values[row], row, 1, Qt::AlignLeft);
    }
    auto* gridHolder = new QWidget(this);
    gridHolder->setLayout(grid);
    grid->setContentsMargins(0, 0, 0, 0);
    column->addWidget(gridHolder, 0, Qt::AlignHCenter);

    currentFolder_ = plainLabel(QString(), this);
    QFont caption = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    caption.setPointSizeF(font().pointSizeF() * 0.85);
    currentFolder_->setFont(caption);
    currentFolder_->setForegroundRole(secondary);
    currentFolder_->setFixedWidth(420);
    currentFolder_->setAlignment(Qt::AlignCenter);
    column->addWidget(currentFolder_, 0, Qt::AlignHCenter);

    stop_ = new QPushButton(tr("Stop and Show Results"), this);
    stop_->setObjectName("stopScan");
    connect(stop_, &QPushButton::clicked, this, [this] { model_->stopScan(); });
    column->addWidget(stop_, 0, Qt::AlignHCenter);

    timer_ = new QTimer(this);
    timer_->setInterval(200);
    connect(timer_, &QTimer::timeout, this, &ScanProgressView::refresh);
    timer_->start();
    refresh();
}

void ScanProgressView::setEstimate(ScanEstimate estimate) {
    estimate_ = std::move(estimate);
    refresh();
}

void ScanProgressView::refresh() {
    const uint64_t bytes = progress_ ? progress_->byteCount() : 0;
    const auto fraction = scanProgressFraction(bytes, estimate_.expectedBytes);
    if (fraction) {
        gauge_->setFraction(*fraction);
        bars_->setCurrentWidget(gauge_);
    } else {
        bars_->setCurrentWidget(indeterminate_);
    }
    sizeText_->setText(scanProgressSizeText(bytes, estimate_.expectedBytes));
    const QLocale locale;
    items_->setText(locale.toString(static_cast<qlonglong>(progress_ ? progress_->itemCount() : 0)));
    folders_->setText(locale.toString(static_cast<qlonglong>(progress_ ? progress_->directoryCount() : 0)));
    const qint64 elapsed =
        estimate_.started.isValid() ? estimate_.started.secsTo(QDateTime::currentDateTime()) : 0;
    time_->setText(scanElapsedText(elapsed));
    const QString folder = progress_ ? QString::fromStdString(progress_->currentDirectory()) : QString();
    currentFolder_->setText(currentFolder_->fontMetrics().elidedText(folder, Qt::ElideMiddle, 420));
    currentFolder_->setToolTip(folder);
}

} // namespace quill
