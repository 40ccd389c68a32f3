// Sector assignment fix-up: entities that relationships left without a
// sector follow the owner that made them, attachment trees share their
// root's sectors, and with an output a report of missing or inconsistent
// assignments is written for level designers.
#pragma once

#include <cstdio>

namespace Morvek {

void ReportSectorAssignments(std::FILE* out);  // null: the fix-up without a report

} // namespace Morvek
