#pragma once

#include <string>
#include <string_view>

namespace quill {

// Decodes a byte stream that arrives in chunks. A character split between two chunks is
// held back until its last byte arrives, so it comes out whole; invalid bytes are repaired
// as repairUtf8 does (one U+FFFD per maximal invalid subpart).
class Utf8Decoder {
  public:
    // The text of everything complete so far; an incomplete sequence at the end is kept.
    std::string decode(std::string_view chunk);
    // The end of the stream: a sequence still incomplete becomes U+FFFD.
    std::string finish();

  private:
    std::string pending_;
};

} // namespace quill
