#pragma once

#include "App/Model/AppModel.h"

#include <QWidget>

namespace quill {

// Placeholder until its view is built.
class FileTypeLegend : public QWidget {
    Q_OBJECT

  public:
    explicit FileTypeLegend(AppModel* model, QWidget* parent = nullptr);
};

} // namespace quill
