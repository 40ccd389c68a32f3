/*
 * Turns a locomotion description into indented XML text and supplies a ready-made one with two
 * contexts. Write puts out the definition's own fields first and then the contexts, passing both
 * through WriteFields so that they follow the same escaping and order. It only returns the text;
 * Path gives the matching asset name, and saving the text under it is left to the caller.
 */
#include "tests/support/LocomotionWriter.h"

#include "tests/support/XmlEscape.h"

namespace LocomotionWrite {

namespace {

// Writes one element per pair in list order, and a name listed twice is written twice. Values are
// escaped but names go in as they stand, so a name must already be a valid element name.
void WriteFields(std::string& out, const Fields& fields, const char* indent)
{
    for (const auto& [name, value] : fields)
        out += std::string(indent) + "<" + name + ">" + TestXml::Escape(value) + "</" + name + ">\n";
}

} // namespace

std::string Path(const std::string& name) { return "Shared/Locomotion/" + name + ".locomotion.xml"; }

std::string Write(const Locomotion& locomotion)
{
    std::string out = "<Locomotion>\n";
    WriteFields(out, locomotion.fields, "  ");
    // Without contexts the list element is left out altogether, not written empty.
    if (!locomotion.contexts.empty()) {
        out += "  <mContextList>\n";
        for (const Context& c : locomotion.contexts) {
            out += "    <LocomotionContext>\n";
            // The name has its own member and is written ahead of the fields, so it should not be
            // listed among them as well.
            out += "      <mContextName>" + TestXml::Escape(c.name) + "</mContextName>\n";
            WriteFields(out, c.fields, "      ");
            out += "    </LocomotionContext>\n";
        }
        out += "  </mContextList>\n";
    }
    out += "</Locomotion>\n";
    return out;
}

Locomotion NavAndCombat()
{
    Locomotion l;
    // Values are text and reach the file digit for digit, so 3.14159265 is not rounded on the way.
    // Field names are plain strings too: a misspelt one still compiles and is written as spelt.
    l.fields = {{"mfNormalNavSpeedFactorOld", "0.25"},
                {"mfNormalNavSpeedFactorNew", "0.75"},
                {"mfNormalNavMinSpeed", "0.5"},
                {"mfNormalNavMaxSpeed", "4"},
                {"mfNormalNavBlendSpeed", "4"},
                {"mfNormalNavSlowTurnMaxSpeed", "360"},
                {"mfNormalNavSlowTurnRange", "90"},
                {"mfNormalNavIdleTurnSpeedTolerance", "1"},
                {"mfNormalNavIdleTurnAngleToleranceDeg", "45"},
                {"mfNormalNavSharpTurn180AngleToleranceDeg", "150"},
                {"mfNormalNavIdleSpeedThreshold", "0.3"},
                {"mfIdleTurnSpeed", "3.14159265"},
                {"mfStrafeNormalNavSlowTurnMaxSpeed", "180"},
                {"mfStrafeNormalNavSlowTurnRange", "0"},
                {"mfStrafeNormalNavMinSpeed", "0.5"},
                {"mfStrafeNormalNavMaxSpeed", "2"},
                {"mJumpForwardLaunchChore", "Jump"}};
    // Three of these names, mfNormalNavSpeedFactorOld, mfNormalNavMaxSpeed and
    // mfStrafeNormalNavSlowTurnMaxSpeed, also appear in the definition's list with other values.
    // Both are written, each at its own level, so a test can tell which one was used.
    Context nav{"Nav",
                {{"mDirectNormalNavChore", "Locomotion"},
                 {"mDirectNormalNavBlock", "Run"},
                 {"mDirectNormalNavIdleChore", "Locomotion"},
                 {"mDirectNormalNavIdleBlock", "Idle"},
                 {"mDirectNormalNavIdleTurnChore", "Locomotion"},
                 {"mDirectNormalNavIdleTurnBlock", "IdleTurn"},
                 {"mDirectSharpTurn180Chore", "Locomotion"},
                 {"mDirectSharpTurn180Block", "TurnBack"},
                 {"mDirectIdleToNormalNavChore", "Locomotion"},
                 {"mDirectIdleToNormalNavBlock", "Start"},
                 {"mDirectNormalNavToIdleChore", "Locomotion"},
                 {"mDirectNormalNavToIdleBlock", "Stop"},
                 {"mDirectNormalNavStepChore", "Locomotion"},
                 {"mDirectNormalNavStepBlock", "Step"},
                 {"mDirectIdleBaseChore", "Locomotion"},
                 {"mDirectIdleBaseBlock", "Idle"},
                 {"mDirectStrafeNormalNavChore", "Strafe"},
                 {"mDirectStrafeNormalNavBlock", "Move"},
                 {"mDirectStrafeIdleChore", "Strafe"},
                 {"mDirectStrafeIdleBlock", "Idle"},
                 {"mfNormalNavSpeedFactorOld", "-0.5"},
                 {"mfNormalNavMaxSpeed", "-1"},
                 {"mfStrafeNormalNavSlowTurnMaxSpeed", "3.14"},
                 {"mReenterCurrentStateOnContextSwitch", "1"}}};
    // These two fields are all the file holds for this context besides its name; whatever else it
    // ends up with comes from the reader.
    Context combat{"Combat", {{"mDirectNormalNavChore", "Combat"}, {"mDirectNormalNavBlock", "Run"}}};
    // The order here is the order in the file, so Nav has index 0 and Combat index 1.
    l.contexts = {nav, combat};
    return l;
}

} // namespace LocomotionWrite
