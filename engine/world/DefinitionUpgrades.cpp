/*
 * Rewrites the XML text of older definitions into the current layout before the ordinary reader
 * parses it. InstallDefinitionUpgradeReaders puts a reader on each affected type; the reader
 * copies the text, edits it according to its version number and ends in ReadCurrent, with prefabs,
 * marker sets, marker specs and actors going through ConvertMarkerSetText first. The edits are
 * plain string searches, not parsing, so tags have to match character for character and the first
 * match in the text is the one used. An edit that does not find its tags mostly leaves the text
 * alone.
 */
#include "engine/world/DefinitionUpgrades.h"

#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Morvek {

namespace {

using Def::DefAssetNames;
using Def::DefTypeHandle;

// Touches one occurrence only, so a start tag and its end tag each need a call of their own.
void ReplaceFirst(std::string& text, const char* from, const char* to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, std::strlen(from), to);
}

// The name of the text's first element: the element the reader captured.
std::string RootElement(const std::string& text)
{
    size_t at = 0;
    // Declarations and comment openings are stepped over one '<' at a time: in "<?xml
    // version="1.0"?><Actor>" the first '<' is skipped and the second gives "Actor".
    while ((at = text.find('<', at)) != std::string::npos && (text.compare(at, 2, "<?") == 0 || text.compare(at, 4, "<!--") == 0))
        ++at;
    if (at == std::string::npos)
        return {};
    // Stopping at blanks and '/' as well as '>' keeps attributes and a self-closing slash out of
    // the name.
    const size_t end = text.find_first_of(" \t\r\n/>", at + 1);
    return end == std::string::npos ? std::string() : text.substr(at + 1, end - at - 1);
}

bool ReadCurrent(void* block, DefTypeHandle type, const std::string& text, DefAssetNames* names)
{
    return Def::DefXMLReadDefinitionText(block, type, RootElement(text).c_str(), text.c_str(), names);
}

// The text between the first start tag and the first end tag of a name, or false.
bool ElementText(const std::string& text, const char* name, size_t& begin, size_t& end)
{
    // Only a start tag without attributes matches. In "<mScale>1 2 3</mScale>" begin is 8 and end
    // is 13. An empty element also succeeds, with begin equal to end, which is why callers test
    // end > begin.
    const std::string open = std::string("<") + name + ">", close = std::string("</") + name + ">";
    const size_t a = text.find(open);
    const size_t b = a == std::string::npos ? a : text.find(close, a);
    if (b == std::string::npos)
        return false;
    begin = a + open.size();
    end = b;
    return true;
}

// Ability fields of the first version regroup into their check, brain, start event, affect check and execution.
void RegroupAbility(std::string& t)
{
    // Fields are copied, not moved, so one field can serve several groups, as usageFlags does for
    // both checks. Each copy lands directly behind the group's start tag, so the fields end up in
    // the reverse of the order listed.
    const auto copy = [&](const char* group, const char* field) {
        const std::string start = std::string("<") + field + ">", end = std::string("</") + field + ">";
        CopyElementAfter(t, group, start.c_str(), end.c_str());
    };
    // Each group is anchored on the end tag of the one before it, so these calls have to keep
    // their order: without the initiate check there would be no place for the brain, and so on
    // down to the execution.
    EnsureElementAfter(t, "<Ability>", "<mInitiateCheck>", "</mInitiateCheck>");
    for (const char* f : {"funcTarget", "strAddZFromThisAnimToRange", "fMaxRange", "fMinRange", "fMaxAngle",
                          "bCanBeUsedWhileMoving", "socialFlags", "usageFlags"})
        copy("<mInitiateCheck>", f);
    EnsureElementAfter(t, "</mInitiateCheck>", "<mBrain>", "</mBrain>");
    EnsureElementAfter(t, "</mBrain>", "<mStartEvent>", "</mStartEvent>");
    for (const char* f : {"strChore", "strMoveSetSignal"})
        copy("<mStartEvent>", f);
    EnsureElementAfter(t, "</mStartEvent>", "<mAffectCheck>", "</mAffectCheck>");
    for (const char* f : {"usageFlags", "socialEffectFlags"})
        copy("<mAffectCheck>", f);
    EnsureElementAfter(t, "</mAffectCheck>", "<mExecution>", "</mExecution>");
    // The start tag is given without its '>' so that it also matches when it carries attributes.
    CopyElementAfter(t, "<mExecution>", "<funcAbility", "</funcAbility>");
    for (const char* f : {"strHardpoint", "keyParticle", "keyAttachGroup", "strTriggerName"})
        copy("<mExecution>", f);
}

// A marker's actor key of the first version becomes its "mkeyActor" attribute.
void MoveActorKey(std::string& t)
{
    const size_t start = t.find("<mkeyActor>");
    const size_t close = start == std::string::npos ? start : t.find("</mkeyActor>", start);
    if (close == std::string::npos)
        return;
    // 11 is the length of "<mkeyActor>", and the 12 below that of its end tag.
    const std::string content = t.substr(start + 11, close - start - 11);
    size_t cut = close + 12;
    // The cut runs on to the next tag, so the blanks behind the old element go with it.
    const size_t next = t.find('<', cut);
    cut = next == std::string::npos ? t.size() : next;
    t.erase(start, cut - start);
    // The element is already gone by now: a marker of another type, or one with an empty key, just
    // loses it.
    if (t.find("<mMarkerType enum=\"Actor\"") == std::string::npos || content.empty())
        return;
    if (t.find("<mMarkerAttribs>") == std::string::npos) {
        t += "<mMarkerAttribs><mTagValues count=\"1\"></mTagValues></mMarkerAttribs>";
    } else {
        const char* counted = "<mTagValues count=\"";
        const size_t at = t.find(counted);
        if (at != std::string::npos) {
            // Raises the stored count to cover the entry added below: count="2" becomes count="3".
            const size_t digits = at + std::strlen(counted);
            const size_t quote = t.find('"', digits);
            if (quote != std::string::npos)
                t.replace(digits, quote - digits, std::to_string(std::atoi(t.c_str() + digits) + 1));
        }
    }
    // Placed before the end tag, the new entry becomes the last one in the list, behind those
    // already there.
    const size_t end = t.find("</mTagValues>");
    if (end != std::string::npos)
        t.insert(end, "<E><tag name=\"mkeyActor\">" + content + "</tag></E>");
}

bool ReadThree(const std::string& t, const char* name, float (&v)[3])
{
    size_t begin = 0, end = 0;
    // All three numbers have to parse, separated by blanks; an empty or shorter element counts as
    // a failure.
    return ElementText(t, name, begin, end) && end > begin &&
           std::sscanf(t.substr(begin, end - begin).c_str(), "%f %f %f", &v[0], &v[1], &v[2]) == 3;
}

void WriteThree(std::string& t, const char* name, const float (&v)[3])
{
    size_t begin = 0, end = 0;
    if (!ElementText(t, name, begin, end))
        return;
    // Nine significant digits give back the very float that was written.
    char text[96];
    std::snprintf(text, sizeof text, "%.9g %.9g %.9g", double(v[0]), double(v[1]), double(v[2]));
    t.replace(begin, end - begin, text);
}

// An old portal marker stood at its centre with half its size: it moves down
// to the middle of its lower edge and takes its full size.
void MovePortalToItsLowerEdge(std::string& t)
{
    if (t.find("<mMarkerType enum=\"Portal\">") == std::string::npos)
        return;
    float p[3], o[3], s[3];
    // All three vectors are read before anything is written, so a marker lacking one of them keeps
    // its text unchanged instead of being half converted.
    if (!ReadThree(t, "mPosition", p) || !ReadThree(t, "mOrientation", o) || !ReadThree(t, "mScale", s))
        return;
    const VintraMath::Quat q(o[0], o[1], o[2], 1.0f);
    VintraMath::Mat44 basis;
    VintraMath::QuatBasis_UA(basis.m[0], basis.m[1], basis.m[2], q);
    const float down[4] = {0.0f, -1.0f, 0.0f, 0.0f};
    float d[4] = {};
    VintraMath::Mat33MulVec3_UA(d, basis, down);
    // The quaternion is built from three numbers with w set to 1, so the turned direction need not
    // have unit length; it must have before it is multiplied by a distance.
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length > 0.0f)
        d[0] /= length, d[1] /= length, d[2] /= length;
    // The old y scale is half the height, so moving down by it reaches the lower edge. Position
    // (0, 5, 0), no rotation and scale (1, 2, 1) give position (0, 3, 0) and scale (2, 4, 2).
    const float position[3] = {p[0] + d[0] * s[1], p[1] + d[1] * s[1], p[2] + d[2] * s[1]};
    const float scale[3] = {2 * s[0], 2 * s[1], 2 * s[2]};
    WriteThree(t, "mPosition", position);
    WriteThree(t, "mScale", scale);
}

bool ConvertAndRead(std::string& t, const char* root, void* block, DefTypeHandle type, DefAssetNames* names)
{
    // The text is converted in place, and nothing is read into the block when the conversion
    // fails.
    return ConvertMarkerSetText(t, root) && ReadCurrent(block, type, t, names);
}

bool LightReader(void* block, DefTypeHandle type, int version, const char* text, DefAssetNames* names)
{
    std::string t = text;
    // Only the first version used the old tag name; later text goes to the reader as it is.
    if (version == 0) {
        ReplaceFirst(t, "<mColor>", "<mDiffuse>");
        ReplaceFirst(t, "</mColor>", "</mDiffuse>");
    }
    return ReadCurrent(block, type, t, names);
}

bool PrefabReader(void* block, DefTypeHandle type, int, const char* text, DefAssetNames* names)
{
    std::string t = text;
    return ConvertAndRead(t, "Prefab", block, type, names);
}

bool MarkerSetReader(void* block, DefTypeHandle type, int, const char* text, DefAssetNames* names)
{
    std::string t = text;
    return ConvertAndRead(t, "MarkerSet", block, type, names);
}

bool MarkerSpecReader(void* block, DefTypeHandle type, int version, const char* text, DefAssetNames* names)
{
    std::string t = text;
    // The steps build on each other: version 0 takes both, version 1 only the portal move, later
    // ones neither. The version test matters because a second portal move would shift and double
    // the marker again.
    if (version == 0)
        MoveActorKey(t);
    if (version <= 1)
        MovePortalToItsLowerEdge(t);
    return ConvertAndRead(t, "MarkerSpec", block, type, names);
}

bool ActorReader(void* block, DefTypeHandle type, int version, const char* text, DefAssetNames* names)
{
    std::string t = text;
    // These two elements are dropped together with their content; nothing takes their place.
    if (version == 0) {
        RemoveElement(t, "mModelFile");
        RemoveElement(t, "mHavokFile");
    }
    return ConvertAndRead(t, "Actor", block, type, names);
}

bool AbilityReader(void* block, DefTypeHandle type, int version, const char* text, DefAssetNames* names)
{
    std::string t = text;
    if (version == 0)
        RegroupAbility(t);
    return ReadCurrent(block, type, t, names);
}

bool VolumeReader(void* block, DefTypeHandle type, int version, const char* text, DefAssetNames* names)
{
    std::string t = text;
    size_t begin = 0, end = 0;
    // Applies only to first-version text that holds a volume element: whatever stood in a
    // non-empty extent is replaced.
    if (version == 0 && t.find("<volume>") != std::string::npos && ElementText(t, "mExtent", begin, end) && end > begin)
        t.replace(begin, end - begin, "1,1,1");
    return ReadCurrent(block, type, t, names);
}

// The old corners go; the sector names come as empty elements before the block's end.
bool PortalReader(void* block, DefTypeHandle type, int version, const char* text, DefAssetNames* names)
{
    std::string t = text;
    if (version == 0) {
        RemoveElement(t, "mNormal");
        RemoveElement(t, "mCornerPt1");
        RemoveElement(t, "mCornerPt2");
        // The last end tag in the text is taken as the block's own, so the new elements land
        // inside it as its last children.
        const size_t close = t.rfind("</");
        if (close != std::string::npos)
            t.insert(close, "<mSector1></mSector1><mSector2></mSector2>");
    }
    return ReadCurrent(block, type, t, names);
}

void Install(const char* typeName, Def::DefXMLConvertFn reader)
{
    // A type name that is not registered is skipped silently, so the types have to exist before
    // the readers are installed.
    if (Def::DEF_MAP* type = Def::DefGetType(Def::DefTypeFromName(typeName)))
        type->mXMLConvert = reader;
}

} // namespace

void RemoveElement(std::string& text, const char* name)
{
    const std::string open = std::string("<") + name + ">", close = std::string("</") + name + ">";
    // Both tags are searched from the start of the text, and an end tag that comes before the
    // start tag leaves everything as it was. "a<x>1</x>b" without x is "ab".
    const size_t a = text.find(open);
    const size_t b = text.find(close);
    if (a == std::string::npos || b == std::string::npos || b < a)
        return;
    text.erase(a, b + close.size() - a);
}

void EnsureElementAfter(std::string& text, const char* anchor, const char* startTag, const char* endTag)
{
    // A group that is already present is kept with its content, so calling this twice adds nothing
    // the second time.
    if (text.find(startTag) != std::string::npos)
        return;
    const size_t at = text.find(anchor);
    if (at != std::string::npos)
        text.insert(at + std::strlen(anchor), std::string("\n") + startTag + "\n\t" + endTag);
}

void CopyElementAfter(std::string& text, const char* anchor, const char* startTag, const char* endTag)
{
    const size_t start = text.find(startTag);
    const size_t end = start == std::string::npos ? start : text.find(endTag, start);
    const size_t at = text.find(anchor);
    if (end == std::string::npos || at == std::string::npos)
        return;
    // The element is taken out as a string first, because the insertion may shift the positions
    // found above. The source stays where it was.
    const std::string element = text.substr(start, end + std::strlen(endTag) - start);
    text.insert(at + std::strlen(anchor), element);
}

void InstallDefinitionUpgradeReaders()
{
    // The light types share one reader, as the same renamed colour element applies to all of them.
    for (const char* light : {"DT_LIGHT", "DT_LIGHTEFECTS", "DT_SPOTLIGHT", "DT_AMBIENTLIGHT", "DT_POINTLIGHT",
                              "DT_DIRECTIONALLIGHT", "DT_LIGHTOPTIONS"})
        Install(light, LightReader);
    Install("DT_PREFAB", PrefabReader);
    Install("DT_MARKER_SET", MarkerSetReader);
    Install("DT_MARKER_SPEC", MarkerSpecReader);
    Install("DT_ACTOR", ActorReader);
    Install("DT_ABILITY", AbilityReader);
    Install("DT_VOLUME", VolumeReader);
    Install("DT_PORTAL", PortalReader);
}

} // namespace Morvek
