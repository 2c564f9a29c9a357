#pragma once

namespace quill {

// Processors this process may run on (its affinity mask), at least 1.
int activeProcessorCount();

} // namespace quill
