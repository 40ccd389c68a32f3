// The engine's own input handler: what the engine does when the input layer
// reports controllers coming and going.
#pragma once

#include "input/MorvekInput.h"

class MorvekEngineInputHandler : public MorvekInputHandler {
public:
    void OnControllerChanged(int controller) override;
    int lastChangedController = -1;
};
