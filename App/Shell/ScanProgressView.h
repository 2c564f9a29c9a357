#pragma once

#include "App/Model/AppModel.h"

#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;
class QStackedLayout;

namespace quill {

class BarGauge;
class IndeterminateBar;

// The texts of the progress view, as functions a test can call without a window.
// The bar's fraction: none without an expected size (or 0), else bytes / expected, at most 0.99.
std::optional<double> scanProgressFraction(uint64_t bytes, std::optional<uint64_t> expected);
// "%1 of about %2" with an expected size, else "%1 found".
QString scanProgressSizeText(uint64_t bytes, std::optional<uint64_t> expected);
// Minutes and seconds: unpadded minutes, two-digit seconds ("0:07", "12:30", "75:00").
QString scanElapsedText(qint64 seconds);
QString scanningTitle(const QString& displayName);

// The live counters of a running scan, redrawn five times a second, and "Stop and Show Results".
class ScanProgressView : public QWidget {
    Q_OBJECT

  public:
    ScanProgressView(AppModel* model, std::string rootPath, std::shared_ptr<const ScanProgress> progress,
                     ScanEstimate estimate, QWidget* parent = nullptr);

    const std::string& rootPath() const { return rootPath_; }
    // The volume's expected size may arrive after the scan started.
    void setEstimate(ScanEstimate estimate);

    // Reads the counters again (the timer calls it; tests and screenshots call it directly).
    void refresh();

  private:
    AppModel* model_;
    std::string rootPath_;
    std::shared_ptr<const ScanProgress> progress_;
    ScanEstimate estimate_;
    QLabel* title_;
    QStackedLayout* bars_;
    BarGauge* gauge_;
    IndeterminateBar* indeterminate_;
    QLabel* sizeText_;
    QLabel* items_;
    QLabel* folders_;
    QLabel* time_;
    QLabel* currentFolder_;
    QPushButton* stop_;
    QTimer* timer_;
};

} // namespace quill
