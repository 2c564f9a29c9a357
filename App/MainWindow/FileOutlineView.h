#pragma once

#include "App/Model/AppModel.h"

#include <QWidget>

namespace quill {

// Placeholder until its view is built.
class FileOutlineView : public QWidget {
    Q_OBJECT

  public:
    explicit FileOutlineView(AppModel* model, QWidget* parent = nullptr);
};

} // namespace quill
