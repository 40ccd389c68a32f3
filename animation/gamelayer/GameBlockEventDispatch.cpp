/*
 * Carries a fired block event from the animation update to the game code registered for its kind.
 * DoCallback wraps the event in a command and queues it; Execute later looks the kind up in the
 * caller table and runs the caller. Component callers find the owner's component through the
 * game's services and pass it to a handler, while the visual-script caller runs the event's node.
 * The caller table and the map of running events are shared by the whole process.
 */
#include "animation/gamelayer/GameBlockEventDispatch.h"

#include "animation/core/BlockController.h"
#include "animation/core/ChoreSet.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "animation/gamelayer/GameBlockEvents.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"

namespace Morvek {

void* GameCompCaller::FindComp(RenID owner) const
{
    auto find = GetGameAnimServices().findGameComp;
    return find ? find(owner) : nullptr;
}

void GameCompCaller::operator()(GameBlockEventContext const& context, bool* result)
{
    // FindComp is virtual, so ClothCompCaller changes only which component is looked up and shares
    // the rest. A null event skips the lookup, which also keeps the dereference below from being
    // reached.
    void* comp = context.event ? FindComp(context.owner) : nullptr;
    const bool answer = comp && mHandler ? mHandler(comp, *context.event, context.controllerId) : false;
    if (result)
        *result = answer;
}

void* ClothCompCaller::FindComp(RenID owner) const
{
    auto find = GetGameAnimServices().findClothComp;
    return find ? find(owner) : nullptr;
}

// The result is false on every path, even when the node has run.
void McGuffinCaller::operator()(GameBlockEventContext const& context, bool* result)
{
    if (result)
        *result = false;
    auto const* event = GameMcGuffinEvent::Cast(context.event);
    auto run = GetGameAnimServices().runNodeNow;
    if (!event || !run || !GameAnimIsLiveEntity(context.owner))
        return;
    DefRAnimGameMcGuffinEvent const* d = event->EventBlock();
    auto const* node = d->mNodeDefCount > 0 && d->mNodeDef ? static_cast<McGuffinNodeDef const*>(d->mNodeDef[0].mBlock)
                                                            : nullptr;
    // BuildMcGuffinNode stores its call under this same tag; a node without it is not run.
    if (!node || !Def::AttribMapGetDef(node->mTypeAttribs, 0, NameCrc("mcguffin_node_type_block")))
        return;
    // The visual scripts' animation functions find the event and its
    // controller through the entity while the node runs.
    auto& running = GetAnimEventContextMap();
    // emplace leaves an existing entry alone. If the owner already has an event running, a nested
    // run keeps the outer entry, and only the call that added it erases it.
    const bool added = running.emplace(context.owner, AnimEventContext{event, context.controllerId}).second;
    run(node, context.owner);
    if (added)
        running.erase(context.owner);
}

GameBlockEventCallerMap& GetGameBlockEventCallerMap()
{
    static GameBlockEventCallerMap map;
    return map;
}

// Takes ownership in every case: a caller the map refuses is deleted here. A null caller just
// leaves the kind without one.
void RegisterGameBlockEventCaller(uint32_t kind, CompCaller* caller)
{
    GameBlockEventCallerMap& map = GetGameBlockEventCallerMap();
    // The old caller has to go first so that the kind is free for the insert below.
    map.erase(kind);
    if (caller && !map.insert(kind, caller))
        delete caller;
}

bool RegisterGameBlockEventCallers(GameBlockEventHandlers const& handlers)
{
    RegisterGameBlockEventCaller(kEventMcGuffin, new McGuffinCaller("McGuffin"));
    RegisterGameBlockEventCaller(kEventAudio, new GameCompCaller("Audio", handlers.audio));
    RegisterGameBlockEventCaller(kEventRumble, new GameCompCaller("Rumble", handlers.rumble));
    RegisterGameBlockEventCaller(kEventAttach, new GameCompCaller("Attach", handlers.attach));
    RegisterGameBlockEventCaller(kEventClothStateAccelMultiplier,
                                 new ClothCompCaller("ClothParamAccelMultiplier", handlers.clothAccelMultiplier));
    RegisterGameBlockEventCaller(kEventClothStateSelfCollision,
                                 new ClothCompCaller("ClothStateSelfCollision", handlers.clothSelfCollision));
    RegisterGameBlockEventCaller(kEventClothStateBodyRepulsion,
                                 new ClothCompCaller("ClothStateBodyRepulsion", handlers.clothBodyRepulsion));
    RegisterGameBlockEventCaller(kEventClothParamBindingTweakValue,
                                 new ClothCompCaller("ClothParamBindingTweakValue", handlers.clothBindingTweakValue));
    return true;
}

std::map<RenID, AnimEventContext>& GetAnimEventContextMap()
{
    static std::map<RenID, AnimEventContext> map;
    return map;
}

void GeneralBlockedEventItem::Execute()
{
    // A destroyed owner hears nothing: its components and scripts are gone.
    if (!GameAnimIsLiveEntity(context.owner))
        return;
    bool result = false;
    GetGameBlockEventCallerMap()(kind, context, &result);
}

// Nothing of the game runs here; the event is only queued. The command keeps the event's pointer,
// not a copy, so the event must still exist when the queue runs it.
bool GameBlockEventCallback::DoCallback(Animation::BlockEvent const& event, Animation::BlockController& controller)
{
    GameBlockEvent const* game = AsGameBlockEvent(&event);
    const uint32_t controllerId = uint32_t(controller.GetPlayingId());
    uint32_t index = 0;
    float time = 0.0f;
    Animation::Block const& block = controller.GetBlock();
    for (int i = 0; i < block.GetEventCount(); ++i)
        if (block.GetEvent(i) == &event) {
            index = uint32_t(i);
            time = event.GetEventU(controller.GetBlendSet());
            break;
        }
    auto* item = new GeneralBlockedEventItem(mOwner, controllerId, time, index, event.GetName());
    item->context = GameBlockEventContext{mOwner, game, controllerId};
    // An event that is not a game event is queued with kind 0 and a null event, which the callers
    // here answer with false.
    item->kind = game ? game->GetKind() : 0u;
    CommandQueue::Get().AddCommand(item);
    return true;
}

} // namespace Morvek
