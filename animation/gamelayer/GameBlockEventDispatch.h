#pragma once
// How a fired game block event reaches the game. The chore manager's
// callback queues each event as a command on the process's command queue;
// when the queue runs it, the dispatch table hands the event to the caller
// registered for its kind: the owner's game or cloth component, or the
// visual scripts. At most one caller per kind; a later one replaces it.

#include "animation/core/BlockEvent.h"

#include "engine/entity/Ren.h"
#include "physics/CommandQueue.h"

#include "JovTech/Core/LibJOV/OperatorMap.h"

#include <cstdint>
#include <map>
#include <string>

namespace Morvek {

class GameBlockEvent;

// What a caller gets.
struct GameBlockEventContext {
    RenID owner = 0;                        // the entity whose chore manager fired the event
    GameBlockEvent const* event = nullptr;
    uint32_t controllerId = 0;              // the block controller that played it
};

class CompCaller {
public:
    explicit CompCaller(const char* name) : mName(name ? name : "") {}
    virtual ~CompCaller() = default;
    CompCaller(CompCaller const&) = delete;
    CompCaller& operator=(CompCaller const&) = delete;

    virtual void operator()(GameBlockEventContext const& context, bool* result) = 0;
    std::string const& GetName() const { return mName; }

private:
    std::string mName;
};

// Calls a handler of the owner's game component with the event and the
// controller id; without the component (or a handler) the result is false.
class GameCompCaller : public CompCaller {
public:
    using Handler = bool (*)(void* gameComp, GameBlockEvent const& event, uint32_t controllerId);
    GameCompCaller(const char* name, Handler handler) : CompCaller(name), mHandler(handler) {}
    void operator()(GameBlockEventContext const& context, bool* result) override;

protected:
    virtual void* FindComp(RenID owner) const;
    Handler mHandler;
};

// The same with the owner's cloth component.
class ClothCompCaller : public GameCompCaller {
public:
    using GameCompCaller::GameCompCaller;

protected:
    void* FindComp(RenID owner) const override;
};

// Runs a visual-script event's node at once, with the owner as its entity.
class McGuffinCaller : public CompCaller {
public:
    using CompCaller::CompCaller;
    void operator()(GameBlockEventContext const& context, bool* result) override;
};

using GameBlockEventCallerMap = jov::OperatorMap<GameBlockEventContext const&, bool, CompCaller, uint32_t, int>;
GameBlockEventCallerMap& GetGameBlockEventCallerMap();

// Replaces the kind's caller (deleting the old one) with the new one, which the table owns.
void RegisterGameBlockEventCaller(uint32_t kind, CompCaller* caller);

// The handlers of the game's own callers; empty ones answer false.
struct GameBlockEventHandlers {
    GameCompCaller::Handler audio = nullptr;
    GameCompCaller::Handler rumble = nullptr;
    GameCompCaller::Handler attach = nullptr;
    GameCompCaller::Handler clothAccelMultiplier = nullptr;
    GameCompCaller::Handler clothSelfCollision = nullptr;
    GameCompCaller::Handler clothBodyRepulsion = nullptr;
    GameCompCaller::Handler clothBindingTweakValue = nullptr;
};
// "McGuffin", then "Audio", "Rumble", "Attach" and the four cloth callers.
bool RegisterGameBlockEventCallers(GameBlockEventHandlers const& handlers);

// The running visual-script event of an entity, while its node runs.
struct AnimEventContext {
    GameBlockEvent const* event = nullptr;
    uint32_t controllerId = 0;
};
std::map<RenID, AnimEventContext>& GetAnimEventContextMap();

// A fired event waiting in the command queue: ordered by owner, block
// controller, event time and event index.
class GeneralBlockedEventItem : public QueuedCommand {
public:
    GeneralBlockedEventItem(RenID owner, uint32_t controllerId, float time, uint32_t eventIndex, const char* name)
        : QueuedCommand(owner, controllerId, time, eventIndex, name)
    {
    }
    void Execute() override;   // the dispatch table with the kind and context; the result is dropped

    GameBlockEventContext context;
    uint32_t kind = 0;
};

// Each chore manager's: queues its entity's fired game events.
class GameBlockEventCallback : public Animation::BlockEventCallback {
public:
    explicit GameBlockEventCallback(RenID owner) : mOwner(owner) {}
    bool DoCallback(Animation::BlockEvent const& event, Animation::BlockController& controller) override;
    RenID GetOwner() const { return mOwner; }

private:
    RenID mOwner;
};

} // namespace Morvek
