#pragma once

#include "App/Model/AppModel.h"

#include <QDialog>

namespace quill {

// Placeholder until its view is built.
class CleanupView : public QDialog {
    Q_OBJECT

  public:
    explicit CleanupView(AppModel* model, QWidget* parent = nullptr);
};

} // namespace quill
