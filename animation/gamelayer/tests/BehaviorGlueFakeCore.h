#pragma once
// A stand-in for the game's behaviour glue in the animation component's
// slots, for tests that want characters to go physical without the kit: it
// keeps free bodies per body type, behaviours it refuses, and what runs on
// each character with the values it was started with. Bind saves the slots
// it replaces and Unbind puts them back.
//
// Its characters and blocks are of the concrete types the includer names
// before including this, as BehaviorGlueFake::Character (with public
// `active` and `partCount`) and BehaviorGlueFake::Block: the game's manager
// and block in the game's tests, the animation layer's doubles in its own.

#include "animation/gamelayer/AnimationComp.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace BehaviorGlueFake {

struct Running {
    uint32_t nameCrc = 0;
    Block params;
    uint32_t userValue = 0, typeFlags = 0, collisionWord = 0;
};

struct State {
    // Looked up by hash: the benchmarks ask for hundreds of characters a frame.
    std::unordered_map<uint32_t, int32_t> freeBodies;  // by body type
    std::set<uint32_t> refused;                        // behaviours the kit has not
    std::unordered_map<const BehaviorCharacter*, uint32_t> bodyType;
    std::unordered_map<const BehaviorCharacter*, std::vector<Running>> running;
    // Every start and stop the glue was asked for, in order (refused starts too).
    std::vector<std::pair<const BehaviorCharacter*, uint32_t>> starts, stops;
    Morvek::AnimationCompServices saved;
    bool bound = false;
};

inline State& Get()
{
    static State state;
    return state;
}

// Gives the character a body type without any registry.
inline void Init(BehaviorCharacter& character, uint32_t bodyTypeCrc)
{
    Get().bodyType[&character] = bodyTypeCrc;
    static_cast<Character&>(character).partCount = 1;
}

inline const Running* FindRunning(const BehaviorCharacter* character, uint32_t nameCrc)
{
    auto const it = Get().running.find(character);
    if (it == Get().running.end())
        return nullptr;
    for (Running const& r : it->second)
        if (r.nameCrc == nameCrc)
            return &r;
    return nullptr;
}
inline bool IsRunning(const BehaviorCharacter* character, uint32_t nameCrc) { return FindRunning(character, nameCrc) != nullptr; }
inline int CountOf(std::vector<std::pair<const BehaviorCharacter*, uint32_t>> const& log,
                   const BehaviorCharacter* character,
                   uint32_t nameCrc)
{
    return int(std::count(log.begin(), log.end(), std::make_pair(character, nameCrc)));
}
inline int StartCount(const BehaviorCharacter* character, uint32_t nameCrc) { return CountOf(Get().starts, character, nameCrc); }
inline int StopCount(const BehaviorCharacter* character, uint32_t nameCrc) { return CountOf(Get().stops, character, nameCrc); }

// A start by name or by record: a body is taken when none is held, and what
// runs is recorded with its values.
inline bool Start(BehaviorCharacter& glued, uint32_t nameCrc, BehaviorParams const* params, uint32_t userValue,
                  uint32_t typeFlags, uint32_t collisionWord)
{
    Character& character = static_cast<Character&>(glued);
    State& st = Get();
    st.starts.emplace_back(&character, nameCrc);
    auto const type = st.bodyType.find(&character);
    if (st.refused.count(nameCrc) || type == st.bodyType.end() || type->second == 0)
        return false;
    if (!character.active) {
        int32_t& free = st.freeBodies[type->second];
        if (free <= 0)
            return false;
        --free;
        character.active = true;
    }
    Running r;
    r.nameCrc = nameCrc;
    if (params)
        r.params.CopyFrom(*params);  // a block of another kind leaves it cleared
    r.userValue = userValue, r.typeFlags = typeFlags, r.collisionWord = collisionWord;
    std::vector<Running>& list = st.running[&character];
    list.erase(std::remove_if(list.begin(), list.end(), [&](Running const& x) { return x.nameCrc == nameCrc; }),
               list.end());
    list.push_back(r);
    return true;
}

inline bool Stop(BehaviorCharacter& character, uint32_t nameCrc)
{
    Get().stops.emplace_back(&character, nameCrc);
    std::vector<Running>& list = Get().running[&character];
    auto const before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(), [&](Running const& x) { return x.nameCrc == nameCrc; }),
               list.end());
    return list.size() != before;
}

inline void Bind()
{
    State& s = Get();
    Morvek::AnimationCompServices& a = Morvek::GetAnimationCompServices();
    if (!s.bound)
        s.saved = a;
    s.bound = true;
    a.createBehaviorCharacter = []() -> BehaviorCharacter* { return new Character; };
    a.newBehaviorParams = []() -> BehaviorParams* { return new Block; };
    a.initBehaviorCharacter = [](BehaviorCharacter& character, uint32_t bodyTypeCrc, const char*,
                                 Morvek::Animation::Controller*, const void*, bool) {
        Init(character, bodyTypeCrc);
        return bodyTypeCrc != 0;
    };
    a.canActivateBehavior = [](BehaviorCharacter const& character) {
        auto const type = Get().bodyType.find(&character);
        return character.IsActive() || (type != Get().bodyType.end() && Get().freeBodies[type->second] > 0);
    };
    a.startMacroBehavior = [](BehaviorCharacter& character, uint32_t nameCrc, Morvek::ChoreManager*,
                              BehaviorParams const* params, uint32_t userValue, uint32_t typeFlags,
                              uint32_t collisionWord) {
        return Start(character, nameCrc, params, userValue, typeFlags, collisionWord);
    };
    a.startMacroBehaviorRecord = [](BehaviorCharacter& character, BehaviorMacroRecord const& record,
                                    Morvek::ChoreManager*, BehaviorParams const* params, uint32_t userValue,
                                    uint32_t typeFlags, uint32_t collisionWord) {
        return Start(character, record.nameCrc, params, userValue, typeFlags, collisionWord);
    };
    a.stopMacroBehavior = [](BehaviorCharacter& character, uint32_t nameCrc) { return Stop(character, nameCrc); };
    a.stopMacroBehaviorRecord = [](BehaviorCharacter& character, BehaviorMacroRecord const& record) {
        return Stop(character, record.nameCrc);
    };
    a.stopAllBehaviours = [](BehaviorCharacter& character) {
        Get().running[&character].clear();
        return character.IsActive();
    };
    a.deactivateBehavior = [](BehaviorCharacter& glued, Morvek::ChoreManager*) {
        Character& character = static_cast<Character&>(glued);
        Get().running[&character].clear();
        if (!character.active)
            return false;
        character.active = false;
        ++Get().freeBodies[Get().bodyType[&character]];
        return true;
    };
}

inline void Unbind()
{
    State& s = Get();
    if (s.bound) {
        Morvek::AnimationCompServices& a = Morvek::GetAnimationCompServices();
        a.createBehaviorCharacter = s.saved.createBehaviorCharacter;
        a.newBehaviorParams = s.saved.newBehaviorParams;
        a.initBehaviorCharacter = s.saved.initBehaviorCharacter;
        a.canActivateBehavior = s.saved.canActivateBehavior;
        a.startMacroBehavior = s.saved.startMacroBehavior;
        a.stopMacroBehavior = s.saved.stopMacroBehavior;
        a.startMacroBehaviorRecord = s.saved.startMacroBehaviorRecord;
        a.stopMacroBehaviorRecord = s.saved.stopMacroBehaviorRecord;
        a.stopAllBehaviours = s.saved.stopAllBehaviours;
        a.deactivateBehavior = s.saved.deactivateBehavior;
    }
    s = State();
}

} // namespace BehaviorGlueFake
