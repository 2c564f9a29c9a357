#include "App/Shell/VolumeRow.h"

#include "App/Widgets/Appearance.h"
#include "App/Widgets/ElidedLabel.h"
#include "App/Widgets/Gauges.h"
#include "App/Widgets/Icons.h"
#include "App/Widgets/Support.h"
#include "Platform/AbandonedThreads.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace quill {

VolumeRowInfo volumeRowInfo(const StartVolume& volume) {
    VolumeRowInfo info;
    info.symbol = volume.mountPoint == "/" ? QStringLiteral("internaldrive.fill")
                                           : QStringLiteral("externaldrive.fill");
    info.name = volume.name;
    if (volume.isDiskImage) {
        info.tag = VolumeRow::tr("Disk Image");
        info.tagToolTip =
            VolumeRow::tr("A mounted disk image, such as a downloaded ISO. It is removed when you eject it.");
    } else if (volume.isReadOnly) {
        info.tag = VolumeRow::tr("Read-Only");
    }
    const int64_t used = std::max<int64_t>(volume.total - volume.available, 0);
    const QString usedText = formatByteCount(static_cast<uint64_t>(used));
    if (volume.isDiskImage || volume.isReadOnly)
        info.sizeText = usedText;
    else
        info.sizeText =
            VolumeRow::tr("%1 of %2 used")
                .arg(usedText, formatByteCount(static_cast<uint64_t>(std::max<int64_t>(volume.total, 0))));
    info.fraction = static_cast<double>(used) / static_cast<double>(std::max<int64_t>(volume.total, 1));
    if (volume.isDiskImage || volume.isReadOnly)
        info.tone = VolumeRowInfo::Tone::muted;
    else if (info.fraction > 0.9)
        info.tone = VolumeRowInfo::Tone::red;
    else if (info.fraction > 0.75)
        info.tone = VolumeRowInfo::Tone::orange;
    else
        info.tone = VolumeRowInfo::Tone::green;
    return info;
}

std::optional<StartVolume> startVolume(const VolumeEntry& entry,
                                       const std::optional<VolumeCapacity>& capacity) {
    if (!capacity) return std::nullopt;
    constexpr uint64_t largest = static_cast<uint64_t>(INT64_MAX);
    StartVolume volume;
    volume.mountPoint = entry.mountPoint;
    volume.name = QString::fromStdString(entry.name);
    volume.total = static_cast<int64_t>(std::min(capacity->total, largest));
    // The row shows total minus this as used: on Linux that must be the used blocks, not the
    // blocks a user may still fill, or root's reserve (5 % of ext4) would read as used.
    const uint64_t unused = capacity->total - std::min(capacity->used, capacity->total);
    volume.available = static_cast<int64_t>(std::min(unused, largest));
    volume.isDiskImage = entry.isDiskImage;
    volume.isReadOnly = entry.isReadOnly;
    return volume;
}

std::vector<StartVolume> loadStartVolumes(std::vector<VolumeEntry> entries,
                                          std::chrono::milliseconds timeLimit) {
    // Shared with the reader threads, which may outlive this call on a dead network mount.
    struct Results {
        std::mutex lock;
        std::condition_variable done;
        std::vector<std::optional<VolumeCapacity>> capacities; // none until read
        size_t remaining = 0;
    };
    auto results = std::make_shared<Results>();
    results->capacities.resize(entries.size());
    results->remaining = entries.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        startAbandonedThread("statvfs of a volume, which a dead network mount never answers",
                             [results, i, entry = entries[i]] {
                                 std::optional<VolumeCapacity> capacity = readVolumeCapacity(entry);
                                 std::lock_guard guard(results->lock);
                                 results->capacities[i] = capacity;
                                 if (--results->remaining == 0) results->done.notify_all();
                             });
    }
    std::vector<std::optional<VolumeCapacity>> capacities;
    {
        std::unique_lock guard(results->lock);
        results->done.wait_for(guard, timeLimit, [&] { return results->remaining == 0; });
        // A copy: a late reader may still write its slot.
        capacities = results->capacities;
    }
    std::vector<StartVolume> volumes;
    for (size_t i = 0; i < entries.size(); ++i)
        if (auto volume = startVolume(entries[i], capacities[i])) volumes.push_back(std::move(*volume));
    return volumes;
}

namespace {

QColor toneColor(VolumeRowInfo::Tone tone, const QPalette& palette) {
    switch (tone) {
    case VolumeRowInfo::Tone::muted: {
        QColor color = foregroundColor(Foreground::secondary, palette);
        color.setAlphaF(color.alphaF() * 0.5);
        return color;
    }
    case VolumeRowInfo::Tone::red:
        return namedColor(NamedColor::red, palette);
    case VolumeRowInfo::Tone::orange:
        return namedColor(NamedColor::orange, palette);
    case VolumeRowInfo::Tone::green:
        return namedColor(NamedColor::green, palette);
    }
    return namedColor(NamedColor::green, palette);
}

} // namespace

VolumeRow::VolumeRow(StartVolume volume, QWidget* parent)
    : QAbstractButton(parent), volume_(std::move(volume)), info_(volumeRowInfo(volume_)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // A button draws its labels in ButtonText; these are text on a card.
    setForegroundRole(QPalette::WindowText);
    setAccessibleName(info_.name);
    setFocusPolicy(Qt::StrongFocus);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    auto* icon = new QLabel(this);
    icon->setFixedWidth(36);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon);

    auto* column = new QVBoxLayout();
    column->setSpacing(4);
    auto* line = new QHBoxLayout();
    line->setSpacing(8);
    // Elided at its width instead of clipping or growing the row.
    auto* name = new ElidedLabel(info_.name, this);
    name->setObjectName("volumeName");
    QFont headline = font();
    headline.setBold(true);
    name->setFont(headline);
    name->setMinimumWidth(QFontMetrics(headline).horizontalAdvance(QStringLiteral("W…")));
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    line->addWidget(name, 1);
    TagLabel* tag = nullptr;
    if (!info_.tag.isEmpty()) {
        tag = new TagLabel(info_.tag, QColor(), this);
        tag->setObjectName("volumeTag");
        tag->setToolTip(info_.tagToolTip);
        line->addWidget(tag);
    }
    line->addStretch(0);
    QLabel* size = plainLabel(info_.sizeText, this);
    size->setObjectName("volumeSize");
    size->setForegroundRole(QPalette::PlaceholderText);
    line->addWidget(size);
    column->addLayout(line);
    auto* gauge = new BarGauge(info_.fraction, QColor(), 8, this);
    gauge->setAccessibleName(tr("Used space"));
    column->addWidget(gauge);
    row->addLayout(column, 1);

    auto* chevron = new QLabel(this);
    row->addWidget(chevron);
    // Icons and bars hold their colours: made again from each new palette.
    followPalette(this, [this, icon, tag, gauge, chevron] {
        const QColor secondary = foregroundColor(Foreground::secondary, palette());
        icon->setPixmap(symbolIcon(info_.symbol, secondary).pixmap(28, 28));
        if (tag) tag->setColor(secondary);
        gauge->setColor(toneColor(info_.tone, palette()));
        chevron->setPixmap(
            symbolIcon(QStringLiteral("chevron.right"), foregroundColor(Foreground::tertiary, palette()))
                .pixmap(14, 14));
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void VolumeRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = foregroundColor(Foreground::quaternary, palette());
    fill.setAlphaF(fill.alphaF() * (underMouse() || isDown() ? 1.0 : 0.5));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(path, fill);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawPath(path);
    }
}

} // namespace quill
