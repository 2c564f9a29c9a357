#include "App/Settings/SettingsView.h"

namespace quill {

SettingsView::SettingsView(AppModel*, QWidget* parent) : QWidget(parent) {}

} // namespace quill
