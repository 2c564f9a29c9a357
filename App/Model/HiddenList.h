#pragma once

#include "Knowledge/KnowledgeReport.h"

#include <QString>
#include <map>
#include <string>

namespace quill {

// What the user hid from the recommendations. The keys decide what is hidden; the titles
// only name an entry while its recommendation is not in the report.
struct HiddenList {
    std::map<QString, QString> recommendations; // recommendation id -> title
    std::map<std::string, QString> folders;     // exact path bytes -> title of the recommendation

    bool operator==(const HiddenList&) const = default;

    // "hiddenRecommendations" is a map of texts; "hiddenFolders" is a list of
    // {"path": bytes, "title": text} pairs, because a path is bytes and a map key is text.
    // Each key that is missing or not of that shape, in any entry, loads as an empty map.
    static HiddenList load();
    // Writes both keys, empty ones too.
    static void save(const HiddenList& list);

    HiddenSuggestions suggestions() const;
};

} // namespace quill
