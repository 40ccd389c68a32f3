// Counts the test program's allocations (every form of operator new) made
// by a thread between the start and the end of a count, for tests that hold
// a code path to allocating nothing. Other threads' allocations do not count.
#pragma once

namespace TonvelTest {

void StartCountingAllocations();   // the calling thread's count starts from 0
long StopCountingAllocations();    // what the calling thread allocated since the start

} // namespace TonvelTest
