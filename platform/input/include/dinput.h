// <dinput.h> as game code includes it.
#pragma once

#include "platform/input/dinput.h"
