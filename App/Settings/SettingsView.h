#pragma once

#include "App/Model/AppModel.h"

#include <QWidget>

namespace quill {

// Placeholder until its view is built.
class SettingsView : public QWidget {
    Q_OBJECT

  public:
    explicit SettingsView(AppModel* model, QWidget* parent = nullptr);
};

} // namespace quill
