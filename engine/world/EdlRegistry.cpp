/*
 * Keeps the loaded EDLs in one list and answers queries by index, each built on a shallower one:
 * EDL, then track, block, clip, and finally key, sep or event. A null from any step passes down
 * the chain and ends as null, 0 or false, so callers may probe with indices they have not checked.
 * Clip queries also take a kind, which decides the concrete clip type a pointer is cast to. The
 * last part goes the other way, calling functions of the Lua module "edl", and a trigger volume
 * message uses it to ask for a cinematic by file name.
 */
#include "engine/world/EdlRegistry.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"

#include <lua.h>

#include <cstring>
#include <map>
#include <strings.h>

namespace Morvek {

namespace {

// Returns a pointer into the vector's own storage, so it holds only until that vector grows or is
// cleared. An empty list gives null for every index.
template <class T> T* At(std::vector<T>& list, int32_t index)
{
    return index >= 0 && size_t(index) < list.size() ? &list[size_t(index)] : nullptr;
}

// The casts rely on the clip's kind matching its concrete type; a clip with a wrong kind would be
// read as another structure. A new clip type with keys needs its own case here, or its key queries
// report 0 and null.
std::vector<EdlInfo::KeyValue>* ClipKeys(EdlInfo::Clip* clip)
{
    if (!clip)
        return nullptr;
    switch (clip->kind) {
    case EdlInfo::kAnim: return &static_cast<EdlInfo::Anim*>(clip)->keys;
    case EdlInfo::kCamera: return &static_cast<EdlInfo::Camera*>(clip)->keys;
    case EdlInfo::kLight: return &static_cast<EdlInfo::Light*>(clip)->keys;
    default: return nullptr;
    }
}

// Differs from ClipKeys in one kind: an Xform clip has sep curves but gives no key list there.
std::vector<EdlInfo::SepCurve>* ClipSepCurves(EdlInfo::Clip* clip)
{
    if (!clip)
        return nullptr;
    switch (clip->kind) {
    case EdlInfo::kAnim: return &static_cast<EdlInfo::Anim*>(clip)->sepCurves;
    case EdlInfo::kXform: return &static_cast<EdlInfo::Xform*>(clip)->sepCurves;
    case EdlInfo::kCamera: return &static_cast<EdlInfo::Camera*>(clip)->sepCurves;
    case EdlInfo::kLight: return &static_cast<EdlInfo::Light*>(clip)->sepCurves;
    default: return nullptr;
    }
}

// Returns the first curve whose type matches, case included, so a second curve of the same type is
// unreachable by name.
EdlInfo::SepCurve* FindSepCurve(std::vector<EdlInfo::SepCurve>* curves, const char* type)
{
    if (!curves || !type)
        return nullptr;
    for (EdlInfo::SepCurve& curve : *curves)
        if (strcmp(curve.type, type) == 0)
            return &curve;
    return nullptr;
}

// A result of 0 does not tell a missing curve or channel from a channel without seps.
int32_t SepCount(EdlInfo::SepCurve* curve, int32_t channel)
{
    EdlInfo::SepChannel* c = curve ? At(curve->channels, channel) : nullptr;
    return c ? int32_t(c->seps.size()) : 0;
}

EdlInfo::Sep* SepAt(EdlInfo::SepCurve* curve, int32_t channel, int32_t sep)
{
    EdlInfo::SepChannel* c = curve ? At(curve->channels, channel) : nullptr;
    return c ? At(c->seps, sep) : nullptr;
}

}  // namespace

// The object is created on the first call and never deleted, so its destructor does not run at
// process exit and late callers still find it.
EdlRegistry& EdlRegistry::Instance()
{
    static EdlRegistry* registry = new EdlRegistry;  // lives for the process
    return *registry;
}

// Takes ownership. The new EDL goes at the end, so its index is the size before the call: the
// first gets 0, the third gets 2. Indices stay fixed until ClearAll, as nothing else removes
// entries.
int32_t EdlRegistry::AddEdl(std::unique_ptr<EdlInfo> edl)
{
    mEdls.push_back(std::move(edl));
    return int32_t(mEdls.size()) - 1;
}

// The list holds owning pointers, so the returned address survives later AddEdl calls even if the
// vector reallocates. ClearAll ends its life.
EdlInfo* EdlRegistry::GetEdl(int32_t edl) const
{
    return edl >= 0 && size_t(edl) < mEdls.size() ? mEdls[size_t(edl)].get() : nullptr;
}

int32_t EdlRegistry::FindEdl(const char* name) const
{
    if (!name)
        return -1;
    // Example: for "cine/Intro.edl.xml" the base is "Intro.edl.xml" and the suffix starts at
    // offset 5, so the stem is "Intro" and the name "intro" matches. The search for the suffix is
    // case-sensitive, and without it the whole base serves as the stem. When several EDLs match,
    // the lowest index wins.
    for (size_t i = 0; i < mEdls.size(); ++i) {
        const char* file = mEdls[i]->fileName;
        const char* slash = strrchr(file, '/');
        const char* base = slash ? slash + 1 : file;
        const char* suffix = strstr(base, ".edl.xml");
        const size_t stemLength = suffix ? size_t(suffix - base) : strlen(base);
        // The length test makes the stem match whole; without it "int" would compare equal to the
        // first characters of some stem only by luck of length, and a longer name such as "intro2"
        // would match "Intro".
        if (strcasecmp(name, file) == 0 || strcasecmp(name, base) == 0 ||
            (strlen(name) == stemLength && strncasecmp(name, base, stemLength) == 0))
            return int32_t(i);
    }
    return -1;
}

// Every pointer handed out by the queries is dead after this. The hook runs last, so it already
// sees an empty list and no current EDL. The cinematicLevel and testRun flags keep their values.
void EdlRegistry::ClearAll()
{
    mEdls.clear();
    currentEdl = -1;
    if (mResetHook)
        mResetHook();
}

int32_t EdlRegistry::GetRequiresCount(int32_t edl) const
{
    EdlInfo* e = GetEdl(edl);
    return e ? int32_t(e->requires_.size()) : 0;
}
bool EdlRegistry::IsValidRequires(int32_t edl, int32_t index) const { return GetRequires(edl, index) != nullptr; }
EdlInfo::Requires* EdlRegistry::GetRequires(int32_t edl, int32_t index) const
{
    EdlInfo* e = GetEdl(edl);
    return e ? At(e->requires_, index) : nullptr;
}

int32_t EdlRegistry::GetTrackCount(int32_t edl) const
{
    EdlInfo* e = GetEdl(edl);
    return e ? int32_t(e->tracks.size()) : 0;
}
bool EdlRegistry::IsValidTrack(int32_t edl, int32_t track) const { return GetTrack(edl, track) != nullptr; }
// Tracks are held through smart pointers, so At would give the address of the holder, not of the
// track; the range check is therefore written out here and again in GetBlock.
EdlInfo::Track* EdlRegistry::GetTrack(int32_t edl, int32_t track) const
{
    EdlInfo* e = GetEdl(edl);
    if (!e || track < 0 || size_t(track) >= e->tracks.size())
        return nullptr;
    return e->tracks[size_t(track)].get();
}

int32_t EdlRegistry::GetBlockCount(int32_t edl, int32_t track) const
{
    EdlInfo::Track* t = GetTrack(edl, track);
    return t ? int32_t(t->blocks.size()) : 0;
}
bool EdlRegistry::IsValidBlock(int32_t edl, int32_t track, int32_t block) const
{
    return GetBlock(edl, track, block) != nullptr;
}
EdlInfo::Block* EdlRegistry::GetBlock(int32_t edl, int32_t track, int32_t block) const
{
    EdlInfo::Track* t = GetTrack(edl, track);
    if (!t || block < 0 || size_t(block) >= t->blocks.size())
        return nullptr;
    return t->blocks[size_t(block)].get();
}

int32_t EdlRegistry::GetClipCountOfKind(int32_t edl, int32_t track, int32_t block, int32_t kind) const
{
    EdlInfo::Block* b = GetBlock(edl, track, block);
    return b ? b->ClipCount(kind) : 0;
}
bool EdlRegistry::IsValidClip(int32_t edl, int32_t track, int32_t block, int32_t clip, int32_t kind) const
{
    return GetClipOfKind(edl, track, block, clip, kind) != nullptr;
}
EdlInfo::Clip* EdlRegistry::GetClipOfKind(int32_t edl, int32_t track, int32_t block, int32_t clip, int32_t kind) const
{
    EdlInfo::Block* b = GetBlock(edl, track, block);
    return b ? b->GetClip(kind, clip) : nullptr;
}

int32_t EdlRegistry::GetClipKeyCount(int32_t edl, int32_t track, int32_t block, int32_t clip, int32_t kind) const
{
    auto* keys = ClipKeys(GetClipOfKind(edl, track, block, clip, kind));
    return keys ? int32_t(keys->size()) : 0;
}
bool EdlRegistry::IsValidClipKey(int32_t edl, int32_t track, int32_t block, int32_t clip, int32_t key, int32_t kind) const
{
    return GetClipKey(edl, track, block, clip, key, kind) != nullptr;
}
EdlInfo::KeyValue* EdlRegistry::GetClipKey(int32_t edl, int32_t track, int32_t block, int32_t clip, int32_t key,
                                           int32_t kind) const
{
    auto* keys = ClipKeys(GetClipOfKind(edl, track, block, clip, kind));
    return keys ? At(*keys, key) : nullptr;
}

EdlInfo::SepCurve* EdlRegistry::FindClipSepCurve(int32_t edl, int32_t track, int32_t block, int32_t clip,
                                                 const char* type, int32_t kind) const
{
    return FindSepCurve(ClipSepCurves(GetClipOfKind(edl, track, block, clip, kind)), type);
}
int32_t EdlRegistry::GetClipSepChannelCount(int32_t edl, int32_t track, int32_t block, int32_t clip, const char* type,
                                            int32_t kind) const
{
    EdlInfo::SepCurve* curve = FindClipSepCurve(edl, track, block, clip, type, kind);
    return curve ? int32_t(curve->channels.size()) : 0;
}
int32_t EdlRegistry::GetClipSepCount(int32_t edl, int32_t track, int32_t block, int32_t clip, const char* type,
                                     int32_t channel, int32_t kind) const
{
    return SepCount(FindClipSepCurve(edl, track, block, clip, type, kind), channel);
}
EdlInfo::Sep* EdlRegistry::GetClipSep(int32_t edl, int32_t track, int32_t block, int32_t clip, const char* type,
                                      int32_t channel, int32_t sep, int32_t kind) const
{
    return SepAt(FindClipSepCurve(edl, track, block, clip, type, kind), channel, sep);
}

// The kind is tested before the lookup because the cast to EventSet is valid for that kind alone.
int32_t EdlRegistry::GetEventCount(int32_t edl, int32_t track, int32_t block, int32_t clip, int32_t kind) const
{
    if (kind != EdlInfo::kEventSet)
        return 0;
    auto* set = static_cast<EdlInfo::EventSet*>(GetClipOfKind(edl, track, block, clip, kind));
    return set ? int32_t(set->events.size()) : 0;
}
bool EdlRegistry::IsValidEvent(int32_t edl, int32_t track, int32_t block, int32_t clip, int32_t event,
                               int32_t kind) const
{
    return GetEvent(edl, track, block, clip, event, kind) != nullptr;
}
EdlInfo::Event* EdlRegistry::GetEvent(int32_t edl, int32_t track, int32_t block, int32_t clip, int32_t event,
                                      int32_t kind) const
{
    if (kind != EdlInfo::kEventSet)
        return nullptr;
    auto* set = static_cast<EdlInfo::EventSet*>(GetClipOfKind(edl, track, block, clip, kind));
    return set ? At(set->events, event) : nullptr;
}

// GetEdl needs no null check here: a block was found, so the EDL exists. A curveIndex outside the
// curve list, such as a negative one, gives null, and the block then reports no keys or sep
// curves.
EdlInfo::Curve* EdlRegistry::BlockCurve(int32_t edl, int32_t track, int32_t block) const
{
    EdlInfo::Block* b = GetBlock(edl, track, block);
    return b ? At(GetEdl(edl)->curves, b->curveIndex) : nullptr;
}
int32_t EdlRegistry::GetBlockKeyCount(int32_t edl, int32_t track, int32_t block) const
{
    EdlInfo::Curve* curve = BlockCurve(edl, track, block);
    return curve ? int32_t(curve->keys.size()) : 0;
}
bool EdlRegistry::IsValidBlockKey(int32_t edl, int32_t track, int32_t block, int32_t key) const
{
    return GetBlockKey(edl, track, block, key) != nullptr;
}
EdlInfo::KeyValue* EdlRegistry::GetBlockKey(int32_t edl, int32_t track, int32_t block, int32_t key) const
{
    EdlInfo::Curve* curve = BlockCurve(edl, track, block);
    return curve ? At(curve->keys, key) : nullptr;
}
EdlInfo::SepCurve* EdlRegistry::FindBlockSepCurve(int32_t edl, int32_t track, int32_t block, const char* type) const
{
    EdlInfo::Curve* curve = BlockCurve(edl, track, block);
    return curve ? FindSepCurve(&curve->sepCurves, type) : nullptr;
}
int32_t EdlRegistry::GetBlockSepChannelCount(int32_t edl, int32_t track, int32_t block, const char* type) const
{
    EdlInfo::SepCurve* curve = FindBlockSepCurve(edl, track, block, type);
    return curve ? int32_t(curve->channels.size()) : 0;
}
int32_t EdlRegistry::GetBlockSepCount(int32_t edl, int32_t track, int32_t block, const char* type, int32_t channel) const
{
    return SepCount(FindBlockSepCurve(edl, track, block, type), channel);
}
EdlInfo::Sep* EdlRegistry::GetBlockSep(int32_t edl, int32_t track, int32_t block, const char* type, int32_t channel,
                                       int32_t sep) const
{
    return SepAt(FindBlockSepCurve(edl, track, block, type), channel, sep);
}

// The map sorts by absolute start, the block's start plus the camera's start within it. A camera
// at 2.5 in a block at 10 sorts at 12.5, ahead of one at 9 in a block at 4, which sorts at 13.
// Assigning through the key replaces an earlier camera with the same sum. The result points into
// the block's camera list.
EdlInfo::Camera* EdlRegistry::GetFirstCamera(int32_t edl) const
{
    EdlInfo* e = GetEdl(edl);
    if (!e)
        return nullptr;
    // Disabled tracks, blocks and clips count; of equal starts the later one wins.
    std::map<float, EdlInfo::Camera*> byStart;
    for (const auto& track : e->tracks)
        for (const auto& block : track->blocks)
            for (EdlInfo::Camera& camera : block->cameras)
                byStart[block->start + camera.start] = &camera;
    return byStart.empty() ? nullptr : byStart.begin()->second;
}

namespace {

// The lock is taken before the state is fetched and is held until return, so it covers the stack
// work and the script call itself.
bool CallEdlFunction(const char* function, const char* const* arguments, int count)
{
    MorvekLua::StateLock lock("Edl");
    lua_State* L = MorvekLua::GetState();
    if (!L || !function)
        return false;
    // Null arguments are refused before anything is pushed, since lua_pushstring would turn a null
    // into nil.
    for (int i = 0; i < count; ++i)
        if (!arguments[i])
            return false;
    // Both paths below restore this height, so the stack is left as it was found whether the
    // function is missing, fails or succeeds.
    const int top = lua_gettop(L);
    MorvekLua::PushModuleField(L, "edl", function);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        MorvekLua::Log(0, "EDL: no script function edl.%s", function);
        return false;
    }
    for (int i = 0; i < count; ++i)
        lua_pushstring(L, arguments[i]);
    const bool ok = MorvekLua::PCall(L, count, 0);
    lua_settop(L, top);
    return ok;
}

}  // namespace

bool CallEdlScript(const char* function, const char* argument)
{
    return CallEdlFunction(function, &argument, 1);
}

bool CallEdlScript(const char* function, const char* first, const char* second)
{
    const char* const arguments[] = {first, second};
    return CallEdlFunction(function, arguments, 2);
}

// mIsLocalPlayer is called unchecked because its setter replaces null with the default test. It is
// asked only once the event is known to be "inside".
void EdlRegistry::OnTriggerMessage(uint32_t eventCrc, RenID trigger, RenID mover)
{
    static const uint32_t insideCrc = NameCrc("inside");
    if (eventCrc != insideCrc || !mIsLocalPlayer(mover))
        return;
    for (const auto& edl : mEdls) {
        bool bound = false;
        for (RenID id : edl->triggerEntities)
            bound = bound || id == trigger;
        if (!bound)
            continue;
        // The script side raises the play count when a play ends and refuses a
        // second cinematic while one plays; the hook only asks.
        bool run = true;
        // In mode 2 with a triggerCount of 3, play counts 0, 1 and 2 still run and 3 does not.
        // Mode 1 runs only while nothing has been counted, and any other mode runs on each entry.
        if (edl->triggerMode == 2)
            run = edl->playCount < edl->triggerCount;
        else if (edl->triggerMode == 1)
            run = edl->playCount <= 0;
        if (run)
            CallEdlScript("RunEdl", edl->fileName);
        // This return is reached even when the play count forbids a run, so a used-up EDL still
        // hides later ones bound to the same volume. It also means the loop never continues over
        // mEdls after the script call, which might have changed the list.
        return;  // only the first EDL bound to the volume counts
    }
}

}  // namespace Morvek
