#pragma once

#include <cstdint>
#include <functional>

namespace quill {

// Runs body(0) ... body(count - 1) on up to `threads` threads, the caller being one of
// them, and returns when all are done. Iterations are handed out one at a time, so the
// order in which they run is not fixed; bodies must write disjoint data. The first
// exception thrown by a body is rethrown after every thread has finished.
void parallelFor(int64_t count, int threads, const std::function<void(int64_t)>& body);

// The same on as many threads as the process has active processors.
void parallelFor(int64_t count, const std::function<void(int64_t)>& body);

} // namespace quill
