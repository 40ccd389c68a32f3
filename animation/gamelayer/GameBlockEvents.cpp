/*
 * Gives the game's block events their run-time type records, their kind and their names. The
 * constructor stores the kind in the definition block, from which dispatch later picks a caller,
 * and AsGameBlockEvent uses the type records to tell game events from other block events.
 */
#include "animation/gamelayer/GameBlockEvents.h"

namespace Morvek {

namespace GameAnimTypes {

constinit const Animation::AnimTypeInfo GameBlockEvent{"GameBlockEvent", &Animation::AnimTypes::BlockEvent};
// The parent here is the record above, not the class of the same name; this link is what lets
// AsGameBlockEvent accept the derived events.
constinit const Animation::AnimTypeInfo GameAudioEvent{"GameAudioEvent", &GameBlockEvent};
constinit const Animation::AnimTypeInfo GameRumbleEvent{"GameRumbleEvent", &GameBlockEvent};
constinit const Animation::AnimTypeInfo GameWindowEvent{"GameWindowEvent", &GameBlockEvent};
constinit const Animation::AnimTypeInfo GameAttachEvent{"GameAttachEvent", &GameBlockEvent};
constinit const Animation::AnimTypeInfo GameMcGuffinEvent{"GameMcGuffinEvent", &GameBlockEvent};
constinit const Animation::AnimTypeInfo GameClothStateEvent{"GameClothStateEvent", &GameBlockEvent};
constinit const Animation::AnimTypeInfo GameClothParamEvent{"GameClothParamEvent", &GameBlockEvent};

} // namespace GameAnimTypes

GameBlockEvent::GameBlockEvent(uint32_t kind, const char* typeName) : BlockEvent(typeName)
{
    // The block is null when the definition type is not registered; the event is still
    // constructed, and the factory then discards it.
    if (mDefBlock)
        GameEventBlock()->mCallbackType = int32_t(kind);
}

// Turns Data back from a CRC into its name, matching the kinds for which the factory stores one.
const char* GameBlockEvent::GetName() const { return CrcToName(uint32_t(GetData())); }

const char* GameMcGuffinEvent::GetName() const
{
    const char* name = mDefBlock ? EventBlock()->mName : nullptr;
    // Falls back to an empty string, so callers never get null.
    return name ? name : "";
}

GameBlockEvent const* AsGameBlockEvent(Animation::BlockEvent const* event)
{
    return event && event->IsOfType(GameAnimTypes::GameBlockEvent) ? static_cast<GameBlockEvent const*>(event)
                                                                     : nullptr;
}

} // namespace Morvek
