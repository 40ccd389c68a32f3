#pragma once
// The script clock behind the globals clockstart and clockstop: a stack of
// ten start times and its index (kClockOff once clocking is switched off,
// for the rest of the run). Used under the script-state lock.

#include <cstdint>

namespace MorvekLua {

void ClockStart();          // opens a timing; the eleventh open one switches clocking off
uint32_t ClockStop();       // closes the last timing: its microseconds (wrapping); 0 when off or none is open
void SwitchClockOff();
void ResetClock();          // an empty stack with clocking on, as at program start

} // namespace MorvekLua
