#include "engine/base/GameMessageMgr.h"

#include "engine/base/EngineAllocation.h"

#include "JovTech/System/ScriptEngine/McGuffinSystem.h"

namespace Morvek {

GameMessageMgr* gpGameMessageMgr = nullptr;

namespace {

constexpr uint32_t kMessageCompPoolSize = 1100;

// The visual scripts hear every broadcast.
void RouteBroadcast(const GameMessage& message, RenID sender)
{
    if (gpMcGuffinSystem)
        gpMcGuffinSystem->RouteEvent(message.nameCrc, sender, kNoRen);
}

} // namespace

GameMessageMgr::GameMessageMgr()
    : mPool(kMessageCompPoolSize, 4, jov::kStaticDataHeap, JOVPoolAllocator::kAllocFromHeap, "MessageComp Pool", JOVPoolAllocator::kOneThread)
{
}

GameMessageMgr::~GameMessageMgr()
{
    DestroyAllMessageComps();
}

void* GameMessageMgr::operator new(size_t size) { return EngineAllocate(size, "new GameMessageMgr"); }
void GameMessageMgr::operator delete(void* block) { EngineFree(block); }

void GameMessageMgr::SendMessage(const GameMessage& message, RenID target, RenID sender)
{
    MessageComp* comp = FindMessageComp(target);
    if (!comp)
        return;
    comp->Deliver(message, sender);
    FinishDelivery(comp);
}

void GameMessageMgr::SendDelayedMessage(const GameMessage& message, RenID target, RenID sender, float delay)
{
    if (MessageComp* comp = FindMessageComp(target))
        comp->QueueDelayed(message, sender, delay);
}

void GameMessageMgr::BroadcastMessage(const GameMessage& message, RenID sender)
{
    // Handlers may add or remove components: each step goes on from the
    // owner just served, so a receiver is reached once whatever moved.
    for (size_t i = 0; i < mComps.size();) {
        MessageComp* comp = mComps[i];
        const RenID owner = comp->renID;
        comp->Deliver(message, sender);
        FinishDelivery(comp);
        i = mComps.indexAfter(owner);
    }
    RouteBroadcast(message, sender);
}

void GameMessageMgr::BroadcastDelayedMessage(const GameMessage& message, RenID sender, float delay)
{
    for (size_t i = 0; i < mComps.size(); ++i)
        mComps[i]->QueueDelayed(message, sender, delay);
    RouteBroadcast(message, sender);
}

MessageComp* GameMessageMgr::GetOrCreateMessageComp(RenID ren)
{
    if (MessageComp* comp = FindMessageComp(ren))
        return comp;
    MessageComp* comp = mPool.Alloc();
    comp->renID = ren;
    mComps.insert(comp);
    return comp;
}

MessageComp* GameMessageMgr::FindMessageComp(RenID ren)
{
    return mComps.find(ren);
}

MessageComp* GameMessageMgr::TouchMessageComp(RenID ren)
{
    return FindMessageComp(ren);
}

void GameMessageMgr::DestroyMessageComp(RenID ren)
{
    MessageComp* comp = FindMessageComp(ren);
    if (!comp)
        return;
    mComps.erase(comp);
    if (comp->IsDelivering())
        comp->MarkDestroyPending();
    else
        FreeComp(comp);
}

void GameMessageMgr::DestroyAllMessageComps()
{
    for (MessageComp* comp : mComps.vector()) {
        if (comp->IsDelivering())
            comp->MarkDestroyPending();
        else
            FreeComp(comp);
    }
    mComps.clear();
}

void GameMessageMgr::PumpAllDelayedMessages()
{
    for (size_t i = 0; i < mComps.size();) {
        MessageComp* comp = mComps[i];
        const RenID owner = comp->renID;
        comp->PumpDelayedMessages();
        FinishDelivery(comp);
        i = mComps.indexAfter(owner);
    }
}

void GameMessageMgr::FreeComp(MessageComp* comp)
{
    mPool.Free(comp);
}

void GameMessageMgr::FinishDelivery(MessageComp* comp)
{
    if (comp->IsDestroyPending() && !comp->IsDelivering())
        FreeComp(comp);
}

} // namespace Morvek
