#include "App/MainWindow/InspectorView.h"

namespace quill {

InspectorView::InspectorView(AppModel*, QWidget* parent) : QWidget(parent) {}

} // namespace quill
