#include "App/Sheets/CommandSheet.h"

namespace quill {

CommandSheet::CommandSheet(AppModel*, PendingCommand, QWidget* parent) : QDialog(parent) {}

} // namespace quill
