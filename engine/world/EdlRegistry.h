#pragma once
// The process-wide list of loaded cinematic EDLs and the indexed queries the
// script-side cinematic engine reads them through. Every query is tolerant:
// an index out of range or an unsuitable clip kind gives 0, false or null.

#include "engine/world/EdlInfo.h"
#include "game/player/PlayerManager.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Morvek {

// Calls the script function edl.<function> with the text as its one Lua
// string argument (never spliced into source); false when there is no
// script state or no such function, or the call failed.
bool CallEdlScript(const char* function, const char* argument);
bool CallEdlScript(const char* function, const char* first, const char* second);  // two string arguments

class EdlRegistry {
public:
    using Edl = EdlInfo;
    static EdlRegistry& Instance();

    bool cinematicLevel = false;  // the current level is a cinematic only
    bool testRun = false;         // a cinematic previewed on its own, outside any level
    int32_t currentEdl = -1;      // the playing cinematic, set by the script side

    int32_t AddEdl(std::unique_ptr<EdlInfo> edl);  // its index
    int32_t GetEdlCount() const { return int32_t(mEdls.size()); }
    EdlInfo* GetEdl(int32_t edl) const;
    int32_t FindEdl(const char* name) const;   // by file name, base name or stem, any case; −1 when none
    void ClearAll();                           // deletes every EDL, resets the script side's cinematic state
    void SetCinematicResetHook(void (*hook)()) { mResetHook = hook; }

    int32_t GetRequiresCount(int32_t edl) const;
    bool IsValidRequires(int32_t edl, int32_t index) const;
    EdlInfo::Requires* GetRequires(int32_t edl, int32_t index) const;

    int32_t GetTrackCount(int32_t edl) const;
    bool IsValidTrack(int32_t edl, int32_t track) const;
    EdlInfo::Track* GetTrack(int32_t edl, int32_t track) const;
    int32_t GetBlockCount(int32_t edl, int32_t track) const;
    bool IsValidBlock(int32_t edl, int32_t track, int32_t block) const;
    EdlInfo::Block* GetBlock(int32_t edl, int32_t track, int32_t block) const;

    int32_t GetClipCountOfKind(int32_t edl, int32_t track, int32_t block, int32_t kind) const;
    bool IsValidClip(int32_t edl, int32_t track, int32_t block, int32_t clip, int32_t kind) const;
    EdlInfo::Clip* GetClipOfKind(int32_t edl, int32_t track, int32_t block, int32_t clip, int32_t kind) const;

    int32_t GetClipKeyCount(int32_t edl, int32_t track, int32_t block, int32_t clip, int32_t kind) const;  // Anim, Camera, Light
    bool IsValidClipKey(int32_t edl, int32_t track, int32_t block, int32_t clip, int32_t key, int32_t kind) const;
    EdlInfo::KeyValue* GetClipKey(int32_t edl, int32_t track, int32_t block, int32_t clip, int32_t key, int32_t kind) const;

    // Sep curves of Anim, Xform, Camera and Light clips; the type is compared exactly.
    EdlInfo::SepCurve* FindClipSepCurve(int32_t edl, int32_t track, int32_t block, int32_t clip, const char* type, int32_t kind) const;
    int32_t GetClipSepChannelCount(int32_t edl, int32_t track, int32_t block, int32_t clip, const char* type, int32_t kind) const;
    int32_t GetClipSepCount(int32_t edl, int32_t track, int32_t block, int32_t clip, const char* type, int32_t channel, int32_t kind) const;
    EdlInfo::Sep* GetClipSep(int32_t edl, int32_t track, int32_t block, int32_t clip, const char* type, int32_t channel, int32_t sep, int32_t kind) const;

    int32_t GetEventCount(int32_t edl, int32_t track, int32_t block, int32_t clip, int32_t kind) const;  // EventSet only
    bool IsValidEvent(int32_t edl, int32_t track, int32_t block, int32_t clip, int32_t event, int32_t kind) const;
    EdlInfo::Event* GetEvent(int32_t edl, int32_t track, int32_t block, int32_t clip, int32_t event, int32_t kind) const;

    // The keys and sep curves of the curve linked to a block.
    int32_t GetBlockKeyCount(int32_t edl, int32_t track, int32_t block) const;
    bool IsValidBlockKey(int32_t edl, int32_t track, int32_t block, int32_t key) const;
    EdlInfo::KeyValue* GetBlockKey(int32_t edl, int32_t track, int32_t block, int32_t key) const;
    EdlInfo::SepCurve* FindBlockSepCurve(int32_t edl, int32_t track, int32_t block, const char* type) const;
    int32_t GetBlockSepChannelCount(int32_t edl, int32_t track, int32_t block, const char* type) const;
    int32_t GetBlockSepCount(int32_t edl, int32_t track, int32_t block, const char* type, int32_t channel) const;
    EdlInfo::Sep* GetBlockSep(int32_t edl, int32_t track, int32_t block, const char* type, int32_t channel, int32_t sep) const;

    EdlInfo::Camera* GetFirstCamera(int32_t edl) const;  // earliest absolute start; the later of equal starts

    // An enter or exit event of a trigger volume: the local player's "inside"
    // asks the script side to run the first EDL bound to that volume.
    void OnTriggerMessage(uint32_t eventCrc, RenID trigger, RenID mover);
    void SetLocalPlayerTest(bool (*test)(RenID)) { mIsLocalPlayer = test ? test : RenIsLocalPlayer; }  // null: the player system's

private:
    EdlRegistry() = default;
    EdlInfo::Curve* BlockCurve(int32_t edl, int32_t track, int32_t block) const;

    std::vector<std::unique_ptr<EdlInfo>> mEdls;
    void (*mResetHook)() = nullptr;
    bool (*mIsLocalPlayer)(RenID) = RenIsLocalPlayer;
};

}  // namespace Morvek
