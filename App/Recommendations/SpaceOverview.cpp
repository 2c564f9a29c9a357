#include "App/Recommendations/SpaceOverview.h"

#include "App/Recommendations/CommandRow.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Gauges.h"
#include "App/Widgets/Support.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

namespace {

QColor partColor(SpacePart part, const QPalette& palette) {
    switch (part) {
    case SpacePart::scanned:
        return palette.color(QPalette::Active,
                             QPalette::Highlight); // the accent, also in a window in the background
    case SpacePart::otherVolumes:
        return namedColor(NamedColor::purple, palette);
    case SpacePart::unexplained:
        return namedColor(NamedColor::orange, palette);
    case SpacePart::free: {
        QColor gray = namedColor(NamedColor::gray, palette);
        gray.setAlphaF(0.4);
        return gray;
    }
    }
    return {};
}

class SpaceBar : public QWidget {
  public:
    SpaceBar(const SpaceReport& space, QWidget* parent) : QWidget(parent), space_(space) {
        setFixedHeight(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 4, 4);
        painter.setClipPath(clip);
        painter.setPen(Qt::NoPen);
        for (const SpaceSegment& segment : spaceBarSegments(space_, width())) {
            painter.setBrush(partColor(segment.part, palette()));
            painter.drawRect(QRectF(segment.x, 0, segment.width, height()));
        }
    }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) update();
        QWidget::changeEvent(event);
    }

  private:
    const SpaceReport& space_;
};

class Swatch : public QWidget {
  public:
    Swatch(SpacePart part, QWidget* parent) : QWidget(parent), part_(part) { setFixedSize(8, 8); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(partColor(part_, palette()));
        painter.drawEllipse(QRectF(rect()));
    }

  private:
    SpacePart part_;
};

} // namespace

SpaceValues spaceValues(const SpaceReport& space) {
    SpaceValues values;
    values.scanned = space.scanned;
    values.others = space.otherVolumesSize();
    const uint64_t seen = values.scanned + values.others;
    values.unexplained = space.used >= seen ? space.used - seen : 0;
    values.free = space.used < space.capacity ? space.capacity - space.used : 0;
    const uint64_t sum = values.scanned + values.others + values.unexplained + values.free;
    values.total = sum == 0 ? 1 : sum;
    return values;
}

std::vector<SpaceSegment> spaceBarSegments(const SpaceReport& space, double width) {
    const SpaceValues values = spaceValues(space);
    const std::pair<SpacePart, uint64_t> parts[] = {{SpacePart::scanned, values.scanned},
                                                    {SpacePart::otherVolumes, values.others},
                                                    {SpacePart::unexplained, values.unexplained},
                                                    {SpacePart::free, values.free}};
    std::vector<SpaceSegment> segments;
    double x = 0;
    for (const auto& [part, value] : parts) {
        if (value == 0) continue;
        const double share = static_cast<double>(value) * width / static_cast<double>(values.total);
        SpaceSegment segment{part, x, std::max(share, 2.0)};
        segments.push_back(segment);
        x += segment.width + 1;
    }
    return segments;
}

QString unexplainedText(const SpaceReport& space, bool scannedWithFullDiskAccess) {
    QStringList clauses{SpaceOverview::tr("Space the scan couldn't see")};
    if (space.unreadableFolders >= 1) {
        const QString count = QLocale().toString(static_cast<qlonglong>(space.unreadableFolders));
        clauses << (scannedWithFullDiskAccess
                        ? SpaceOverview::tr("%1 folders are protected by the system and can't be read even as root")
                              .arg(count)
                        : SpaceOverview::tr(
                              "%1 folders couldn't be read because your user has no permission to read them")
                              .arg(count));
    }
    if (!space.localSnapshots.empty())
        clauses
            << SpaceOverview::tr(
                   "%1 local Time Machine snapshots hold on to deleted data until the system removes them")
                   .arg(static_cast<qlonglong>(space.localSnapshots.size()));
    clauses << SpaceOverview::tr("the search index, file versions and file system metadata also count here");
    return clauses.join(QStringLiteral("; ")) + QLatin1Char('.');
}

SpaceOverview::SpaceOverview(AppModel* model, SpaceReport space, QWidget* parent)
    : QWidget(parent), model_(model), space_(std::move(space)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 0);
    auto* frame = new CardFrame(this);
    outer->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);

    auto* title =
        plainLabel(tr("Where the space on %1 went").arg(QString::fromStdString(space_.volumeName)), frame);
    QFont headline = title->font();
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    title->setWordWrap(true);
    column->addWidget(title);

    bar_ = new SpaceBar(space_, frame);
    column->addWidget(bar_);

    legend_ = new QWidget(frame);
    auto* rows = new QVBoxLayout(legend_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    auto addRow = [&](SpacePart part, const QString& name, uint64_t bytes,
                      const QString& explanation) -> QLabel* {
        auto* row = new QWidget(legend_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* swatch = new Swatch(part, row);
        auto* swatchColumn = new QVBoxLayout();
        swatchColumn->setContentsMargins(0, (row->fontMetrics().height() - 8) / 2, 0, 0);
        swatchColumn->addWidget(swatch);
        swatchColumn->addStretch(1);
        line->addLayout(swatchColumn);
        auto* lines = new QVBoxLayout();
        lines->setSpacing(2);
        auto* top = new QHBoxLayout();
        auto* nameLabel = plainLabel(name, row);
        nameLabel->setObjectName(QStringLiteral("legendTitle"));
        top->addWidget(nameLabel, 1);
        auto* size = plainLabel(formatByteCount(bytes), row);
        size->setObjectName(QStringLiteral("legendSize"));
        top->addWidget(size);
        lines->addLayout(top);
        QLabel* note = nullptr;
        if (!explanation.isNull()) {
            note = plainLabel(explanation, row);
            note->setWordWrap(true);
            note->setFont(captionFont(font()));
            note->setForegroundRole(QPalette::PlaceholderText); // secondary, in every look
            lines->addWidget(note);
        }
        line->addLayout(lines, 1);
        rows->addWidget(row);
        return note;
    };
    const SpaceValues values = spaceValues(space_);
    addRow(SpacePart::scanned, tr("Scanned"), values.scanned,
           tr("Everything Quillstead could see; shown in the list and treemap."));
    for (const SpaceReport::Part& part : space_.otherVolumes)
        addRow(SpacePart::otherVolumes, QString::fromStdString(part.name), part.size,
               QString::fromStdString(part.explanation));
    unexplained_ = addRow(SpacePart::unexplained, tr("Not explained"), values.unexplained,
                          unexplainedText(space_, model_->scannedWithFullDiskAccess()));
    addRow(SpacePart::free, tr("Free"), values.free,
           space_.purgeable > 0
               ? tr("Includes %1 of purgeable data the system removes by itself when space is needed.")
                     .arg(formatByteCount(space_.purgeable))
               : QString());
    column->addWidget(legend_);

    access_ = new QPushButton(frame);
    QFont small = access_->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    access_->setFont(small);
    access_->setText(tr("Scan Again"));
    connect(access_, &QPushButton::clicked, this, [this] {
        if (const auto& path = model_->lastScanPath()) model_->startScan(*path);
    });
    column->addWidget(access_, 0, Qt::AlignLeft);

    if (!space_.localSnapshots.empty()) {
        Rule::Command list;
        list.command = "tmutil listlocalsnapshots /";
        list.explanation = SpaceOverview::tr("Lists the local Time Machine snapshots.").toStdString();
        snapshots_ = new CommandRow(model_, list, frame);
        column->addWidget(snapshots_);
    }

    connect(model_, &AppModel::hasFullDiskAccessChanged, this, &SpaceOverview::updateAccess);
    connect(model_, &AppModel::scannedWithFullDiskAccessChanged, this, &SpaceOverview::updateAccess);
    updateAccess();
}

void SpaceOverview::updateAccess() {
    // Nothing on this system grants more access than the user has, so the button that would
    // open the access settings is left out; "Scan Again" remains for access granted since.
    access_->setVisible(space_.unreadableFolders >= 1 && !model_->scannedWithFullDiskAccess() &&
                        model_->hasFullDiskAccess());
    unexplained_->setText(unexplainedText(space_, model_->scannedWithFullDiskAccess()));
}

QString SpaceOverview::unexplainedLabelText() const {
    return unexplained_->text();
}

std::vector<std::pair<QString, QString>> SpaceOverview::legend() const {
    std::vector<std::pair<QString, QString>> rows;
    for (QWidget* row : legend_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        auto* title = row->findChild<QLabel*>(QStringLiteral("legendTitle"));
        auto* size = row->findChild<QLabel*>(QStringLiteral("legendSize"));
        if (title && size) rows.emplace_back(title->text(), size->text());
    }
    return rows;
}

} // namespace quill
