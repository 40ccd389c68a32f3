#include "engine/base/LevelName.h"

#include <string>

namespace {

std::string gCurrentLevelName;

} // namespace

void MorvekSetCurrentLevelName(const char* name) { gCurrentLevelName = name ? name : ""; }
const char* MorvekGetCurrentLevelName() { return gCurrentLevelName.c_str(); }
