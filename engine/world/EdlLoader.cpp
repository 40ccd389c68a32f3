/*
 * Parses cinematic XML with expat into an EdlInfo and hands the finished record to the registry.
 * The callbacks keep a stack of open element kinds, and that stack, more than the tag name,
 * decides which record receives attributes and text. A block tag can name another asset, which is
 * parsed recursively into the same record before the tag closes. Visual-script definitions are
 * copied out as text, checked and stored in their block, then read back into a node when their
 * event fires. Parsing state is one static object shared by the callbacks, so separate loads must
 * not overlap.
 */
#include "engine/world/EdlLoader.h"

#include "JovTech/Core/LibJOV/XMLParser.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "fx/effects/EffectSystems.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "engine/world/EdlRegistry.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

namespace Morvek {

namespace {

// The numbers the reader keeps on its element stack.
enum EdlElementKind : int {
    // Zero is left unused because Top returns it for an empty stack. The clip types from kAnimTag
    // to kPresetTag must stay contiguous, since OnEndElement tests them as a range.
    kEdl = 1, kRequires, kTrack, kBlockTag, kDefinition, kCurve, kBlock, kClipTag,
    kAnimTag, kAudioTag, kCardTag, kCameraTag, kEventsTag, kLightTag, kSubtitleTag, kGroupTag, kPresetTag,
    kKey, kEvent, kSeps, kChannel, kSep,
};

// A segment inside a clip is the deep case: edl, track, block tag, block, clip tag, clip type,
// seps, channel, sep make nine entries, as a clip takes two.
constexpr int kStackSize = 10;

// Parsing state shared by the callbacks and helpers. A fresh load resets it all, while an included
// block file continues with the same stack.
struct EdlCaptureState {
    int stack[kStackSize] = {};
    int depth = 0;
    // Set between the start and end of a "definition"; elements and text then go to the capture
    // buffer instead of the record.
    bool capturing = false;
    // Makes the callbacks ignore input; an element outside the vocabulary sets it.
    bool skip = false;
    // Where the next captured text goes, always within capture; null outside a definition, which
    // turns CaptureAppend into a no-op.
    char* cursor = nullptr;
    char capture[EdlLoader::kCaptureSize] = {};
    char definitionName[32] = {};
    // Asset named by the text of a block tag, held until that tag closes.
    char includeName[128] = {};
    int includeDepth = 0;
    // Borrowed, not copied: the name passed to LoadText has to live until the parse is over.
    const char* fileName = "";
    XML_Parser parser = nullptr;
};

EdlCaptureState& State()
{
    static EdlCaptureState state;
    return state;
}

int Top()
{
    const EdlCaptureState& s = State();
    return s.depth > 0 ? s.stack[s.depth - 1] : 0;
}

// Searches the whole stack, for callers that have already pushed their own element above the one
// they ask about.
bool OnStack(int kind)
{
    const EdlCaptureState& s = State();
    for (int i = 0; i < s.depth; ++i)
        if (s.stack[i] == kind)
            return true;
    return false;
}

void Push(int kind)
{
    EdlCaptureState& s = State();
    // A full stack drops the kind rather than writing past the array.
    if (s.depth < kStackSize)
        s.stack[s.depth++] = kind;
}

// Pops only an entry of the given kind, so the end of an element that was refused at its start
// does not remove a different kind.
void PopIf(int kind)
{
    if (Top() == kind)
        --State().depth;
}

int Line()
{
    return State().parser ? int(XML_GetCurrentLineNumber(State().parser)) : 0;
}

void Report(const char* what, const char* name = nullptr)
{
    if (name)
        MorvekLua::Log(0, "EDL: %s '%s' in %s, line %i", what, name, State().fileName, Line());
    else
        MorvekLua::Log(0, "EDL: %s in %s, line %i", what, State().fileName, Line());
}

// The block being filled is the last one of the last track, because both are appended when their
// tags open. The stack is not consulted, so after a block closes it is still returned until a new
// block or track is added.
EdlInfo::Block* LastBlock(EdlInfo* edl)
{
    if (!edl || edl->tracks.empty() || edl->tracks.back()->blocks.empty())
        return nullptr;
    return edl->tracks.back()->blocks.back().get();
}

// The pointer goes stale at the next push_back to that list.
template <class T> T* Last(std::vector<T>& list) { return list.empty() ? nullptr : &list.back(); }

// What a "key", "seps", "channel" or "sep" belongs to: the innermost of a
// camera, light or anim clip, a top-level curve, or a group clip (in that
// order of preference). Groups have no keys.
struct Owner {
    std::vector<EdlInfo::KeyValue>* keys = nullptr;
    std::vector<EdlInfo::SepCurve>* sepCurves = nullptr;
};

// Tests membership in the stack, not the top, because a "channel" or "sep" has pushed itself, and
// perhaps its parents, before asking. For stack entries kClipTag, kLightTag, kSeps, kChannel the
// answer is the last light.
Owner FindOwner(EdlInfo* edl)
{
    EdlInfo::Block* block = LastBlock(edl);
    if (block && OnStack(kCameraTag))
        if (auto* c = Last(block->cameras))
            return {&c->keys, &c->sepCurves};
    if (block && OnStack(kLightTag))
        if (auto* c = Last(block->lights))
            return {&c->keys, &c->sepCurves};
    if (block && OnStack(kAnimTag))
        if (auto* c = Last(block->anims))
            return {&c->keys, &c->sepCurves};
    if (edl && OnStack(kCurve))
        if (auto* c = Last(edl->curves))
            return {&c->keys, &c->sepCurves};
    if (block && OnStack(kGroupTag))
        if (auto* c = Last(block->xforms))
            return {nullptr, &c->sepCurves};
    return {};
}

// Asked before a "key" or "seps" is pushed, so the owner itself must be on top. A group passes for
// the sake of its seps; a key inside one is tracked on the stack but stored nowhere.
bool TopOwnsKeys()
{
    const int top = Top();
    return top == kCurve || top == kAnimTag || top == kCameraTag || top == kLightTag || top == kGroupTag;
}

// Binding finishes on the local clip before it moves into the list, since binding entries point at
// the object they were built from.
template <class Clip> void AddClip(std::vector<Clip>& list, const char** attrs)
{
    Clip clip;
    EdlAttributeList::BindXmlAttributes(attrs, &clip);
    list.push_back(std::move(clip));
}

// Opens a clip with up to two stack entries: kClipTag for the element and one for its type.
// type="camera" leaves kClipTag, kCameraTag. With a missing or unknown type only the first
// remains, which still lets the end tag be recognised as a clip's and not a block's.
void StartClip(EdlInfo* edl, const char** attrs)
{
    Push(kClipTag);
    const char* type = nullptr;
    for (const char** p = attrs; p && p[0] && p[1]; p += 2)
        if (strcasecmp(p[0], "type") == 0) {
            type = p[1];
            break;
        }
    EdlInfo::Block* block = LastBlock(edl);
    if (!type || !block)
        return;
    auto is = [type](const char* t) { return strcasecmp(type, t) == 0; };
    if (is("anim")) { Push(kAnimTag); AddClip(block->anims, attrs); }
    else if (is("audio")) { Push(kAudioTag); AddClip(block->audios, attrs); }
    else if (is("preset")) { Push(kPresetTag); AddClip(block->presets, attrs); }
    else if (is("card")) { Push(kCardTag); AddClip(block->cards, attrs); }
    else if (is("camera")) { Push(kCameraTag); AddClip(block->cameras, attrs); }
    else if (is("events")) { Push(kEventsTag); AddClip(block->eventSets, attrs); }
    else if (is("light")) { Push(kLightTag); AddClip(block->lights, attrs); }
    else if (is("subtitle")) { Push(kSubtitleTag); AddClip(block->subtitles, attrs); }
    else if (is("group")) { Push(kGroupTag); AddClip(block->xforms, attrs); }
}

// Appends formatted text to the capture buffer, never past its end.
void CaptureAppend(const char* format, const char* a, const char* b = nullptr)
{
    EdlCaptureState& s = State();
    if (!s.cursor)
        return;
    char* end = s.capture + sizeof s.capture;
    const size_t room = size_t(end - s.cursor);
    // One byte left means only the terminator fits, so the buffer is full.
    if (room <= 1)
        return;
    const int n = b ? snprintf(s.cursor, room, format, a, b) : snprintf(s.cursor, room, format, a);
    // snprintf returns the length it wanted, not what it wrote. With 10 bytes of room and 25
    // wanted, the cursor moves 9, onto the terminator, and later calls stop at the room check. A
    // definition cut this way lacks its closing root tag, so CompileDefinition refuses it.
    if (n > 0)
        s.cursor += std::min(size_t(n), room - 1);
}

// Blank text leaves the field alone. Expat reports line breaks as runs of their own, so the
// indentation around a value must not erase it.
void SetText(char* field, size_t capacity, const char* text, int length)
{
    EdlTrimText(field, capacity, text, size_t(length));
}

void SetVectorText(EdlVector& value, const char* text, int length)
{
    // Expat's text is not terminated and sscanf needs a terminated string, hence the copy. "1,
    // 2.5, 3" sets three components and leaves the fourth.
    char buffer[64] = {};
    if (EdlTrimText(buffer, sizeof buffer, text, size_t(length)) > 0)
        sscanf(buffer, "%f,%f,%f", &value.v[0], &value.v[1], &value.v[2]);
}

}  // namespace

EdlLoader& EdlLoader::Instance()
{
    // Allocated once and not deleted, so it stays usable while other static objects are destroyed
    // at exit.
    static EdlLoader* loader = new EdlLoader;
    return *loader;
}

// The null record is what asks for a new EDL; the result is then the registry's answer, or -1 when
// loading could not begin.
int32_t EdlLoader::LoadCinematic(const char* assetName)
{
    return LoadAsset(assetName, nullptr, ASSET_TYPE_CINE_EDL);
}

int32_t EdlLoader::LoadAsset(const char* assetName, EdlInfo* record, uint32_t assetType)
{
    // A null name is given crc 0 here and fails together with names that hash to 0.
    const uint32_t crc = assetName ? AssetCatalog::AssetNameCrc(assetName, false) : 0;
    if (crc == 0)
        return -1;
    AssetCatalogItem* item = nullptr;
    void* data = nullptr;
    uint32_t size = 0;
    if (!AssetCatalog::LockAssetData(crc, assetType, &item, &data, &size) || !data) {
        MorvekLua::Log(0, "EDL: cannot load '%s'", assetName);
        // A failed lock may still have handed back an item, which is released as well.
        if (item)
            AssetCatalog::UnlockAsset(item);
        return -1;
    }
    // The asset stays locked for the whole parse because expat reads the bytes in place.
    const int32_t result = LoadText(assetName, static_cast<const char*>(data), size, record);
    AssetCatalog::UnlockAsset(item);
    return result;
}

// Works in two modes. Without a record it resets the state, fills a new EDL and registers it. With
// one it parses an included block file into that record and returns 0 or -1. In the first mode an
// XML error is logged, but what was read before it is still registered.
int32_t EdlLoader::LoadText(const char* assetName, const char* bytes, size_t size, EdlInfo* record)
{
    EdlCaptureState& s = State();
    // Bounds the recursion, so a block file that includes itself ends with an error instead of
    // exhausting the stack.
    if (record && s.includeDepth >= kMaxIncludeDepth) {
        MorvekLua::Log(0, "EDL: block include '%s' nested too deeply in %s", assetName, s.fileName);
        return -1;
    }
    XML_Parser parser = XMLParserCreate();
    if (!parser)
        return -1;

    std::unique_ptr<EdlInfo> created;
    EdlInfo* edl = record;
    // The nested parse overwrites both values; they are put back so that later messages name the
    // including file and its line.
    const char* outerFile = s.fileName;
    XML_Parser outerParser = s.parser;
    if (!record) {
        // Also clears stack entries left behind by an earlier load that broke off in the middle.
        s = EdlCaptureState{};
        created = std::make_unique<EdlInfo>();
        edl = created.get();
        // Set before parsing because postBind derives the EDL's name from it; a "filename"
        // attribute may replace it.
        snprintf(edl->fileName, sizeof edl->fileName, "%s", assetName);
        edl->parser = parser;
    } else {
        // The stack is deliberately left as it is: the included file's elements must find the open
        // block tag beneath them.
        ++s.includeDepth;
    }
    s.capturing = false;
    s.skip = false;
    s.cursor = nullptr;
    s.fileName = assetName;
    s.parser = parser;

    XML_SetUserData(parser, edl);
    XML_SetElementHandler(parser, OnStartElement, OnEndElement);
    XML_SetCharacterDataHandler(parser, OnCharacterData);
    // The final 1 marks the buffer as the complete document, so an element left open is reported
    // as an error.
    const bool ok = XML_Parse(parser, bytes, int(size), 1) == XML_STATUS_OK;
    if (!ok)
        MorvekLua::Log(0, "EDL: %s at line %d of %s", XML_ErrorString(XML_GetErrorCode(parser)),
                       int(XML_GetCurrentLineNumber(parser)), assetName);

    XML_ParserFree(parser);
    // A new EDL must not keep a pointer to the freed parser, while an include leaves the outer
    // parse's pointer in place.
    edl->parser = record ? edl->parser : nullptr;
    if (record) {
        --s.includeDepth;
        // The including parse goes on where it was.
        s.fileName = outerFile;
        s.parser = outerParser;
        // The included file may have stopped at an unknown element; without this reset the
        // callbacks would go on ignoring the including file.
        s.skip = false;
        s.capturing = false;
        s.cursor = nullptr;
        return ok ? 0 : -1;
    }
    s.fileName = "";
    s.parser = nullptr;
    // Ownership passes to the registry, and its return value becomes the result of the load.
    return EdlRegistry::Instance().AddEdl(std::move(created));
}

// Capturing is tested before skip because both are set inside a definition and its content still
// has to be copied. After that, the element name and the top of the stack together choose the
// record to create.
void EdlLoader::OnStartElement(void* user, const char* name, const char** attrs)
{
    EdlCaptureState& s = State();
    auto* edl = static_cast<EdlInfo*>(user);
    if (s.capturing) {
        // Elements are written back out as text, attributes included, to be parsed again later as
        // a document of their own.
        CaptureAppend("<%s ", name);
        for (const char** p = attrs; p && p[0] && p[1]; p += 2)
            CaptureAppend("%s=\"%s\" ", p[0], p[1]);
        CaptureAppend("%s", ">");
        return;
    }
    if (s.skip)
        return;
    auto is = [name](const char* n) { return strcasecmp(name, n) == 0; };

    if (is("edl")) {
        Push(kEdl);
        EdlAttributeList::BindXmlAttributes(attrs, edl);
    } else if (is("requires")) {
        if (Top() == kEdl) {
            Push(kRequires);
            EdlInfo::Requires r;
            EdlAttributeList::BindXmlAttributes(attrs, &r);
            edl->requires_.push_back(std::move(r));
        }
    } else if (is("track")) {
        if (Top() == kEdl) {
            Push(kTrack);
            auto track = std::make_unique<EdlInfo::Track>();
            EdlAttributeList::BindXmlAttributes(attrs, track.get());
            edl->tracks.push_back(std::move(track));
        } else {
            Report("Track not inside edl tags");
        }
    } else if (is("tag")) {
        // The same element name has two meanings: directly inside a track it opens a block, and
        // inside a "block" element it opens a clip.
        if (Top() == kBlock) {
            StartClip(edl, attrs);
        } else if (Top() == kTrack && !edl->tracks.empty()) {
            Push(kBlockTag);
            auto block = std::make_unique<EdlInfo::Block>();
            EdlAttributeList::BindXmlAttributes(attrs, block.get());
            edl->tracks.back()->blocks.push_back(std::move(block));
        }
    } else if (is("event")) {
        EdlInfo::Block* block = LastBlock(edl);
        // Requires the event set on top, so an event directly inside another event is refused too.
        if (Top() == kEventsTag && block && !block->eventSets.empty()) {
            Push(kEvent);
            EdlInfo::Event e;
            EdlAttributeList::BindXmlAttributes(attrs, &e);
            block->eventSets.back().events.push_back(std::move(e));
        } else {
            Report("Event not inside EventSet tags");
        }
    } else if (is("key")) {
        if (TopOwnsKeys()) {
            // Pushed even when the owner has no key list, so that the key's text and end tag are
            // not taken for the owner's.
            Push(kKey);
            if (auto* keys = FindOwner(edl).keys) {
                EdlInfo::KeyValue k;
                EdlAttributeList::BindXmlAttributes(attrs, &k);
                keys->push_back(std::move(k));
            }
        } else {
            Report("Key not inside Camera or Light tags");
        }
    } else if (is("block")) {
        Push(kBlock);
        // Creates nothing: it binds more attributes onto the block that the surrounding tag made.
        // In an included file that is the including track's block, which is how the file's values
        // reach it.
        if (EdlInfo::Block* block = LastBlock(edl)) {
            // Keeps the name given by the tag; it must be cleared again after the bind so that the
            // name is bindable at other times.
            block->nameLocked = true;
            EdlAttributeList::BindXmlAttributes(attrs, block);
            block->nameLocked = false;
        }
    } else if (is("definition")) {
        Push(kDefinition);
        // A nameless definition gets no name: it must not take the previous one's.
        s.definitionName[0] = '\0';
        for (const char** p = attrs; p && p[0] && p[1]; p += 2)
            if (strcasecmp(p[0], "name") == 0)
                EdlTrimText(s.definitionName, sizeof s.definitionName, p[1], strlen(p[1]));
        // Restarts the buffer for each definition. The "definition" tag itself is not captured, so
        // the text begins with the node's root element.
        s.cursor = s.capture;
        s.capture[0] = '\0';
        s.capturing = true;
        s.skip = true;
    } else if (is("curve")) {
        Push(kCurve);
        EdlInfo::Curve c;
        EdlAttributeList::BindXmlAttributes(attrs, &c);
        edl->curves.push_back(std::move(c));
    } else if (is("seps")) {
        if (TopOwnsKeys()) {
            Push(kSeps);
            if (auto* curves = FindOwner(edl).sepCurves) {
                EdlInfo::SepCurve c;
                EdlAttributeList::BindXmlAttributes(attrs, &c);
                curves->push_back(std::move(c));
            }
        } else {
            Report("Seps not inside Camera or Light tags");
        }
    } else if (is("channel")) {
        Push(kChannel);
        // kChannel is already on top here, but the owner is found further down the stack.
        auto* curves = FindOwner(edl).sepCurves;
        if (curves && !curves->empty()) {
            EdlInfo::SepChannel c;
            EdlAttributeList::BindXmlAttributes(attrs, &c);
            curves->back().channels.push_back(std::move(c));
        }
    } else if (is("sep")) {
        Push(kSep);
        auto* curves = FindOwner(edl).sepCurves;
        // A segment goes to the newest channel of the newest curve, so both must have been opened
        // before it.
        if (curves && !curves->empty() && !curves->back().channels.empty()) {
            EdlInfo::Sep sep;
            EdlAttributeList::BindXmlAttributes(attrs, &sep);
            curves->back().channels.back().seps.push_back(sep);
        }
    } else {
        // Nothing after an element outside the vocabulary is read.
        Report("Unknown tag", name);
        s.skip = true;
    }
}

// Undoes what the start handler pushed. Three ends do more: "edl" links curves, a block's "tag"
// loads its include, and "definition" compiles the captured text.
void EdlLoader::OnEndElement(void* user, const char* name)
{
    EdlCaptureState& s = State();
    auto* edl = static_cast<EdlInfo*>(user);
    auto is = [name](const char* n) { return strcasecmp(name, n) == 0; };
    if (s.capturing) {
        // Any other end tag belongs to the captured node; only the end of "definition" stops the
        // capture.
        if (!is("definition")) {
            CaptureAppend("</%s>", name);
            return;
        }
        s.capturing = false;
        s.skip = false;
    } else if (s.skip) {
        return;
    }

    if (is("edl")) {
        PopIf(kEdl);
        // Done at the end because a curve may name a block that appears later in the file.
        edl->LinkCurvesToBlocks();
    } else if (is("requires")) {
        PopIf(kRequires);
    } else if (is("track")) {
        PopIf(kTrack);
    } else if (is("event")) {
        PopIf(kEvent);
    } else if (is("key")) {
        PopIf(kKey);
    } else if (is("block")) {
        PopIf(kBlock);
    } else if (is("curve")) {
        PopIf(kCurve);
    } else if (is("seps")) {
        PopIf(kSeps);
    } else if (is("channel")) {
        PopIf(kChannel);
    } else if (is("sep")) {
        PopIf(kSep);
    } else if (is("tag")) {
        // A clip's tag and a block's tag end alike; an open kClipTag tells that this one closes
        // the clip.
        if (OnStack(kClipTag)) {
            // Removes the clip's type entry first, when it has one, so that kClipTag is on top for
            // the pop after it.
            if (Top() >= kAnimTag && Top() <= kPresetTag)
                --s.depth;
            PopIf(kClipTag);
        } else {
            if (s.includeName[0]) {
                // The name is copied and cleared before loading because the nested parse uses the
                // same includeName. The copy also serves as the nested file name, so it has to
                // outlive the call.
                char include[sizeof s.includeName];
                memcpy(include, s.includeName, sizeof include);
                s.includeName[0] = '\0';
                // Runs while kBlockTag is still on the stack, so the included content attaches to
                // this block. The result is not checked; a failed include leaves the outer parse
                // running.
                Instance().LoadAsset(include, edl, ASSET_TYPE_CINE_BLOCK);
            }
            PopIf(kBlockTag);
        }
    } else if (is("definition")) {
        PopIf(kDefinition);
        // The capture is complete and terminated at this point, and a nameless one is dropped
        // because events find definitions by name.
        if (s.definitionName[0])
            CompileDefinition(edl, s.definitionName, s.capture);
        else
            Report("Definition without a name");
        s.cursor = nullptr;
    } else {
        Report("Unknown tag", name);
    }
}

// Sends element text to the field that the top of the stack stands for. Expat may call this
// several times for one element, including for the whitespace between child elements.
void EdlLoader::OnCharacterData(void* user, const char* text, int length)
{
    EdlCaptureState& s = State();
    auto* edl = static_cast<EdlInfo*>(user);
    if (s.capturing) {
        // Bounded copy of the run, trimmed; whitespace between captured elements is blank and adds
        // nothing.
        char run[1024];
        if (EdlTrimText(run, sizeof run, text, size_t(length)) > 0)
            CaptureAppend("%s", run);
        return;
    }
    if (s.skip)
        return;
    EdlInfo::Block* block = LastBlock(edl);
    if (OnStack(kClipTag)) {
        if (!block)
            return;
        switch (Top()) {
        case kAudioTag:
            if (auto* c = Last(block->audios)) SetText(c->audio, sizeof c->audio, text, length);
            break;
        case kCardTag:
            if (auto* c = Last(block->cards)) SetText(c->image, sizeof c->image, text, length);
            break;
        case kSubtitleTag:
            if (auto* c = Last(block->subtitles)) SetText(c->subtitleId, sizeof c->subtitleId, text, length);
            break;
        case kEvent:
            // The newest event of the newest set is the one open, since both were appended at
            // their start tags.
            if (auto* set = Last(block->eventSets))
                if (auto* e = Last(set->events)) SetText(e->event, sizeof e->event, text, length);
            break;
        case kKey: {
            // Only camera, light and anim clips take a key's text.
            const bool clipOwner = OnStack(kCameraTag) || OnStack(kLightTag) || OnStack(kAnimTag);
            auto* keys = clipOwner ? FindOwner(edl).keys : nullptr;
            if (keys && !keys->empty())
                SetVectorText(keys->back().value, text, length);
            break;
        }
        default:
            break;
        }
        return;
    }
    switch (Top()) {
    case kKey:
        // Keys outside a clip belong to a top-level curve.
        if (OnStack(kCurve))
            if (auto* c = Last(edl->curves))
                if (auto* k = Last(c->keys)) SetVectorText(k->value, text, length);
        break;
    // Text directly inside a block tag names the block asset to load when the tag closes;
    // surrounding whitespace leaves the name as it is.
    case kBlockTag:
        SetText(s.includeName, sizeof s.includeName, text, length);
        break;
    case kRequires:
        if (auto* r = Last(edl->requires_)) SetText(r->asset, sizeof r->asset, text, length);
        break;
    default:
        break;
    }
}

namespace {

// What the well-formedness parse learns about the root: only the first element seen decides
// isNodeDef.
struct RootCheck {
    bool first = true;
    bool isNodeDef = false;
};

void RootStart(void* user, const char* name, const char**)
{
    auto* check = static_cast<RootCheck*>(user);
    // Exact case is required here, unlike for the EDL's own element names.
    if (check->first)
        check->isNodeDef = strcmp(name, "McGuffinNodeDef") == 0;
    check->first = false;
}

// Reads the node definition a block stores; a trigger node (type 1) whose
// function starts an effect has that effect preloaded, so the cinematic's
// first trigger costs no load.
void PreloadNodeEffect(const char* text)
{
    // Zero means the type is not registered; the preload is then skipped and the definition can
    // still be stored.
    const Def::DefTypeHandle nodeType = Def::DefTypeFromName("DT_MCGUFFIN_NODE");   // registered with the schemas
    if (nodeType == 0)
        return;
    auto* node = static_cast<McGuffinNodeDef*>(Def::DefinitionNewBlock(nodeType, true));
    if (!node)
        return;
    Def::DefAssetNames names;
    Def::DefXMLReadDefinitionText(node, nodeType, "McGuffinNodeDef", text, &names);
    static const uint32_t blockTag = NameCrc("mcguffin_node_type_block");
    // The type check alone is not enough: the attribute map must also hold a block entry before it
    // is read.
    if (node->mNodeType == 1 && Def::AttribMapContains(node->mTypeAttribs, blockTag)) {
        const auto* block = static_cast<const McGuffinBlockDef*>(Def::AttribMapGetDef(node->mTypeAttribs, 0, blockTag));
        if (block && block->mFuncName)
            EdlLoader::PreloadTriggeredEffect(block->mFuncName, block);
    }
    // The block was obtained from the node, so the node is freed only after the preload has used
    // its function name and parameters.
    Def::DefinitionFreeBlock(node, nodeType, true);
}

}  // namespace

// Validates captured text and stores it in the newest block. False also covers a name the block
// already has, in which case the earlier definition stays.
bool EdlLoader::CompileDefinition(EdlInfo* edl, const char* name, const char* text)
{
    if (!edl || !name || !text)
        return false;
    EdlInfo::Block* block = LastBlock(edl);
    if (!block) {
        Report("Definition outside a block");
        return false;
    }
    // Only a definition that reads as XML is kept.
    RootCheck check;
    XML_Parser parser = XMLParserCreate();
    if (!parser)
        return false;
    XML_SetUserData(parser, &check);
    XML_SetElementHandler(parser, RootStart, nullptr);
    // A separate parser checks the text, so the EDL parse in progress is not disturbed.
    const bool ok = XML_Parse(parser, text, int(strlen(text)), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!ok || !check.isNodeDef) {
        Report("Definition that does not read as a McGuffinNodeDef", name);
        return false;
    }
    // Comes before storing, so a definition refused for a duplicate name has had its effect
    // preloaded too.
    PreloadNodeEffect(text);
    return block->AddDefinition(name, EdlInfo::Definition{text});
}

// Runs the definition stored under the event's name, matched with exact case. The node is rebuilt
// from its XML for each call and freed again. True means that a block was found and passed on, not
// that its function succeeded.
bool EdlLoader::TriggerEvent(const EdlInfo::Block& block, const char* event)
{
    if (!event || !gpMcGuffinSystem)
        return false;
    const auto found = block.definitions.find(event);
    if (found == block.definitions.end())
        return false;
    const Def::DefTypeHandle nodeType = Def::DefTypeFromName("DT_MCGUFFIN_NODE");
    if (nodeType == 0)
        return false;
    auto* node = static_cast<McGuffinNodeDef*>(Def::DefinitionNewBlock(nodeType, true));
    if (!node)
        return false;
    Def::DefAssetNames names;
    Def::DefXMLReadDefinitionText(node, nodeType, "McGuffinNodeDef", found->second.xml.c_str(), &names);
    static const uint32_t blockTag = NameCrc("mcguffin_node_type_block");
    const McGuffinBlockDef* run = nullptr;
    if (Def::AttribMapContains(node->mTypeAttribs, blockTag))
        run = static_cast<const McGuffinBlockDef*>(Def::AttribMapGetDef(node->mTypeAttribs, 0, blockTag));
    // Must run before the node is freed, since run was obtained from it; afterwards the pointer is
    // only compared with null.
    if (run)
        gpMcGuffinSystem->RunBlockDef(run);
    Def::DefinitionFreeBlock(node, nodeType, true);
    return run != nullptr;
}

void EdlLoader::PreloadTriggeredEffect(const char* functionName, const McGuffinBlockDef* block)
{
    // Only these two functions are handled; for others there is nothing to prepare.
    if (!functionName || !block || (std::strcmp(functionName, "VfxTrigger") != 0 && std::strcmp(functionName, "VfxTriggerAt") != 0))
        return;
    // The effect name is expected as the first parameter, so a call without parameters ends here.
    if (block->mFuncParamsCount == 0 || !block->mFuncParams)
        return;
    static const uint32_t literalTag = NameCrc("mcguffin_literal_type_string");
    const Def::AttribMap& literal = block->mFuncParams[0].mLiteral.mLiteralAttribs;
    // Only a string literal can be resolved now; another kind of parameter is left for the trigger
    // itself.
    if (!Def::AttribMapContains(literal, literalTag))
        return;
    const char* effect = Def::AttribMapGetString(literal, literalTag);
    if (!effect)
        return;
    char path[255];
    // The hash covers the name with its extension: the literal "sparks" is prepared as
    // "sparks.vfx".
    std::snprintf(path, sizeof path, "%s.vfx", effect);
    GetVisualEffectMgr()->PrepareEffect(NameCrc(path));
}

}  // namespace Morvek
