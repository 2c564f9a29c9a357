#include "App/Model/Settings.h"

#include "Platform/RegularFile.h"

#include <QCborMap>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStandardPaths>
#include <memory>

namespace quill {

namespace {

// CBOR keeps booleans, integers, floating point, texts, byte strings, lists and maps apart,
// which the text formats of QSettings do not.
bool readCbor(QIODevice& device, QSettings::SettingsMap& map) {
    QCborValue root = QCborValue::fromCbor(device.readAll());
    if (!root.isMap()) return device.size() == 0;
    const QVariantMap values = root.toMap().toVariantMap();
    for (auto it = values.begin(); it != values.end(); ++it)
        map.insert(it.key(), it.value());
    return true;
}

bool writeCbor(QIODevice& device, const QSettings::SettingsMap& map) {
    QVariantMap values;
    for (auto it = map.begin(); it != map.end(); ++it)
        values.insert(it.key(), it.value());
    return device.write(QCborValue::fromVariant(values).toCbor()) >= 0;
}

QSettings::Format cborFormat() {
    static const QSettings::Format format = QSettings::registerFormat("settings", readCbor, writeCbor);
    return format;
}

QString defaultSettingsFile() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) config = QDir::homePath() + "/.config";
    return config + "/Quillstead/Quillstead.settings";
}

struct Store {
    QString path = defaultSettingsFile();
    std::unique_ptr<QSettings> settings;
};

Store& store() {
    static Store instance;
    return instance;
}

} // namespace

QSettings& appSettings() {
    Store& s = store();
    if (!s.settings) {
        // QSettings opens the file itself, and would wait on a FIFO there for ever: anything
        // but a regular file counts as no settings, kept in memory and never written over it.
        if (isRegularFileOrMissing(QFile::encodeName(s.path).constData()))
            s.settings = std::make_unique<QSettings>(s.path, cborFormat());
        else
            s.settings = std::make_unique<QSettings>(QString(), cborFormat());
    }
    return *s.settings;
}

void useSettingsFile(const QString& path) {
    Store& s = store();
    if (s.settings) s.settings->sync();
    s.settings.reset();
    s.path = path;
}

QString settingsFilePath() {
    return store().path;
}

SettingsSignals& settingsSignals() {
    static SettingsSignals instance;
    return instance;
}

void storeSetting(const QString& key, const QVariant& value) {
    appSettings().setValue(key, value);
    emit settingsSignals().changed(key);
}

std::optional<bool> storedBool(const QString& key) {
    QVariant value = appSettings().value(key);
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

std::optional<uint64_t> storedUnsigned(const QString& key) {
    QVariant value = appSettings().value(key);
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
        if (value.toLongLong() < 0) return std::nullopt;
        return static_cast<uint64_t>(value.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
        return value.toULongLong();
    case QMetaType::Double: {
        double number = value.toDouble();
        if (!(number >= 0) || number >= 18446744073709551616.0) return std::nullopt;
        return static_cast<uint64_t>(number);
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> storedNumber(const QString& key) {
    QVariant value = appSettings().value(key);
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<QString> storedText(const QString& key) {
    QVariant value = appSettings().value(key);
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

uint64_t storedMinimumRecommendationSize() {
    return storedUnsigned("minimumRecommendationSize").value_or(10'000'000);
}

QString appearanceName(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::system:
        return "system";
    case AppAppearance::light:
        return "light";
    case AppAppearance::dark:
        return "dark";
    }
    return "system";
}

std::optional<AppAppearance> appearanceNamed(const QString& name) {
    for (AppAppearance a : allAppearances)
        if (appearanceName(a) == name) return a;
    return std::nullopt;
}

AppAppearance storedAppearance() {
    auto text = storedText("appearance");
    if (text == "light") return AppAppearance::light;
    if (text == "dark") return AppAppearance::dark;
    return AppAppearance::system;
}

} // namespace quill
