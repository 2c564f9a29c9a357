#include "Platform/Utf8Decoder.h"

#include "Platform/Utf8.h"

#include <cstdint>

namespace quill {

namespace {

// How many bytes at the end of `s` are the valid start of a sequence that needs more
// bytes; 0 when the text ends on a complete character or on invalid bytes.
size_t incompleteTail(std::string_view s) {
    size_t limit = s.size() < 3 ? s.size() : 3;
    for (size_t back = 1; back <= limit; ++back) {
        size_t start = s.size() - back;
        auto b0 = static_cast<uint8_t>(s[start]);
        if (b0 >= 0x80 && b0 < 0xC0) continue; // a continuation byte: look further back
        size_t need;
        uint8_t lo = 0x80, hi = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 3;
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 4;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        } else {
            return 0;
        }
        if (back >= need) return 0; // complete (or over-long run): not ours to hold
        for (size_t k = 1; k < back; ++k) {
            auto b = static_cast<uint8_t>(s[start + k]);
            uint8_t low = k == 1 ? lo : 0x80, high = k == 1 ? hi : 0xBF;
            if (b < low || b > high) return 0;
        }
        return back;
    }
    return 0;
}

} // namespace

std::string Utf8Decoder::decode(std::string_view chunk) {
    std::string bytes;
    if (pending_.empty()) {
        bytes.assign(chunk);
    } else {
        bytes = std::move(pending_);
        bytes.append(chunk);
    }
    size_t tail = incompleteTail(bytes);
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
