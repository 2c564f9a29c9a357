#include "App/MainWindow/MainView.h"

namespace quill {

MainView::MainView(AppModel*, QWidget* parent) : QWidget(parent) {}

} // namespace quill
