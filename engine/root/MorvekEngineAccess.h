// The root's answer to what the game systems ask of the engine object
// (engine/base/EngineAccess.h): each question is put to the current engine,
// gpMorvekEngine, and answered "no engine" while there is none.
#pragma once

namespace Morvek {
class EngineAccess;
}

Morvek::EngineAccess& MorvekEngineAccess();   // one object for the process; the engine's constructor installs it
