#include "App/Sheets/CleanupView.h"

namespace quill {

CleanupView::CleanupView(AppModel*, QWidget* parent) : QDialog(parent) {}

} // namespace quill
