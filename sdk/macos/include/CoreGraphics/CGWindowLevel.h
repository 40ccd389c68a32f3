// Window levels: the level of the window that shields a captured display,
// above which a window shows over it.
#pragma once

#include <cstdint>

typedef int32_t CGWindowLevel;

CGWindowLevel CGShieldingWindowLevel();
