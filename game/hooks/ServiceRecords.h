#pragma once
// Every services record the program's start-up fills, for the check that
// lists the slots still open.

#include "JovTech/Core/LibJOV/ServiceSlots.h"

#include <string>
#include <vector>

namespace GameHooks {

// The process's records; a record held by a manager that does not exist
// yet reads as a record with every slot empty.
std::vector<jov::ServiceRecord> GameServiceRecords();
std::vector<std::string> EmptyGameServiceSlots();   // "Record.slot", in record order
// Writes the empty slots one per line to the file, replacing it whole; false when it cannot.
bool WriteEmptyGameServiceSlots(const char* path);

} // namespace GameHooks
