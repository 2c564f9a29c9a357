#include "App/Recommendations/RecommendationsView.h"

namespace quill {

RecommendationsView::RecommendationsView(AppModel*, QWidget* parent) : QWidget(parent) {}

} // namespace quill
