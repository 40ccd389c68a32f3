/*
 * Ties the game's animation definition structs to their runtime classes by schema name, after
 * having the core do the same for its own types.
 */
#include "animation/gamelayer/GameAnimDefCallbacks.h"

#include "animation/core/AnimationDefCallbacks.h"
#include "animation/gamelayer/GameAnimBlock.h"
#include "animation/gamelayer/GameAnimParamSetters.h"
#include "animation/gamelayer/GameBlockEvents.h"

namespace Morvek {

// Asks about the block type alone, so a true answer does not check the event or setter bindings.
bool GameAnimationDefCallbacksRegistered()
{
    return Def::DefCallbacksBound<DefRAnimGameBlock, GameAnimBlock>("DT_RANIM_GAME_BLOCK");
}

void RegisterGameAnimationDefCallbacks()
{
    using Def::RegisterDefCallbacks;
    Animation::RegisterAnimationDefCallbacks();
    // The block goes through the parent variant, unlike the types below. The name must match the
    // one GameAnimationDefCallbacksRegistered asks for, or that would answer false even after a
    // full registration.
    Def::RegisterDefParentCallbacks<DefRAnimGameBlock, GameAnimBlock>("DT_RANIM_GAME_BLOCK");
    RegisterDefCallbacks<DefRAnimGameBlockEvent, GameBlockEvent>("DT_RANIM_GAME_BLOCK_EVENT");
    RegisterDefCallbacks<DefRAnimGameAudioEvent, GameAudioEvent>("DT_RANIM_GAME_AUDIO_EVENT");
    RegisterDefCallbacks<DefRAnimGameRumbleEvent, GameRumbleEvent>("DT_RANIM_GAME_RUMBLE_EVENT");
    RegisterDefCallbacks<DefRAnimGameWindowEvent, GameWindowEvent>("DT_RANIM_GAME_WINDOW_EVENT");
    RegisterDefCallbacks<DefRAnimGameAttachEvent, GameAttachEvent>("DT_RANIM_GAME_ATTACH_EVENT");
    RegisterDefCallbacks<DefRAnimGameMcGuffinEvent, GameMcGuffinEvent>("DT_RANIM_GAME_MCGUFFIN_EVENT");
    RegisterDefCallbacks<DefRAnimGameClothStateEvent, GameClothStateEvent>("DT_RANIM_GAME_CLOTH_STATE_EVENT");
    RegisterDefCallbacks<DefRAnimGameClothParamEvent, GameClothParamEvent>("DT_RANIM_GAME_CLOTH_PARAM_EVENT");
    RegisterDefCallbacks<DefRAnimParamSetterAimAI, GameAnimParamSetter_AimAI>("DT_RANIM_PARAM_SETTER_AIMAI");
    RegisterDefCallbacks<DefRAnimParamSetterLookAtAI, GameAnimParamSetter_LookAtAI>("DT_RANIM_PARAM_SETTER_LOOKATAI");
}

} // namespace Morvek
