#pragma once

#include "Platform/VolumeList.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quill {

// A volume of the start screen: a mounted volume with its capacities.
struct StartVolume {
    std::string mountPoint; // exact bytes
    QString name;
    int64_t total = 0;
    int64_t available = 0;
    bool isDiskImage = false;
    bool isReadOnly = false;
};

// What a row shows, worked out without a window.
struct VolumeRowInfo {
    QString symbol; // "internaldrive.fill" for "/", else "externaldrive.fill"
    QString name;
    QString tag; // "Disk Image", "Read-Only" or empty
    QString tagToolTip;
    QString sizeText; // "U of T used", or U alone for disk images and read-only volumes
    double fraction = 0;
    enum class Tone { muted, green, orange, red } tone = Tone::green;
};
VolumeRowInfo volumeRowInfo(const StartVolume& volume);

// The volume of a lister entry with its capacities; none without a capacity.
std::optional<StartVolume> startVolume(const VolumeEntry& entry,
                                       const std::optional<VolumeCapacity>& capacity);

// The mounted volumes with their capacities, in mount-table order. Each capacity is read on a
// thread of its own and waited for at most `timeLimit` (all in parallel); a volume whose
// capacity does not come in time, or cannot be read, is left out. Blocks for up to timeLimit:
// call it off the main thread.
std::vector<StartVolume> loadStartVolumes(std::vector<VolumeEntry> entries,
                                          std::chrono::milliseconds timeLimit);

// One volume of the start screen: icon, name, tag, size and usage bar on a rounded card; the
// whole card takes the click.
class VolumeRow : public QAbstractButton {
    Q_OBJECT

  public:
    explicit VolumeRow(StartVolume volume, QWidget* parent = nullptr);
    const StartVolume& volume() const { return volume_; }
    const VolumeRowInfo& info() const { return info_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    StartVolume volume_;
    VolumeRowInfo info_;
};

} // namespace quill
