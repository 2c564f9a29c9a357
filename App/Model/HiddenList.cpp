#include "App/Model/HiddenList.h"

#include "App/Model/Settings.h"

#include <QVariantList>
#include <QVariantMap>

namespace quill {

namespace {

std::map<QString, QString> loadRecommendations() {
    QVariant stored = appSettings().value("hiddenRecommendations");
    if (stored.typeId() != QMetaType::QVariantMap) return {};
    std::map<QString, QString> map;
    const QVariantMap entries = stored.toMap();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it.value().typeId() != QMetaType::QString) return {};
        map.emplace(it.key(), it.value().toString());
    }
    return map;
}

std::map<std::string, QString> loadFolders() {
    QVariant stored = appSettings().value("hiddenFolders");
    if (stored.typeId() != QMetaType::QVariantList) return {};
    std::map<std::string, QString> map;
    for (const QVariant& entry : stored.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap) return {};
        QVariantMap pair = entry.toMap();
        QVariant path = pair.value("path");
        QVariant title = pair.value("title");
        if (path.typeId() != QMetaType::QByteArray || title.typeId() != QMetaType::QString) return {};
        QByteArray bytes = path.toByteArray();
        map.insert_or_assign(std::string(bytes.constData(), static_cast<size_t>(bytes.size())),
                             title.toString());
    }
    return map;
}

} // namespace

HiddenList HiddenList::load() {
    return {loadRecommendations(), loadFolders()};
}

void HiddenList::save(const HiddenList& list) {
    QVariantMap recommendations;
    for (const auto& [id, title] : list.recommendations)
        recommendations.insert(id, title);
    QVariantList folders;
    for (const auto& [path, title] : list.folders)
        folders.append(QVariantMap{{"path", QByteArray(path.data(), static_cast<qsizetype>(path.size()))},
                                   {"title", title}});
    QSettings& settings = appSettings();
    settings.setValue("hiddenRecommendations", recommendations);
    settings.setValue("hiddenFolders", folders);
}

HiddenSuggestions HiddenList::suggestions() const {
    HiddenSuggestions hidden;
    for (const auto& entry : recommendations)
        hidden.recommendations.insert(entry.first.toStdString());
    for (const auto& entry : folders)
        hidden.paths.insert(entry.first);
    return hidden;
}

} // namespace quill
