// The operations of the thread-local blocks that thread start and exit use.
#pragma once

namespace QEL {

void AllocateThreadLocalIndex();  // once some variable is registered; no effect afterwards
void CreateThreadLocalBlock();    // for the calling thread, when variables exist and it has none
void FreeThreadLocalBlock();      // the calling thread's block, if any
void KeepThreadLocalBlock();      // the calling (initial) thread keeps its block until the process ends

}  // namespace QEL
