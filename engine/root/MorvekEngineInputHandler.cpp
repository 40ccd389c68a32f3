#include "engine/root/MorvekEngineInputHandler.h"

void MorvekEngineInputHandler::OnKey(int, int, uint32_t, char, bool, bool, bool) {}
