#pragma once

#include <sys/types.h>

#include <functional>

namespace tkv::testing {

// Whether the thread or process `id` (a thread of this process, by its
// gettid(), or a child process by its pid) now waits in poll() without a time
// limit, as /proc/ID/syscall shows it: how ReadUpTo waits for a pipe whose
// writer pauses. A reader that takes a pause for the end waits with a time
// limit, or not at all.
bool WaitsWithoutTimeLimit(pid_t id);

// Waits until `id` waits without a time limit (true) or `finished` says it
// has gone on without (false). It checks the two conditions by turns and
// yields the processor between checks: a wait on the event, not on the clock.
bool WaitUntilWaitingWithoutTimeLimit(pid_t id, const std::function<bool()>& finished);

}  // namespace tkv::testing

#include <string>

namespace tkv::testing {

// Runs `read` (which must not throw) on a thread of its own, which reads the
// FIFO `fifo`, while this thread writes to it as a slow writer does: it
// writes `first`, waits until the reader waits for more without a time limit
// (or has finished without), then writes `rest` and closes the FIFO. With
// `lateWriter` it first waits the same way before it even opens the FIFO, so
// the reader starts with no writer at all. Gives whether the reader waited
// every time; a reader that takes a pause for the end has by then finished
// with what came before it.
bool ReadFromAPausingWriter(const std::string& fifo, const std::string& first,
                            const std::string& rest, const std::function<void()>& read,
                            bool lateWriter = false);

}  // namespace tkv::testing
