/*
 * Plain value types that nest into a whole move set: conditions sit in exits, exits and the other
 * lists in macro states, and states in a MoveSet, which Write turns into text. The constructors
 * take the members most often given and default the rest, so a test can spell out a set in nested
 * braces. States refer to one another by name only, and keeping those names in step is up to the
 * caller.
 */
#pragma once
// Move-set files for tests: macro states with their exits and conditions,
// chores, abilities, reactions, signal sets and included move sets, written
// as the ".moveset.xml" definition text the definition reader takes.

#include <string>
#include <utility>
#include <vector>

namespace MoveSetWrite {

// Only the signal is required; whenTrue then defaults to true and is written as 1.
struct Condition {
    Condition(std::string signal, bool whenTrue = true) : signal(std::move(signal)), whenTrue(whenTrue) {}
    std::string signal;          // a "MovesetInSignals" name
    bool whenTrue;
};

// With no conditions given, the exit is written without a condition table.
struct Exit {
    Exit(std::string target, std::vector<Condition> conditions = {}, bool waitMicroState = false)
        : target(std::move(target)), conditions(std::move(conditions)), waitMicroState(waitMicroState) {}
    std::string target;
    std::vector<Condition> conditions;
    bool waitMicroState;
};

struct Chore {
    Chore(std::string chore, std::string block, bool overlay = false)
        : chore(std::move(chore)), block(std::move(block)), overlay(overlay) {}
    std::string chore;
    std::string block;
    bool overlay;
};

// By default the signal is set and not cleared on exit; both flags are written either way.
struct SignalSet {
    SignalSet(std::string signal, bool set = true, bool clearOnExit = false)
        : signal(std::move(signal)), set(set), clearOnExit(clearOnExit) {}
    std::string signal;          // a "MovesetOutSignals" name
    bool set;
    bool clearOnExit;
};

struct Ability {
    Ability(std::string asset, std::string groupEntry = {}) : asset(std::move(asset)), groupEntry(std::move(groupEntry)) {}
    std::string asset;           // an ability asset path
    std::string groupEntry;      // empty: none
};

// Parameters are (name, value) pairs kept in one list per value type, so a value's type is chosen
// by the list it is put in.
struct Reaction {
    struct Anim {
        std::string param, anim, block;
    };
    // The lists are told apart by position alone, so earlier ones must be passed as empty braces
    // to reach a later one: Reaction("Hit", {}, {{"count", 2}}) leaves floats empty and puts count
    // in ints.
    Reaction(std::string name, std::vector<std::pair<std::string, float>> floats = {},
             std::vector<std::pair<std::string, int>> ints = {}, std::vector<std::pair<std::string, bool>> bools = {},
             std::vector<std::pair<std::string, std::string>> parts = {}, std::vector<Anim> anims = {});
    std::string name;
    std::vector<std::pair<std::string, float>> floats;
    std::vector<std::pair<std::string, int>> ints;
    std::vector<std::pair<std::string, bool>> bools;
    std::vector<std::pair<std::string, std::string>> parts;
    std::vector<Anim> anims;
};

// The constructor covers just the name and exits; the remaining members are filled in afterwards.
// With both arguments defaulted, a state can also be made empty and built up step by step.
struct MacroState {
    MacroState(std::string name = {}, std::vector<Exit> exits = {}) : name(std::move(name)), exits(std::move(exits)) {}
    std::string name;
    std::vector<Exit> exits;
    std::vector<Chore> chores;
    std::vector<Ability> abilities;
    std::vector<Reaction> reactions;
    std::vector<SignalSet> onEnter;
    std::vector<SignalSet> onExit;
    std::vector<std::string> borrowedExits;   // useExitConditionsOfStates
    // Like hitReactionExits below, written as one plain value and left out when empty.
    std::string flyingHitReactionExits;
    std::string hitReactionExits;
    bool sameFrameChange = false;
    bool locomotionDisabled = false;
};

// States and includes keep their order in the file, and either list is left out when empty.
struct MoveSet {
    MoveSet(std::string startState = {}, std::vector<MacroState> states = {}, std::vector<std::string> includes = {})
        : startState(std::move(startState)), states(std::move(states)), includes(std::move(includes)) {}
    std::string startState;
    std::vector<MacroState> states;
    std::vector<std::string> includes;        // move-set asset paths
};

std::string Path(const std::string& name);    // "Plenk/Movesets/<name>.moveset.xml"
std::string Write(const MoveSet& moveSet);

} // namespace MoveSetWrite
