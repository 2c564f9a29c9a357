#include "App/MainWindow/FileOutlineView.h"

namespace quill {

FileOutlineView::FileOutlineView(AppModel*, QWidget* parent) : QWidget(parent) {}

} // namespace quill
