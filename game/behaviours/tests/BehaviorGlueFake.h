#pragma once
// The behaviour glue's stand-in for the game's tests: the characters it
// makes are the game's managers and the blocks it keeps the game's, so a
// test binds parts and reads what a start was given as the game would.

#include "game/behaviours/BehaviorSklMgr.h"

namespace BehaviorGlueFake {
using Character = BehaviorSklMgr;
using Block = BehaviorData::ParameterOverrideData;
}

#include "animation/gamelayer/tests/BehaviorGlueFakeCore.h"
