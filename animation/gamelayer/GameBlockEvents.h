#pragma once
// The game's block events: fifteen event kinds (the name CRCs of their
// names, held in an event's mCallbackType) and the classes that carry them.
// Each class is its definition wrapper alone: kind and arguments live in the
// definition block. An event is of a class when that class's type id is in
// its type-id list.

#include "animation/core/BlockEvent.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cstdint>

namespace Morvek {

inline const uint32_t kEventFadeIn = NameCrc("kEventFadeIn");
inline const uint32_t kEventFadeOut = NameCrc("kEventFadeOut");
inline const uint32_t kEventMcGuffin = NameCrc("kEventMcGuffin");
inline const uint32_t kEventAudio = NameCrc("kEventAudio");
inline const uint32_t kEventCue = NameCrc("kEventCue");
inline const uint32_t kEventRumble = NameCrc("kEventRumble");
inline const uint32_t kEventAttach = NameCrc("kEventAttach");
inline const uint32_t kEventSet = NameCrc("kEventSet");
inline const uint32_t kEventClear = NameCrc("kEventClear");
inline const uint32_t kEventWindowBegin = NameCrc("kEventWindowBegin");
inline const uint32_t kEventWindowEnd = NameCrc("kEventWindowEnd");
inline const uint32_t kEventClothStateAccelMultiplier = NameCrc("kEventClothStateAccelMultiplier");
inline const uint32_t kEventClothStateSelfCollision = NameCrc("kEventClothStateSelfCollision");
inline const uint32_t kEventClothStateBodyRepulsion = NameCrc("kEventClothStateBodyRepulsion");
inline const uint32_t kEventClothParamBindingTweakValue = NameCrc("kEventClothParamBindingTweakValue");

namespace GameAnimTypes {

extern const Animation::AnimTypeInfo GameBlockEvent;
extern const Animation::AnimTypeInfo GameAudioEvent;
extern const Animation::AnimTypeInfo GameRumbleEvent;
extern const Animation::AnimTypeInfo GameWindowEvent;
extern const Animation::AnimTypeInfo GameAttachEvent;
extern const Animation::AnimTypeInfo GameMcGuffinEvent;
extern const Animation::AnimTypeInfo GameClothStateEvent;
extern const Animation::AnimTypeInfo GameClothParamEvent;

} // namespace GameAnimTypes

class GameBlockEvent : public Animation::BlockEvent {
public:
    using BlockEvent::BlockEvent;   // over an existing definition
    GameBlockEvent(uint32_t kind, const char* typeName);   // a new block of the type, holding the kind
    MORVEK_ANIM_TYPE_INFO(GameAnimTypes::GameBlockEvent)

    const char* GetName() const override;   // the name of mData's CRC
    DefRAnimGameBlockEvent* GameEventBlock() const { return static_cast<DefRAnimGameBlockEvent*>(mDefBlock); }
    uint32_t GetKind() const { return mDefBlock ? uint32_t(GameEventBlock()->mCallbackType) : 0u; }
    int32_t GetData() const { return mDefBlock ? GameEventBlock()->mData : 0; }
};

// The event as a game event, or null when it is not one.
GameBlockEvent const* AsGameBlockEvent(Animation::BlockEvent const* event);

// Declares a game event class over definition D; with a fixed kind, its
// constructor takes only the type name.
#define MORVEK_GAME_BLOCK_EVENT_CLASS(Name, D)                                          \
    class Name : public GameBlockEvent {                                               \
    public:                                                                            \
        using GameBlockEvent::GameBlockEvent;                                          \
        MORVEK_ANIM_TYPE_INFO(GameAnimTypes::Name)                                     \
        D* EventBlock() const { return static_cast<D*>(mDefBlock); }                  \
        static Name const* Cast(Animation::BlockEvent const* event)                    \
        {                                                                              \
            return event && event->IsOfType(GameAnimTypes::Name) ? static_cast<Name const*>(event) : nullptr; \
        }

MORVEK_GAME_BLOCK_EVENT_CLASS(GameAudioEvent, DefRAnimGameAudioEvent)
    explicit GameAudioEvent(const char* typeName) : GameBlockEvent(kEventAudio, typeName) {}
};
MORVEK_GAME_BLOCK_EVENT_CLASS(GameRumbleEvent, DefRAnimGameRumbleEvent)
    explicit GameRumbleEvent(const char* typeName) : GameBlockEvent(kEventRumble, typeName) {}
};
MORVEK_GAME_BLOCK_EVENT_CLASS(GameWindowEvent, DefRAnimGameWindowEvent)
};
MORVEK_GAME_BLOCK_EVENT_CLASS(GameAttachEvent, DefRAnimGameAttachEvent)
    explicit GameAttachEvent(const char* typeName) : GameBlockEvent(kEventAttach, typeName) {}
};
MORVEK_GAME_BLOCK_EVENT_CLASS(GameMcGuffinEvent, DefRAnimGameMcGuffinEvent)
    explicit GameMcGuffinEvent(const char* typeName) : GameBlockEvent(kEventMcGuffin, typeName) {}
    const char* GetName() const override;   // the function name
};
MORVEK_GAME_BLOCK_EVENT_CLASS(GameClothStateEvent, DefRAnimGameClothStateEvent)
};
MORVEK_GAME_BLOCK_EVENT_CLASS(GameClothParamEvent, DefRAnimGameClothParamEvent)
};

#undef MORVEK_GAME_BLOCK_EVENT_CLASS

} // namespace Morvek
