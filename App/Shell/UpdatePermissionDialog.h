#pragma once

#include "App/Updates/Updates.h"

#include <QDialog>

namespace quill {

// The first-start question whether to check automatically; answering hands it to the updater.
class UpdatePermissionDialog : public QDialog {
    Q_OBJECT

  public:
    // Closing it without an answer leaves the question for the next start.
    explicit UpdatePermissionDialog(Updates* updates, QWidget* parent = nullptr);
};

} // namespace quill
