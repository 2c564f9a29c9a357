#pragma once

#include "App/Model/AppModel.h"

#include <QWidget>

namespace quill {

// Placeholder until its view is built.
class MainView : public QWidget {
    Q_OBJECT

  public:
    explicit MainView(AppModel* model, QWidget* parent = nullptr);
};

} // namespace quill
