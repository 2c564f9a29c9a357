#pragma once

#include "Cleanup/CleanupItem.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace quill {

class ElidedLabel;

// What became of one item after a run: a status symbol, the title and what happened, the
// size, and the retry as administrator where deleting with more rights can help.
class ResultRow : public QWidget {
    Q_OBJECT

  public:
    ResultRow(const CleanupResult& result, std::function<void()> retryAsAdministrator,
              QWidget* parent = nullptr);

    const CleanupResult& result() const { return result_; }
    static QString detailText(const CleanupResult& result);
    static bool offersRetry(const CleanupResult& result);

    // Off while the retry of this item runs.
    void setRetryEnabled(bool enabled);
    QPushButton* retryButton() const { return retry_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void restyle();

    CleanupResult result_;
    QLabel* symbol_ = nullptr;
    ElidedLabel* title_ = nullptr;
    ElidedLabel* path_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* size_ = nullptr;
    QPushButton* retry_ = nullptr;
};

} // namespace quill
