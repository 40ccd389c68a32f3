#pragma once
// A preferences folder of the test program's own, so that the device and the
// shell read and write no user's preferences: QEL_FOLDER_ROOT points at a new
// folder under /tmp from before the first test, and the folder goes after the last.

#include <gtest/gtest.h>

namespace d3d9_test {

// Registers the folder, named /tmp/<prefix>-XXXXXX, as a global test
// environment; call it once per program, from a namespace-scope initialiser.
::testing::Environment* AddPreferencesFolder(const char* prefix);

} // namespace d3d9_test
