/*
 * Implements the attribute tables of the EDL records and the lookups over tracks, blocks and
 * clips. A bind asks the record for its entries, offers each XML pair to them in order, stores
 * through the first entry whose name matches and finishes with postBind. Entries hold raw pointers
 * into the record, so a table is good only while that record stays where it is. Order carries
 * meaning: a clip lists its shared fields before its own, and an earlier entry hides a later one
 * of the same name. Curve lookups need tracks and curves to be complete, so linking comes after
 * reading.
 */
#include "engine/world/EdlInfo.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace Morvek {

// --- binding -----------------------------------------------------------------

bool EdlAttributeList::Attr::Apply(const char* attrName, const char* value) const
{
    // Comparison ignores case, so "Start" and "start" reach the same field.
    if (!name || !attrName || strcasecmp(name, attrName) != 0)
        return false;
    // An ignored entry still returns true below. The pair is thereby claimed, and no later entry
    // of that name can receive it.
    if (kind != kIgnored)
        Parse(value);
    return true;
}

// Converts the text by the entry's type. A number that does not parse leaves the field at its
// earlier value, so defaults survive bad input, while a bool falls to false instead.
void EdlAttributeList::Attr::Parse(const char* value) const
{
    // Entries without storage, such as the "user data" one, end here.
    if (!storage || !value)
        return;
    switch (type) {
    case kFloat: {
        // Parsed into a local first, so the field is written only after a successful conversion.
        float f;
        if (sscanf(value, "%f", &f) == 1)
            *static_cast<float*>(storage) = f;
        break;
    }
    case kInt: {
        int i;
        if (sscanf(value, "%d", &i) == 1)
            *static_cast<int32_t*>(storage) = i;
        break;
    }
    case kText: {
        // Without this check, size - 1 would wrap around to a huge unsigned count.
        if (size == 0)
            break;
        char* out = static_cast<char*>(storage);
        // strncpy adds no terminator when the value fills the space, hence the explicit zero after
        // it. A char[5] field given "linear" ends up holding "line".
        strncpy(out, value, size - 1);
        out[size - 1] = '\0';
        break;
    }
    case kBool: {
        // Only numbers count: "true" reads as 0, which stored files rely on.
        int i = 0;
        if (sscanf(value, "%d", &i) != 1)
            i = 0;
        *static_cast<bool*>(storage) = i != 0;
        break;
    }
    case kVector: {
        float* v = static_cast<EdlVector*>(storage)->v;
        // Components are stored as they are read: "1,2" sets the first two and leaves the third as
        // it was. The fourth is not touched.
        sscanf(value, "%f,%f,%f", &v[0], &v[1], &v[2]);
        break;
    }
    default:
        break;
    }
}

void EdlAttributeList::bindAttributes(Attrs&) {}

void EdlAttributeList::BindXmlAttributes(const char** pairs, EdlAttributeList* record)
{
    if (!record)
        return;
    // The table is built anew for this call because its entries point into this particular record.
    Attrs table;
    record->bindAttributes(table);
    // Stops at the first null name or value. Fields whose attribute is absent keep their values,
    // which lets a second element bind over a record that is already filled.
    for (const char** p = pairs; p && p[0] && p[1]; p += 2)
        for (const Attr& entry : table)
            if (entry.Apply(p[0], p[1]))
                break;
    // Runs even when there were no pairs, so work done in postBind does not depend on attributes
    // being present.
    record->postBind();
}

void EdlAttributeList::Bind(Attrs& out, const char* name, float& field, int32_t kind)
{
    out.push_back({name, kind, kFloat, &field, sizeof field});
}
void EdlAttributeList::Bind(Attrs& out, const char* name, int32_t& field, int32_t kind)
{
    out.push_back({name, kind, kInt, &field, sizeof field});
}
void EdlAttributeList::Bind(Attrs& out, const char* name, bool& field, int32_t kind)
{
    out.push_back({name, kind, kBool, &field, sizeof field});
}
void EdlAttributeList::Bind(Attrs& out, const char* name, EdlVector& field, int32_t kind)
{
    out.push_back({name, kind, kVector, &field, sizeof field});
}
// The capacity counts the terminator: a char[32] field keeps at most 31 characters.
void EdlAttributeList::Bind(Attrs& out, const char* name, char* field, uint32_t capacity, int32_t kind)
{
    out.push_back({name, kind, kText, field, capacity});
}
void EdlAttributeList::Ignore(Attrs& out, const char* name)
{
    out.push_back({name, kIgnored, kNone, nullptr, 0});
}
void EdlAttributeList::IgnoreUserData(Attrs& out)
{
    out.push_back({"user data", kUserData, kNone, nullptr, 0});
}

// The input needs no terminator, since only length bytes are looked at. With capacity 4, the text
// "  abcdef " is trimmed to "abcdef" and stored as "abc", returning 3.
size_t EdlTrimText(char* dest, size_t capacity, const char* text, size_t length)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    if (!dest || capacity == 0 || !text)
        return 0;
    size_t begin = 0, end = length;
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    // Returning before any write matters to callers that get text in several runs: a blank run
    // after the real one must not wipe the stored value.
    if (begin == end)
        return 0;
    const size_t n = std::min(end - begin, capacity - 1);
    memcpy(dest, text + begin, n);
    dest[n] = '\0';
    return n;
}

// --- binding tables, in the order the files rely on ---------------------------

void EdlInfo::Requires::bindAttributes(Attrs& out)
{
    Bind(out, "name", name);
    // The text-content mark does not change how an attribute is applied: an "asset" attribute
    // would be stored like any other. Element text reaches the field through the loader's
    // character handler.
    Bind(out, "asset", asset, kTextContent);
    Bind(out, "enable", enable);
}

void EdlInfo::Sep::bindAttributes(Attrs& out)
{
    Bind(out, "Continuity", continuity);
    Bind(out, "LeftShape", leftShape);
    Bind(out, "RightShape", rightShape);
    Bind(out, "SlopeType", slopeType);
    Bind(out, "T0", t0);
    Bind(out, "T1", t1);
    Bind(out, "T2", t2);
    Bind(out, "V0", v0);
    Bind(out, "V10", v10);
    Bind(out, "V11", v11);
    Bind(out, "V2", v2);
}

void EdlInfo::SepChannel::bindAttributes(Attrs& out) { Bind(out, "value", value); }
// The field has five bytes, so the curve type keeps four characters.
void EdlInfo::SepCurve::bindAttributes(Attrs& out) { Bind(out, "type", type); }

void EdlInfo::KeyValue::bindAttributes(Attrs& out)
{
    Bind(out, "time", time);
    Bind(out, "tangentInDV", tangentInDV);
    Bind(out, "tangentInDT", tangentInDT);
    Bind(out, "tangentOutDV", tangentOutDV);
    Bind(out, "tangentOutDT", tangentOutDT);
    Bind(out, "value", value, kTextContent);
    Bind(out, "type", type);
}

void EdlInfo::Curve::bindAttributes(Attrs& out) { Bind(out, "owner", owner); }

// Shared by the clip kinds, which call it before adding their own entries. The event set adds none
// and uses this table as it is.
void EdlInfo::Clip::bindAttributes(Attrs& out)
{
    // The loader has already used "type" to choose which clip to create, so here it is only
    // claimed.
    Ignore(out, "type");
    Bind(out, "name", name);
    Bind(out, "start", start);
    Bind(out, "enable", enable);
    Bind(out, "parent", parent);
}

void EdlInfo::Anim::bindAttributes(Attrs& out)
{
    Clip::bindAttributes(out);
    Ignore(out, "spawner");
    Bind(out, "character", character);
    Bind(out, "asset", asset);
    Bind(out, "mGameActor", gameActor);
    Bind(out, "in", in);
    // The parameter out hides the field of the same name, hence this->out here and in the other
    // tables.
    Bind(out, "out", this->out);
    Bind(out, "animation", animation);
    Bind(out, "propAnimation", propAnimation);
    Bind(out, "parent_position", parentPosition);
    Bind(out, "parent_orientation", parentOrientation);
    Bind(out, "position", position);
    Bind(out, "orientation", orientation);
    Bind(out, "mIsPlayer", isPlayer);
    Bind(out, "mRestoreAfter", restoreAfter);
}

void EdlInfo::Xform::bindAttributes(Attrs& out)
{
    Clip::bindAttributes(out);
    Bind(out, "in", in);
    Bind(out, "out", this->out);
    Bind(out, "position", position);
    Bind(out, "orientation", orientation);
}

void EdlInfo::Audio::bindAttributes(Attrs& out)
{
    Clip::bindAttributes(out);
    Bind(out, "asset", asset);
    Bind(out, "in", in);
    Bind(out, "out", this->out);
    Bind(out, "audio", audio, kTextContent);
    Bind(out, "enableSlip", enableSlip);
    Bind(out, "frameSlipped", frameSlipped);
}

void EdlInfo::Card::bindAttributes(Attrs& out)
{
    Clip::bindAttributes(out);
    Ignore(out, "duration");
    Ignore(out, "end");
    Bind(out, "in", in);
    Bind(out, "out", this->out);
    Bind(out, "message", message);
    Bind(out, "image", image, kTextContent);
    Bind(out, "mode", mode);
    Bind(out, "x", x);
    Bind(out, "y", y);
    Bind(out, "w", w);
    Bind(out, "h", h);
    Bind(out, "z", z);
}

void EdlInfo::Subtitle::bindAttributes(Attrs& out)
{
    Clip::bindAttributes(out);
    Ignore(out, "duration");
    Bind(out, "in", in);
    Bind(out, "out", this->out);
    Bind(out, "mSubtitleID", subtitleId, kTextContent);
}

void EdlInfo::Camera::bindAttributes(Attrs& out)
{
    Clip::bindAttributes(out);
    Bind(out, "camera", camera);
    Bind(out, "start", start);  // shadowed by the base entry: never receives a value
    Bind(out, "duration", duration);
    Bind(out, "in", in);
    Bind(out, "out", this->out);
    Bind(out, "position", position);
    Bind(out, "orientation", orientation);
    Bind(out, "fov", fov);
    Bind(out, "animation", animation);
    Bind(out, "target", target);
    Bind(out, "targetOffset", targetOffset);
}

void EdlInfo::Event::bindAttributes(Attrs& out)
{
    Bind(out, "start", start);
    Bind(out, "event", event, kTextContent);
    Bind(out, "enable", enable);
}

void EdlInfo::Light::bindAttributes(Attrs& out)
{
    Clip::bindAttributes(out);
    Bind(out, "light", light);
    Bind(out, "duration", duration);
    Bind(out, "in", in);
    Bind(out, "out", this->out);
    Bind(out, "position", position);
    Bind(out, "orientation", orientation);
    Bind(out, "color", color);
    Bind(out, "lifespan", lifespan);
    Bind(out, "restoreAfter", restoreAfter);
    // Radii, cone angles, attenuation and intensity start at -1 and stay there when their
    // attribute is absent. Cone scale, shadow alpha and shadow range start at usable values
    // instead.
    Bind(out, "mInnerRadius", innerRadius);
    Bind(out, "mOuterRadius", outerRadius);
    Bind(out, "mInnerConeAngle", innerConeAngle);
    Bind(out, "mOuterConeAngle", outerConeAngle);
    Bind(out, "mAngleAtten", angleAtten);
    Bind(out, "mIntensity", intensity);
    Bind(out, "mConeScale", coneScale);
    Bind(out, "mShadowAlpha", shadowAlpha);
    Bind(out, "mShadowZFar", shadowZFar);
    Bind(out, "mProjTexture", projTexture);
    Bind(out, "mProjTextureTileX", projTextureTileX);
    Bind(out, "mProjTextureTileY", projTextureTileY);
    Bind(out, "mColorEffectType", colorEffectType);
    Bind(out, "mEffectColor", effectColor);
    Bind(out, "mEffectFadeTime", effectFadeTime);
    Bind(out, "mEffectOnDelay", effectOnDelay);
    Bind(out, "mEffectOffDelay", effectOffDelay);
}

void EdlInfo::Preset::bindAttributes(Attrs& out)
{
    Clip::bindAttributes(out);
    Bind(out, "presetScript", presetScript, kTextContent);
}

void EdlInfo::Block::bindAttributes(Attrs& out)
{
    Ignore(out, "duration");
    // A block is bound twice: by the "tag" element that creates it and by the "block" element
    // inside. During the second pass the name is claimed but dropped, so the block keeps the name
    // its track gave it, which curve owners refer to.
    if (nameLocked)
        Ignore(out, "name");
    else
        Bind(out, "name", name);
    Ignore(out, "end");
    Bind(out, "start", start);
    Bind(out, "in", in);
    Bind(out, "out", this->out);
    Bind(out, "position", position);
    Bind(out, "orientation", orientation);
    Bind(out, "sacredFrame", sacredFrame);
    Bind(out, "version", version);
    Bind(out, "enable", enable);
    Bind(out, "isVoiceOver", isVoiceOver);
    IgnoreUserData(out);
}

void EdlInfo::Track::bindAttributes(Attrs& out)
{
    Ignore(out, "in");
    Ignore(out, "out");
    Bind(out, "name", name);
    Bind(out, "enable", enable);
}

void EdlInfo::bindAttributes(Attrs& out)
{
    Bind(out, "filename", fileName);
    Bind(out, "name", name);
    // Both spellings write the same field; if an element carries both, the one written later in
    // the element wins.
    Bind(out, "ver", version);
    Bind(out, "version", version);
    Bind(out, "cameraIn", cameraIn);
    Bind(out, "cameraOut", cameraOut);
    Bind(out, "cameraTimeIn", cameraTimeIn);
    Bind(out, "cameraTimeOut", cameraTimeOut);
    Bind(out, "aiOn", aiOn);
}

// --- the EDL -----------------------------------------------------------------------

void EdlInfo::postBind()
{
    const char* slash = strrchr(fileName, '/');
    const char* base = slash ? slash + 1 : fileName;
    size_t length = strlen(base);
    // The stem ends at the first ".edl.xml"; a name without it keeps the whole base name.
    for (const char* p = base; *p; ++p)
        if (strncasecmp(p, ".edl.xml", 8) == 0) {
            length = size_t(p - base);
            break;
        }
    // Leaves room for the terminator: a stem of 40 characters is cut to 31.
    length = std::min(length, sizeof name - 1);
    memcpy(name, base, length);
    name[length] = '\0';
}

// Looks at disabled tracks and blocks as well, since the enable flags are not consulted.
bool EdlInfo::HasVoiceOverBlock() const
{
    for (const auto& track : tracks)
        for (const auto& block : track->blocks)
            if (block->isVoiceOver)
                return true;
    return false;
}

EdlInfo::Block* EdlInfo::FindBlockByOwner(const char* owner)
{
    if (!owner)
        return nullptr;
    // Zero-filled, so the copy below stays terminated, and an owner without a bar searches for the
    // empty track name.
    char trackName[32] = {};
    const char* blockName = owner;
    if (const char* bar = strchr(owner, '|')) {
        // Cut to 31 characters, the same limit as Track::name, so an overlong track name still
        // compares equal.
        const size_t n = std::min(size_t(bar - owner), sizeof trackName - 1);
        memcpy(trackName, owner, n);
        blockName = bar + 1;
    }
    // A matching track without the block does not end the search, because another track may bear
    // the same name. The first block found wins. "Main|Shot2" looks for block "Shot2" in tracks
    // called "Main".
    for (const auto& track : tracks) {
        if (strcasecmp(track->name, trackName) != 0)
            continue;
        for (const auto& block : track->blocks)
            if (strcasecmp(block->name, blockName) == 0)
                return block.get();
    }
    return nullptr;
}

void EdlInfo::LinkCurvesToBlocks()
{
    // Stores the position in curves, so that list must not be reordered afterwards. When two
    // curves name the same block the later one wins, and a curve whose owner matches nothing is
    // passed over.
    for (size_t i = 0; i < curves.size(); ++i)
        if (Block* block = FindBlockByOwner(curves[i].owner))
            block->curveIndex = int32_t(i);
}

bool EdlInfo::Block::AddDefinition(const std::string& defName, Definition definition)
{
    // emplace does not replace: of two definitions with one name, the first stays.
    return definitions.emplace(defName, std::move(definition)).second;
}

int32_t EdlInfo::Block::ClipCount(int32_t clipKind) const
{
    switch (clipKind) {
    case kAnim: return int32_t(anims.size());
    case kXform: return int32_t(xforms.size());
    case kAudio: return int32_t(audios.size());
    case kCard: return int32_t(cards.size());
    case kSubtitle: return int32_t(subtitles.size());
    case kCamera: return int32_t(cameras.size());
    case kEventSet: return int32_t(eventSets.size());
    case kLight: return int32_t(lights.size());
    case kPreset: return int32_t(presets.size());
    default: return 0;
    }
}

// The index counts within one kind, not across the block. The pointer refers into a vector and
// stops being valid when clips of that kind are added.
EdlInfo::Clip* EdlInfo::Block::GetClip(int32_t clipKind, int32_t index)
{
    // This also turns away unknown kinds, because their count is 0 and no index is below it.
    if (index < 0 || index >= ClipCount(clipKind))
        return nullptr;
    switch (clipKind) {
    case kAnim: return &anims[size_t(index)];
    case kXform: return &xforms[size_t(index)];
    case kAudio: return &audios[size_t(index)];
    case kCard: return &cards[size_t(index)];
    case kSubtitle: return &subtitles[size_t(index)];
    case kCamera: return &cameras[size_t(index)];
    case kEventSet: return &eventSets[size_t(index)];
    case kLight: return &lights[size_t(index)];
    case kPreset: return &presets[size_t(index)];
    default: return nullptr;
    }
}

}  // namespace Morvek
