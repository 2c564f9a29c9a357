#include "App/MainWindow/FileTypeLegend.h"

namespace quill {

FileTypeLegend::FileTypeLegend(AppModel*, QWidget* parent) : QWidget(parent) {}

} // namespace quill
