#pragma once

#include "App/Model/AppModel.h"

#include <QWidget>

namespace quill {

// Placeholder until its view is built.
class HiddenRecommendationsView : public QWidget {
    Q_OBJECT

  public:
    explicit HiddenRecommendationsView(AppModel* model, QWidget* parent = nullptr);
};

} // namespace quill
