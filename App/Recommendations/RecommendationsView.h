#pragma once

#include "App/Model/AppModel.h"

#include <QWidget>

namespace quill {

// Placeholder until its view is built.
class RecommendationsView : public QWidget {
    Q_OBJECT

  public:
    explicit RecommendationsView(AppModel* model, QWidget* parent = nullptr);
};

} // namespace quill
