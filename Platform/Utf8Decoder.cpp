#include "Platform/Utf8Decoder.h"

#include "Platform/Utf8.h"

namespace quill {

std::string Utf8Decoder::decode(std::string_view chunk) {
    std::string bytes;
    if (pending_.empty()) {
        bytes.assign(chunk);
    } else {
        bytes = std::move(pending_);
        bytes.append(chunk);
    }
    size_t tail = incompleteUtf8Tail(bytes);
    pending_.assign(bytes, bytes.size() - tail, tail);
    bytes.resize(bytes.size() - tail);
    return repairUtf8(bytes);
}

std::string Utf8Decoder::finish() {
    std::string rest = repairUtf8(pending_);
    pending_.clear();
    return rest;
}

} // namespace quill
