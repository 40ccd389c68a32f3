// The engine's own input handler, registered for the whole run. The game
// acts on keys through its input maps, so the engine's key report does nothing.
#pragma once

#include "input/MorvekInputHandler.h"

class MorvekEngineInputHandler : public MorvekInputHandler {
public:
    void OnKey(int device, int key, uint32_t state, char character, bool shift, bool ctrl, bool alt) override;
};
