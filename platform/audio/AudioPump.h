// The audio layer's own event-loop thread: the service timers of voices
// whose submitting thread never runs an event loop live on it.
#pragma once

#include "Carbon/EventLoopTimers.h"

namespace QEL {

// The loop where a voice's service timer goes when the calling thread
// submits: the caller's own loop when it is serviced (the main thread's, or
// one its thread has run), else the pump thread's, started on first use.
EventLoopRef ServiceLoopForCurrentThread();
EventLoopRef AudioPumpLoop();

} // namespace QEL
