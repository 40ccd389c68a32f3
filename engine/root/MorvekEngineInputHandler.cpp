#include "engine/root/MorvekEngineInputHandler.h"

void MorvekEngineInputHandler::OnControllerChanged(int controller)
{
    lastChangedController = controller;
}
