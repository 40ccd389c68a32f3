#pragma once
// The state-machine template of the movement code. A machine is a table of
// states, each with up to four operations that are member functions of the
// owning class; it holds no run state, so the owner's running position is a
// separate instance that the owner keeps and hands to every call. State ids
// are the name CRCs of the states' names; kNoState means no state as an id
// and no transition as a result.

#include <cstdint>
#include <map>
#include <memory>
#include <type_traits>

namespace Morvek {

constexpr uint32_t kNoState = 0xFFFFFFFFu;

struct StateDataDefault {
    const char* name;                // the state's name (not owned)
};

class StateController;

struct StateMachineInstance {
    uint32_t currentState = kNoState;
    uint32_t previousState = kNoState;   // the state left by the last transition
    float timeInState = 0.0f;            // the owner advances it; every transition sets it to 0
    const StateController* controller = nullptr;
    void* owner = nullptr;
};

class StateController {
public:
    virtual ~StateController() = default;
    // Each returns the id of the state entered by the call, or kNoState.
    virtual uint32_t Advance(StateMachineInstance& instance, uint32_t forced) const = 0;   // forced: kNoState, or a manual transition
    virtual uint32_t OnEvent(StateMachineInstance& instance, void* event, uint32_t forced) const = 0;
    virtual uint32_t ReenterCurrentState(StateMachineInstance& instance) const = 0;        // enter only, no exit

    uint32_t initialState = kNoState;    // the state new instances enter first

protected:
    std::unique_ptr<StateMachineInstance> _CreateInstance(void* owner) const;   // not yet in any state
};

// The operations of one state; any may be null. update and event return
// the next state's id, or -1 to stay; the results of enter and exit are ignored.
template <class Owner, class Data = const StateDataDefault, class Result = int>
struct StateOpsType {
    Result (Owner::*update)(Data&) = nullptr;
    Result (Owner::*enter)(Data&) = nullptr;
    Result (Owner::*exit)(Data&) = nullptr;
    Result (Owner::*event)(Data&, void*) = nullptr;
};

template <class Owner, class Data = const StateDataDefault, class Result = int>
class StateMachine : public StateController {
public:
    using StateData = std::remove_const_t<Data>;
    using Ops = StateOpsType<Owner, Data, Result>;
    struct State {
        Ops ops;
        StateData data;
        const char* name;
    };

    void AddState(uint32_t id, const char* name, const Ops& ops, const StateData& data);   // the first definition of an id stays
    const State* GetState(uint32_t id) const;                                               // null when unknown
    std::unique_ptr<StateMachineInstance> CreateInstance(Owner* owner) const;               // entered into initialState

    uint32_t Advance(StateMachineInstance& instance, uint32_t forced) const override;
    uint32_t OnEvent(StateMachineInstance& instance, void* event, uint32_t forced) const override;
    uint32_t ManualTransition(StateMachineInstance& instance, uint32_t id) const;          // kNoState when id is unknown, nothing changed
    uint32_t ReenterCurrentState(StateMachineInstance& instance) const override;

private:
    static Owner& OwnerOf(const StateMachineInstance& instance) { return *static_cast<Owner*>(instance.owner); }
    void Transition(StateMachineInstance& instance, const State& to, uint32_t toId) const;
    template <class Call>
    uint32_t Step(StateMachineInstance& instance, uint32_t forced, Call call) const;

    std::map<uint32_t, State> states;
};

template <class Owner, class Data, class Result>
void StateMachine<Owner, Data, Result>::AddState(uint32_t id, const char* name, const Ops& ops, const StateData& data)
{
    if (states.empty())
        initialState = id;
    states.emplace(id, State{ops, data, name});
}

template <class Owner, class Data, class Result>
auto StateMachine<Owner, Data, Result>::GetState(uint32_t id) const -> const State*
{
    const auto it = states.find(id);
    return it == states.end() ? nullptr : &it->second;
}

template <class Owner, class Data, class Result>
std::unique_ptr<StateMachineInstance> StateMachine<Owner, Data, Result>::CreateInstance(Owner* owner) const
{
    std::unique_ptr<StateMachineInstance> instance = _CreateInstance(owner);
    if (instance)
        ManualTransition(*instance, initialState);
    return instance;
}

// Exit runs while the instance still shows the old state, enter once it
// shows the new one with no time in it; a transition to the current state
// is a full restart.
template <class Owner, class Data, class Result>
void StateMachine<Owner, Data, Result>::Transition(StateMachineInstance& instance, const State& to, uint32_t toId) const
{
    if (const State* from = GetState(instance.currentState); from != nullptr && from->ops.exit != nullptr)
        (OwnerOf(instance).*(from->ops.exit))(from->data);
    instance.previousState = instance.currentState;
    instance.currentState = toId;
    instance.timeInState = 0.0f;
    if (to.ops.enter != nullptr)
        (OwnerOf(instance).*(to.ops.enter))(to.data);
}

template <class Owner, class Data, class Result>
template <class Call>
uint32_t StateMachine<Owner, Data, Result>::Step(StateMachineInstance& instance, uint32_t forced, Call call) const
{
    if (forced != kNoState)
        return ManualTransition(instance, forced);
    const State* current = GetState(instance.currentState);
    if (current == nullptr)
        return kNoState;
    const uint32_t next = call(*current);
    if (next == kNoState)
        return kNoState;
    const State* to = GetState(next);
    if (to == nullptr)
        return kNoState;
    // The operation may itself have forced a transition: the state current
    // now is the one left.
    Transition(instance, *to, next);
    return next;
}

template <class Owner, class Data, class Result>
uint32_t StateMachine<Owner, Data, Result>::Advance(StateMachineInstance& instance, uint32_t forced) const
{
    return Step(instance, forced, [&](const State& s) -> uint32_t {
        if (s.ops.update == nullptr)
            return kNoState;
        return uint32_t((OwnerOf(instance).*(s.ops.update))(s.data));
    });
}

template <class Owner, class Data, class Result>
uint32_t StateMachine<Owner, Data, Result>::OnEvent(StateMachineInstance& instance, void* event, uint32_t forced) const
{
    return Step(instance, forced, [&](const State& s) -> uint32_t {
        if (s.ops.event == nullptr)
            return kNoState;
        return uint32_t((OwnerOf(instance).*(s.ops.event))(s.data, event));
    });
}

template <class Owner, class Data, class Result>
uint32_t StateMachine<Owner, Data, Result>::ManualTransition(StateMachineInstance& instance, uint32_t id) const
{
    const State* to = GetState(id);
    if (to == nullptr)
        return kNoState;
    Transition(instance, *to, id);
    return id;
}

template <class Owner, class Data, class Result>
uint32_t StateMachine<Owner, Data, Result>::ReenterCurrentState(StateMachineInstance& instance) const
{
    const State* current = GetState(instance.currentState);
    if (current == nullptr)
        return kNoState;
    if (current->ops.enter != nullptr)
        (OwnerOf(instance).*(current->ops.enter))(current->data);
    return instance.currentState;
}

} // namespace Morvek
