#include "Knowledge/KnowledgeEnvironment.h"

#include "Platform/Home.h"

#include <cstdlib>

namespace quill {

KnowledgeEnvironment::KnowledgeEnvironment(std::string homeFolder, std::optional<std::string> sdk, Date date,
                                           std::shared_ptr<CommandRunner> commandRunner)
    : home(std::move(homeFolder)), now(date), runner(std::move(commandRunner)) {
    if (std::string resolved = resolvedPath(home); !resolved.empty()) home = std::move(resolved);
    if (sdk) {
        androidSDK = std::move(*sdk);
    } else if (const char* value = std::getenv("ANDROID_HOME")) {
        androidSDK = value;
    } else if (const char* value = std::getenv("ANDROID_SDK_ROOT")) {
        androidSDK = value;
    } else {
        androidSDK = home + "/Android/Sdk";
    }
}

} // namespace quill
