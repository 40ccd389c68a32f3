/*
 * Turns a MoveSet into XML text by nesting small string builders. Write calls Table for the
 * states, Table calls StateText for each one, and StateText uses Table again for its chores,
 * reactions, exits and signal sets. Field escapes values at the innermost level, so the outer
 * levels join finished text and must not escape it again.
 */
#include "tests/support/MoveSetWriter.h"

#include "tests/support/XmlEscape.h"

namespace MoveSetWrite {

namespace {

// Always writes the element, even for an empty value; callers that want it left out test for that
// first. Only the value is escaped, not the name.
std::string Field(const std::string& name, const std::string& value)
{
    return "<" + name + ">" + TestXml::Escape(value) + "</" + name + ">";
}

std::string Flag(const std::string& name, bool value) { return Field(name, value ? "1" : "0"); }

// A table: one "E" element per item, or nothing when it is empty.
template <class T, class F>
std::string Table(const std::string& name, const std::vector<T>& items, F&& item)
{
    // An empty list leaves no trace in the text, so the reader sees the table as absent, not as
    // present with no items.
    if (items.empty())
        return {};
    std::string out = "<" + name + ">";
    // The item's text goes in unescaped because it usually holds elements of its own. A callback
    // that returns a bare string has to escape it itself.
    for (const T& t : items)
        out += "<E>" + item(t) + "</E>";
    return out + "</" + name + ">";
}

std::string SignalSets(const std::string& name, const std::vector<SignalSet>& sets)
{
    return Table(name, sets, [](const SignalSet& s) {
        return Field("strSignalName", s.signal) + Flag("bSet", s.set) + Flag("bClearOnExit", s.clearOnExit);
    });
}

// Each parameter type has its own table, so order is kept within a type but not between types.
std::string ReactionText(const Reaction& r)
{
    std::string out = Field("strReactionName", r.name);
    out += Table("tFloatParams", r.floats, [](const auto& p) {
        // std::to_string writes a float with six decimals: 0.25 becomes 0.250000, and a value such
        // as 0.0000001 becomes 0.000000.
        return Field("strParamName", p.first) + Field("fValue", std::to_string(p.second));
    });
    out += Table("tIntParams", r.ints, [](const auto& p) {
        return Field("strParamName", p.first) + Field("iValue", std::to_string(p.second));
    });
    out += Table("tBoolParams", r.bools, [](const auto& p) { return Field("strParamName", p.first) + Flag("bValue", p.second); });
    out += Table("tPartParams", r.parts, [](const auto& p) {
        return Field("strParamName", p.first) + Field("strPartName", p.second);
    });
    out += Table("tAnimParams", r.anims, [](const Reaction::Anim& a) {
        return Field("strParamName", a.param) + Field("strAnimName", a.anim) + Field("strBlockName", a.block);
    });
    return out;
}

std::string StateText(const MacroState& s)
{
    std::string out = Field("strStateName", s.name) + Flag("bSameFrameStateChange", s.sameFrameChange) +
                      Flag("bLocomotionDisabled", s.locomotionDisabled);
    out += Table("useExitConditionsOfStates", s.borrowedExits,
                 [](const std::string& n) { return Field("useExitConditionsOfState", n); });
    // These two are single strings, not tables, so they need their own test to be left out when
    // empty.
    if (!s.flyingHitReactionExits.empty())
        out += Field("flyingHitReactionExitConditions", s.flyingHitReactionExits);
    if (!s.hitReactionExits.empty())
        out += Field("hitReactionExitConditions", s.hitReactionExits);
    out += Table("tChores", s.chores, [](const Chore& c) {
        return Field("strChoreName", c.chore) + Field("strBlockName", c.block) + Flag("bOverlay", c.overlay);
    });
    out += Table("tReactions", s.reactions, ReactionText);
    out += Table("tAbilities", s.abilities, [](const Ability& a) {
        // The asset is written even when empty, the group entry only when it has text.
        std::string text = Field("keyAbility", a.asset);
        if (!a.groupEntry.empty())
            text += Field("keygroupString", a.groupEntry);
        return text;
    });
    // Conditions form a table inside each exit. An exit to "Run" on the signal "Go" gives the
    // target Run, a wait flag of 0 and one condition holding Go and 1; an exit without conditions
    // has no tConditions element.
    out += Table("tNextMacroStates", s.exits, [](const Exit& e) {
        return Field("strStateName", e.target) + Flag("bWaitMicroStateFinished", e.waitMicroState) +
               Table("tConditions", e.conditions, [](const Condition& c) {
                   return Field("strSignalName", c.signal) + Flag("bWhenTrue", c.whenTrue);
               });
    });
    out += SignalSets("tOnEnterSignalSets", s.onEnter);
    out += SignalSets("tOnExitSignalSets", s.onExit);
    return out;
}

} // namespace

// The parameters share the members' names: in each initialiser the outer name is the member and
// the inner one the parameter. The body must not read the parameters, as they have been moved from
// by then.
Reaction::Reaction(std::string name, std::vector<std::pair<std::string, float>> floats,
                   std::vector<std::pair<std::string, int>> ints, std::vector<std::pair<std::string, bool>> bools,
                   std::vector<std::pair<std::string, std::string>> parts, std::vector<Anim> anims)
    : name(std::move(name)), floats(std::move(floats)), ints(std::move(ints)), bools(std::move(bools)),
      parts(std::move(parts)), anims(std::move(anims))
{
}

std::string Path(const std::string& name) { return "Plenk/Movesets/" + name + ".moveset.xml"; }

std::string Write(const MoveSet& moveSet)
{
    // The start state is written even when empty, and is not checked against the names in the
    // states table.
    std::string out = "<?xml version=\"1.0\"?>\n<MoveSet>" + Field("strStartStateName", moveSet.startState);
    out += Table("tMacroStates", moveSet.states, StateText);
    // The items are bare paths that do not pass through Field, so the escaping is done here.
    out += Table("includedMoveSets", moveSet.includes, [](const std::string& p) { return TestXml::Escape(p); });
    return out + "</MoveSet>\n";
}

} // namespace MoveSetWrite
