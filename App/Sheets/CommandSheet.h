#pragma once

#include "App/Model/AppModel.h"

#include <QDialog>

namespace quill {

// Placeholder until its view is built.
class CommandSheet : public QDialog {
    Q_OBJECT

  public:
    explicit CommandSheet(AppModel* model, PendingCommand command, QWidget* parent = nullptr);
};

} // namespace quill
