// Stand-in internals: SDL's hat bits as a HID hat switch (0 up, clockwise
// to 7, 8 centred), shared by the IOKit and HID Utilities stand-ins.
#pragma once

#include <CoreServices/MacTypes.h>

#include <SDL2/SDL_joystick.h>

namespace MacStandIn {

inline SInt32 HidHatValue(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 1;
    case SDL_HAT_RIGHT: return 2;
    case SDL_HAT_RIGHTDOWN: return 3;
    case SDL_HAT_DOWN: return 4;
    case SDL_HAT_LEFTDOWN: return 5;
    case SDL_HAT_LEFT: return 6;
    case SDL_HAT_LEFTUP: return 7;
    default: return 8;
    }
}

} // namespace MacStandIn
