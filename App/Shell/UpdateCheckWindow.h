#pragma once

#include <QDialog>

namespace quill {

class IndeterminateBar;
class Updates;

// Shown while a check the user asked for is under way: a sliding bar and Cancel, so that a slow
// server is never taken for no answer. Cancel, Escape and the close box stop the check.
class UpdateCheckWindow : public QDialog {
    Q_OBJECT

  public:
    UpdateCheckWindow(Updates* updates, QWidget* parent = nullptr);
    IndeterminateBar* bar() const { return bar_; }

    // The check has ended: the window goes without stopping anything.
    void finish();

    void reject() override;

  private:
    Updates* updates_;
    IndeterminateBar* bar_;
    bool finished_ = false;
};

} // namespace quill
