#include "App/Recommendations/HiddenRecommendationsView.h"

namespace quill {

HiddenRecommendationsView::HiddenRecommendationsView(AppModel*, QWidget* parent) : QWidget(parent) {}

} // namespace quill
