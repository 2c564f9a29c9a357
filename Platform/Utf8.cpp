#include "Platform/Utf8.h"

#include <cstdint>

namespace quill {

namespace {

// What a lead byte asks of the sequence it starts: its length and the range its second byte
// must fall in (narrower than 80..BF where overlongs, surrogates or code points above
// U+10FFFF would follow). Length 0: not a lead byte.
struct Lead {
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;
};

Lead leadOf(uint8_t b0) {
    if (b0 < 0x80) return {1};
    if (b0 >= 0xC2 && b0 <= 0xDF) return {2};
    if (b0 >= 0xE0 && b0 <= 0xEF)
        return {3, uint8_t(b0 == 0xE0 ? 0xA0 : 0x80), uint8_t(b0 == 0xED ? 0x9F : 0xBF)};
    if (b0 >= 0xF0 && b0 <= 0xF4)
        return {4, uint8_t(b0 == 0xF0 ? 0x90 : 0x80), uint8_t(b0 == 0xF4 ? 0x8F : 0xBF)};
    return {};
}

bool continues(const Lead& lead, size_t position, uint8_t byte) {
    return position == 1 ? byte >= lead.low && byte <= lead.high : byte >= 0x80 && byte <= 0xBF;
}

// Length of the well-formed sequence starting at i, or 0 when the bytes there are
// invalid; `consumed` is the maximal invalid subpart to replace in that case.
size_t sequenceLength(std::string_view s, size_t i, size_t& consumed) {
    Lead lead = leadOf(static_cast<uint8_t>(s[i]));
    consumed = 1;
    if (lead.length == 0) return 0;
    for (size_t k = 1; k < lead.length; ++k) {
        if (i + k >= s.size() || !continues(lead, k, static_cast<uint8_t>(s[i + k]))) return 0;
        consumed = k + 1;
    }
    return lead.length;
}

} // namespace

size_t incompleteUtf8Tail(std::string_view s) {
    size_t limit = s.size() < 3 ? s.size() : 3;
    for (size_t back = 1; back <= limit; ++back) {
        size_t start = s.size() - back;
        auto b0 = static_cast<uint8_t>(s[start]);
        if (b0 >= 0x80 && b0 < 0xC0) continue; // a continuation byte: look further back
        Lead lead = leadOf(b0);
        if (lead.length == 0 || back >= lead.length) return 0; // invalid, or complete
        for (size_t k = 1; k < back; ++k)
            if (!continues(lead, k, static_cast<uint8_t>(s[start + k]))) return 0;
        return back;
    }
    return 0;
}

std::string repairUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (size_t i = 0; i < bytes.size();) {
        size_t consumed;
        size_t length = sequenceLength(bytes, i, consumed);
        if (length) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out.append("\xEF\xBF\xBD");
            i += consumed;
        }
    }
    return out;
}

bool isValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        if (static_cast<uint8_t>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        size_t consumed;
        size_t length = sequenceLength(bytes, i, consumed);
        if (!length) return false;
        i += length;
    }
    return true;
}

} // namespace quill
