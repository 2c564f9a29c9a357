#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quill {

// A thread is left to itself only when it may wait forever in a system call that nothing can
// cancel: a stat, statvfs or listing on a network mount that no longer answers. Joining it would
// freeze whoever waits (the window, a pool, the quit), so it is detached instead, and its reason
// is recorded, so that every thread the process does not wait for is accounted for.

// Detaches `thread`, which waits in such a call. It counts as abandoned until the process ends.
void abandonThread(std::thread&& thread, std::string_view why);

// Runs `work` on a thread of its own that nobody waits for; it counts as abandoned until `work`
// returns. `work` must not reach anything that may be destroyed before it returns.
void startAbandonedThread(std::string_view why, std::function<void()> work);

// The reasons of the abandoned threads that have not come back, one per thread. The quit path
// asks it to know that the process must end without waiting for its threads.
std::vector<std::string> abandonedThreads();

} // namespace quill
