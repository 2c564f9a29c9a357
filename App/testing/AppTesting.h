#pragma once

#include <QColor>
#include <QString>
#include <chrono>
#include <functional>

class QScreen;

namespace quill::testing {

// The temporary folder that stands in for the home of this test binary: settings, the action
// log and the Trash live below it (XDG_CONFIG_HOME, XDG_STATE_HOME and XDG_DATA_HOME point there).
const QString& testHome();

// Empties the settings store (a fresh temporary settings file for the next test).
void resetSettings();

// Runs the event loop until `done` holds or the time is up; the result of `done`.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// The test screens (offscreen): "desktop", 1920 x 1200 and primary, and "laptop", 1366 x 768 to
// its right; null when the platform has no such screen.
QScreen* testScreen(const char* name);

// The contrast ratio (1 to 21) of text in `text`, alpha included, drawn over an opaque background.
double contrastRatio(const QColor& text, const QColor& background);

} // namespace quill::testing
