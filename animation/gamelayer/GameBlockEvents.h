#pragma once
// The game's block events: the runtime objects of its event definitions, one
// class per event kind. So far each is its definition wrapper alone.

#include "animation/core/BlockEvent.h"

namespace Morvek {

class GameBlockEvent : public Animation::BlockEvent {
public:
    using BlockEvent::BlockEvent;
    DefRAnimGameBlockEvent* GameEventBlock() const { return static_cast<DefRAnimGameBlockEvent*>(mDefBlock); }
};

#define MORVEK_GAME_BLOCK_EVENT(Name, D)                                       \
    class Name : public GameBlockEvent {                                       \
    public:                                                                    \
        using GameBlockEvent::GameBlockEvent;                                  \
        D* EventBlock() const { return static_cast<D*>(mDefBlock); }          \
    }

MORVEK_GAME_BLOCK_EVENT(GameAudioEvent, DefRAnimGameAudioEvent);
MORVEK_GAME_BLOCK_EVENT(GameRumbleEvent, DefRAnimGameRumbleEvent);
MORVEK_GAME_BLOCK_EVENT(GameWindowEvent, DefRAnimGameWindowEvent);
MORVEK_GAME_BLOCK_EVENT(GameAttachEvent, DefRAnimGameAttachEvent);
MORVEK_GAME_BLOCK_EVENT(GameMcGuffinEvent, DefRAnimGameMcGuffinEvent);
MORVEK_GAME_BLOCK_EVENT(GameClothStateEvent, DefRAnimGameClothStateEvent);
MORVEK_GAME_BLOCK_EVENT(GameClothParamEvent, DefRAnimGameClothParamEvent);

#undef MORVEK_GAME_BLOCK_EVENT

} // namespace Morvek
