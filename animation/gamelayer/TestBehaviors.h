#pragma once
// The program's test behaviours: macro behaviours a developer reads from a
// behaviour file and tries on a character without building them into a
// level. One list serves the whole program; it holds the file's records in
// the file's order (each with its position in the file as its index) and
// owns them until the next reload or the program's end.

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

// Empties the list, then reads the file afresh into it (also when it was
// read before); the reader's result. A file that is missing leaves the list
// empty; a damaged one leaves the records read whole before the fault.
bool ReloadTestBehaviors(const char* fileName);

// On an entity whose animation component has a physical character bound:
// starts (stops) every record of the list with that index, in list order.
// Starts take no parameters and drive the body with exclusive collision.
// Nothing happens for any other entity.
void StartTestBehavior(RenID ren, uint32_t index);
void StopTestBehavior(RenID ren, uint32_t index);

int GetTestBehaviorCount();   // the records the list holds

} // namespace Morvek
