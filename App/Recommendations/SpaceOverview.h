#pragma once

#include "App/Model/AppModel.h"
#include "App/Recommendations/CardFrame.h"
#include "Knowledge/SpaceReport.h"

#include <vector>

class QLabel;
class QPushButton;

namespace quill {

class CommandRow;

// The four parts of the volume's used and free space.
struct SpaceValues {
    uint64_t scanned = 0;
    uint64_t others = 0;
    uint64_t unexplained = 0;
    uint64_t free = 0;
    uint64_t total = 1; // never 0, so shares can be taken
};
SpaceValues spaceValues(const SpaceReport& space);

enum class SpacePart { scanned, otherVolumes, unexplained, free };
struct SpaceSegment {
    SpacePart part;
    double x = 0;
    double width = 0;
};
// The strip's segments left to right, 1 apart: zero parts are left out, the rest take their
// share of `width` but at least 2 (the strip clips what runs past its end).
std::vector<SpaceSegment> spaceBarSegments(const SpaceReport& space, double width);

// The explanation of the "Not explained" row.
QString unexplainedText(const SpaceReport& space, bool scannedWithFullDiskAccess);

// Where the space of the scanned volume went: a stacked bar, one legend row per part, help for
// unreadable folders and the command that lists local snapshots.
class SpaceOverview : public QWidget {
    Q_OBJECT

  public:
    SpaceOverview(AppModel* model, SpaceReport space, QWidget* parent = nullptr);

    const SpaceReport& space() const { return space_; }
    QWidget* bar() const { return bar_; }
    QString unexplainedLabelText() const;
    QPushButton* accessButton() const { return access_; } // shown only when it can help
    CommandRow* snapshotsCommand() const { return snapshots_; }
    // Titles and byte texts of the legend rows, top to bottom.
    std::vector<std::pair<QString, QString>> legend() const;

  private:
    void updateAccess();

    AppModel* model_;
    SpaceReport space_;
    QWidget* bar_ = nullptr;
    QWidget* legend_ = nullptr;
    QLabel* unexplained_ = nullptr;
    QPushButton* access_ = nullptr;
    CommandRow* snapshots_ = nullptr;
};

} // namespace quill
