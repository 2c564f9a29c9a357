#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace quill {

// The program's stored settings. The store keeps each value's type across a restart (a
// boolean reads back as a boolean, a number as a number, bytes as bytes), so a value of the
// wrong kind keeps meaning "wrong kind" and falls back to its default.
// The file is $XDG_CONFIG_HOME/Quillstead/Quillstead.settings (~/.config when unset).
QSettings& appSettings();

// Points the store at another file (tests, and the tool that writes a pending scan).
// Any store opened before is synced and dropped.
void useSettingsFile(const QString& path);
QString settingsFilePath();

// The typed readers: none when the key is missing or holds another kind.
std::optional<bool> storedBool(const QString& key);
std::optional<uint64_t> storedUnsigned(const QString& key); // a non-negative integer
std::optional<double> storedNumber(const QString& key);     // any number
std::optional<QString> storedText(const QString& key);

// Tells the views that show a stored setting when it is written elsewhere (the View menu and the
// settings window write "classicTreemap" and "showFileTypes", which the main window shows).
class SettingsSignals : public QObject {
    Q_OBJECT
  signals:
    void changed(const QString& key);
};
SettingsSignals& settingsSignals();
// Stores the value under the key and then emits settingsSignals().changed(key).
void storeSetting(const QString& key, const QVariant& value);

// The stored smallest size of a recommendation: the number under "minimumRecommendationSize",
// else 10000000.
uint64_t storedMinimumRecommendationSize();

enum class AppAppearance { system, light, dark };
inline constexpr AppAppearance allAppearances[] = {AppAppearance::system, AppAppearance::light,
                                                   AppAppearance::dark};
QString appearanceName(AppAppearance appearance); // "system", "light", "dark"
std::optional<AppAppearance> appearanceNamed(const QString& name);
// "appearance" as stored: "light" and "dark" exactly, anything else is system.
AppAppearance storedAppearance();

} // namespace quill
