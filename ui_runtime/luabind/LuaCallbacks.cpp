// The Lua context's event and change callbacks: registrations per
// presentation, their handlers in the presentation's registrar and the
// element hub's attribute triggers, delivery with Lua objects as arguments,
// and withdrawals that wait for the end of the delivery under way.
#include "ui_runtime/luabind/LuaContext.h"

#include "ui_runtime/kernel/ModelUtils.h"

namespace Kivra {

namespace {

constexpr AttributeId kCallbackInitializedAttr = HashAttributeName("__luainitialized");

bool SameRegistration(const CLuaContext::SEventCallbackData& record, long eventId, ElementRef listener,
                      ElementRef source, const CLuaFunction& function)
{
    return record.eventId == eventId && record.listener == listener && record.source == source &&
           record.function.GetState() == function.GetState() && record.function.Equals(function);
}

// The first record of the data, in registration order, for the same registration.
CLuaContextData::TEventCallbackMap::iterator FindRegistration(CLuaContextData::TEventCallbackMap& records, long eventId,
                                                               ElementRef listener, ElementRef source,
                                                               const CLuaFunction& function, bool activeOnly)
{
    for (auto it = records.begin(); it != records.end(); ++it) {
        if ((!activeOnly || it->second.active) && SameRegistration(it->second, eventId, listener, source, function))
            return it;
    }
    return records.end();
}

ElementRef CallbackSource(const char* eventName, ElementRef source)
{
    return IsUpdateEvent(eventName) ? kNoElement : source;   // the update event has no source
}

} // namespace

// ---- events -------------------------------------------------------------------------------

void CLuaContext::RegisterEventCallback(CPresentation* presentation, ElementRef source, const char* eventName,
                                        ElementRef listener, const CLuaFunction& function)
{
    CLuaContextData* data = FindPresentationData<CLuaContextData>(presentation);
    if (!data || !eventName)
        return;
    source = CallbackSource(eventName, source);
    const long eventId = long(HashAttributeName(eventName));
    if (FindRegistration(data->mEventCallbacks, eventId, listener, source, function, true) != data->mEventCallbacks.end())
        return;
    const long number = ++mRegistrationCounter;
    data->mEventCallbacks.emplace(number, SEventCallbackData{eventId, listener, source, AK_STRING(eventName), function, number, true});
    presentation->GetEventRegistrar().RegisterHandler(source, eventName, mEventCallbackHandler, int32_t(number));
}

void CLuaContext::UnregisterEventCallback(CPresentation* presentation, ElementRef source, const char* eventName,
                                          ElementRef listener, const CLuaFunction& function)
{
    CLuaContextData* data = FindPresentationData<CLuaContextData>(presentation);
    if (!data || !eventName)
        return;
    source = CallbackSource(eventName, source);
    const long eventId = long(HashAttributeName(eventName));
    auto found = FindRegistration(data->mEventCallbacks, eventId, listener, source, function, false);
    if (found == data->mEventCallbacks.end())
        return;
    found->second.active = false;
    mPendingRemovals.push_back(found->second);   // the registrar keeps the handler until the flush
}

void CLuaContext::FlushRemovedCallbacks()
{
    if (mCurrent && mCurrentData) {
        for (const SEventCallbackData& pending : mPendingRemovals) {
            auto found = FindRegistration(mCurrentData->mEventCallbacks, pending.eventId, pending.listener, pending.source,
                                          pending.function, false);
            if (found == mCurrentData->mEventCallbacks.end())
                continue;
            mCurrent->GetEventRegistrar().UnregisterHandler(pending.source, pending.name.c_str(), mEventCallbackHandler,
                                                            int32_t(pending.number));
            mCurrentData->mEventCallbacks.erase(found);
        }
    }
    mPendingRemovals.clear();
}

// Pending records hold functions of a state; they go before it closes.
void CLuaContext::DropPendingOf(const CLuaState* state)
{
    for (size_t i = mPendingRemovals.size(); i-- > 0;) {
        if (mPendingRemovals[i].function.GetState() == state)
            mPendingRemovals.erase(mPendingRemovals.begin() + long(i));
    }
}

bool CLuaContext::HandleEventCallback(CElement& event, uintptr_t user, int32_t registration)
{
    return reinterpret_cast<CLuaContext*>(user)->DeliverEvent(event, registration);
}

bool CLuaContext::DeliverEvent(CElement& event, long registration)
{
    if (!mCurrentData)
        return false;
    auto found = mCurrentData->mEventCallbacks.find(registration);
    if (found == mCurrentData->mEventCallbacks.end())
        return false;
    if (!found->second.active)
        return true;
    CElementHub& hub = mKernel->GetElementHub();
    const ElementRef eventRef = event.GetElementID();
    if (IsEvent(event)) {
        const SEventCallbackData& record = found->second;
        CElement* listener = hub.Resolve(record.listener);
        bool initializedNow = false;
        if (listener && (listener->IsA(KindBit::Behavior) || listener->IsA(KindBit::ScriptBuffer))) {
            bool initialized = false;
            listener->ReadBoolAttribute(kCallbackInitializedAttr, initialized, true);
            if (!initialized) {
                // Nothing reaches a behaviour before its "onInitialize".
                if (std::strcmp(GetEventName(event), "onInitialize") != 0)
                    return false;
                listener->SetBoolAttribute(kCallbackInitializedAttr, true);
                initializedNow = true;
            }
        }
        if (listener && (initializedNow || CacheGActive(*listener))) {
            CLuaFunction function = record.function;   // the record may go while the function runs
            CLuaState* state = function.GetState();
            CLuaObjectFactory* factory =
                state == mCurrentData->mState ? mCurrentData->mFactory : mSecondFactory;
            if (factory) {
                lua_State* L = state->GetInterpreter();
                factory->Get(record.listener);
                mEventArguments[0] = state->ReadVariant(-1);
                factory->Get(eventRef);
                mEventArguments[1] = state->ReadVariant(-1);
                mResult.clear();
                if (!CallFunction(function, mEventArguments, mResult))
                    NotifyError(mResult.c_str());
                lua_pop(L, 2);
            }
        }
    }
    FlushRemovedCallbacks();
    return true;
}

// ---- attribute changes ----------------------------------------------------------------------

void CLuaContext::RegisterForChange(ElementRef owner, ElementRef watched, const char* attributeName,
                                    const CLuaFunction& function)
{
    CElement* element = mKernel->GetElementHub().Resolve(watched);
    if (!mCurrentData || !element || !attributeName)
        return;
    const unsigned long typeId = element->GetKind()->kindId;
    const unsigned long attributeId = element->ResolveId(HashAttributeName(attributeName));
    TAttributeToElementMap& byAttribute = mCurrentData->mChangeRegistrations[typeId];
    auto attribute = byAttribute.find(attributeId);
    if (attribute == byAttribute.end()) {
        attribute = byAttribute.emplace(attributeId, TElementChangeMap()).first;
        const SRegisteredTriggerData pair{typeId, attributeId};
        auto inUse = mTriggersInUse.find(pair);
        if (inUse == mTriggersInUse.end()) {
            mKernel->GetElementHub().RegisterTrigger(uint32_t(typeId), AttributeId(attributeId), mAttributeTrigger);
            mTriggersInUse.emplace(pair, 1ul);
        } else {
            ++inUse->second;
        }
    }
    TElementChangeMap& records = attribute->second;
    for (auto [it, end] = records.equal_range(watched); it != end; ++it) {
        if (it->second.owner == owner && it->second.function.Equals(function))
            return;
    }
    records.emplace(watched, SRegisterForChangeData{owner, AK_STRING(attributeName), function});
}

void CLuaContext::UnregisterForChange(ElementRef owner, ElementRef watched, const char* attributeName,
                                      const CLuaFunction& function)
{
    CElement* element = mKernel->GetElementHub().Resolve(watched);
    if (!mCurrentData || !element || !attributeName)
        return;
    const unsigned long typeId = element->GetKind()->kindId;
    const unsigned long attributeId = element->ResolveId(HashAttributeName(attributeName));
    auto type = mCurrentData->mChangeRegistrations.find(typeId);
    if (type == mCurrentData->mChangeRegistrations.end())
        return;
    auto attribute = type->second.find(attributeId);
    if (attribute == type->second.end())
        return;
    TElementChangeMap& records = attribute->second;
    for (auto [it, end] = records.equal_range(watched); it != end; ++it) {
        if (it->second.owner == owner && it->second.function.Equals(function)) {
            records.erase(it);
            break;
        }
    }
    if (records.empty()) {
        ReleaseTrigger({typeId, attributeId});
        type->second.erase(attribute);
    }
    if (type->second.empty())
        mCurrentData->mChangeRegistrations.erase(type);
}

void CLuaContext::ReleaseTrigger(const SRegisteredTriggerData& pair)
{
    auto inUse = mTriggersInUse.find(pair);
    if (inUse == mTriggersInUse.end())
        return;
    if (inUse->second > 1) {
        --inUse->second;
        return;
    }
    mKernel->GetElementHub().UnregisterTrigger(uint32_t(pair.typeId), AttributeId(pair.attributeId), mAttributeTrigger);
    mTriggersInUse.erase(inUse);
}

void CLuaContext::ReleaseAttributeTriggers(CLuaContextData& data)
{
    for (const auto& [typeId, byAttribute] : data.mChangeRegistrations) {
        for (const auto& [attributeId, records] : byAttribute)
            ReleaseTrigger({typeId, attributeId});
    }
}

bool CLuaContext::HandleAttributeChange(CElement* element, AttributeId& slot, uintptr_t user)
{
    if (element)
        reinterpret_cast<CLuaContext*>(user)->DeliverChange(*element, slot);
    return true;
}

void CLuaContext::DeliverChange(CElement& element, AttributeId slot)
{
    if (!mCurrentData)
        return;
    const ElementRef watched = element.GetElementID();
    const unsigned long typeId = element.GetKind()->kindId;
    const auto records = [this, typeId, slot]() -> TElementChangeMap* {
        if (!mCurrentData)
            return nullptr;
        auto type = mCurrentData->mChangeRegistrations.find(typeId);
        if (type == mCurrentData->mChangeRegistrations.end())
            return nullptr;
        auto attribute = type->second.find(slot);
        return attribute == type->second.end() ? nullptr : &attribute->second;
    };
    TElementChangeMap* map = records();
    if (!map)
        return;
    const size_t count = map->count(watched);
    // Taken one after another from the first: a callback may withdraw registrations.
    for (size_t i = 0; i < count; ++i) {
        map = records();
        if (!map || map->count(watched) <= i)
            return;
        auto it = map->equal_range(watched).first;
        std::advance(it, long(i));
        const SRegisterForChangeData record = it->second;
        CLuaState* state = mCurrentData->mState;
        lua_State* L = state->GetInterpreter();
        const int top = lua_gettop(L);
        PushElementObject(record.owner);
        mChangeArguments[0] = state->ReadVariant(-1);
        PushElementObject(watched);
        mChangeArguments[1] = state->ReadVariant(-1);
        lua_pushstring(L, record.attributeName.c_str());
        mChangeArguments[2] = state->ReadVariant(-1);
        // The value as the element's object reads it by name, in a protected call.
        lua_pushcfunction(L, [](lua_State* S) -> int {
            lua_gettable(S, 1);
            return 1;
        });
        lua_pushvalue(L, top + 2);
        lua_pushvalue(L, top + 3);
        if (lua_pcall(L, 2, 1, 0) != 0) {
            lua_pop(L, 1);
            lua_pushnil(L);
        }
        mChangeArguments[3] = state->ReadVariant(-1);
        CLuaFunction function = record.function;
        mResult.clear();
        if (!CallFunction(function, mChangeArguments, mResult))
            NotifyError(mResult.c_str());
        lua_settop(L, top);
    }
}

} // namespace Kivra
