#pragma once

#include "Knowledge/CommandRunner.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace quill {

using Date = std::chrono::system_clock::time_point;

// The facts about the machine that one analysis works with, and the runner for every tool.
struct KnowledgeEnvironment {
    std::string home;       // resolved absolute path of the user's home folder
    std::string androidSDK; // folder of the Android SDK
    Date now;               // the moment ages are counted from
    std::shared_ptr<CommandRunner> runner;

    // `home` is resolved with realpath (kept as given when it cannot be), so rule paths under
    // "~" meet the scanned tree's resolved paths where the home lies behind a link.
    // The SDK folder is the given one, else $ANDROID_HOME, else $ANDROID_SDK_ROOT (a variable
    // set to the empty text counts as set), else home + "/Android/Sdk".
    KnowledgeEnvironment(std::string home, std::optional<std::string> androidSDK, Date now,
                         std::shared_ptr<CommandRunner> runner);
};

} // namespace quill
