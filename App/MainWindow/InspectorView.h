#pragma once

#include "App/Model/AppModel.h"

#include <QWidget>

namespace quill {

// Placeholder until its view is built.
class InspectorView : public QWidget {
    Q_OBJECT

  public:
    explicit InspectorView(AppModel* model, QWidget* parent = nullptr);
};

} // namespace quill
