#pragma once
// What the script module "edl" asks of the cinematics' owners, which the
// script engine does not link: the EDL registry, the player, the camera, the
// AI, the input maps and the simulations frozen while a cinematic plays. The
// engine installs the source before the modules are registered
// (MorvekLua::Init); every operation is read at each call, and an empty slot
// gives the answer of a missing owner (nothing found, nothing done).

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "engine/entity/Ren.h"

#include <cstdint>
#include <vector>

namespace MorvekLua {

// An element of a loaded EDL as scripts address it, every index 0-based.
// `kind` names what is counted or read: a count asks how many elements of
// that kind lie under the parents the other fields name.
struct EdlAddress {
    enum Kind : int32_t {
        kEdl, kRequires, kTrack, kBlock, kBlockKey, kClip, kClipKey, kEvent,
        kBlockSepChannel, kBlockSep, kClipSepChannel, kClipSep,
    };
    Kind kind = kEdl;
    int32_t edl = -1, track = -1, block = -1;
    int32_t clip = -1, clipKind = -1;   // the clip and its kind (0 anim … 8 preset)
    int32_t item = -1;                  // the requires, key, event or segment
    int32_t channel = -1;               // a segment's channel
    const char* keyType = "";           // a segment curve's key type
};

// One bound attribute of an element: its name, value type and where the
// value lives (valid until the registry changes).
struct EdlScriptAttr {
    enum Type : int32_t { kFloat = 0, kInt, kText, kBool, kVector, kPairList, kNone };
    const char* name = nullptr;
    int32_t type = kNone;
    void* storage = nullptr;   // float, int32_t, char[size], bool or float[4]
    uint32_t size = 0;         // a text's capacity including the terminator
};

// What the module reads of one EDL to play it.
struct EdlPlayInfo {
    const char* fileName = "";
    int32_t skipMode = 0, playCount = 0;
    bool aiOn = false, hidePlayers = false, takeInput = true, voiceOver = false;
    bool hasRootTransform = false;
    float rootPosition[4] = {0, 0, 0, 1};
    float rootRotation[4] = {};   // radians
};

struct EdlScriptSource {
    // The registry.
    int32_t (*findEdl)(const char* name) = nullptr;        // −1 when not loaded
    int32_t (*loadEdl)(const char* fileName) = nullptr;    // reads and adds it; −1 when it cannot
    int32_t (*edlCount)() = nullptr;
    bool (*playInfo)(int32_t edl, EdlPlayInfo* out) = nullptr;   // false when out of range
    void (*raisePlayCount)(int32_t edl) = nullptr;
    int32_t (*count)(const EdlAddress& address) = nullptr;       // 0 for anything out of range
    bool (*attributes)(const EdlAddress& address, std::vector<EdlScriptAttr>* out) = nullptr;  // false: no such element
    bool (*triggerEvent)(int32_t edl, int32_t track, int32_t block, const char* event) = nullptr;
    void (*finishTestRun)() = nullptr;   // after a cinematic: a test run goes on to the next level

    // The game around a cinematic.
    bool (*cinematicsAllowed)() = nullptr;
    void (*setInGame)(bool inGame) = nullptr;
    float (*frameRateLock)() = nullptr;
    void (*setFrameRateLock)(float rate) = nullptr;
    float (*cameraFov)() = nullptr;                 // the active game camera's field of view in degrees
    void (*setCameraFov)(float degrees) = nullptr;
    float (*convertToGameFov)(float horizontalDegrees) = nullptr;
    void (*pauseCloth)(bool paused) = nullptr;
    void (*pauseDestruction)(bool paused) = nullptr;
    void (*disableAI)(bool disabled) = nullptr;
    void (*resetControllers)() = nullptr;
    void (*pauseVoices)(bool paused) = nullptr;
    bool (*pushCinematicInputMap)(int controller) = nullptr;
    void (*removeCinematicInputMap)(int controller) = nullptr;
    void (*broadcastCinematic)(bool started) = nullptr;   // Started or Ended to every message component
    Morvek::RenID (*playerRen)(int player) = nullptr;
    // Takes the player out of play for the cinematic (hidden when asked);
    // whether it was controllable before.
    bool (*holdPlayer)(Morvek::RenID player, bool hide) = nullptr;
    void (*releasePlayer)(Morvek::RenID player, bool show, bool controllable) = nullptr;
    bool (*worldMatrix)(Morvek::RenID ren, float out[16]) = nullptr;
    // Places the entity; teleport tells its location it jumped (a player is
    // put back, an actor detached from its parent).
    bool (*setWorldMatrix)(Morvek::RenID ren, const float matrix[16], bool teleport) = nullptr;
    void (*setRotation)(Morvek::RenID ren, const float quat[4]) = nullptr;
    bool (*isLight)(Morvek::RenID ren) = nullptr;
    Morvek::RenID (*makeReturnPoint)(Morvek::RenID player) = nullptr;       // follows the player; 0 when none
    void (*dropReturnPoint)(Morvek::RenID player, Morvek::RenID point) = nullptr;
    void (*followPlayer)(Morvek::RenID player) = nullptr;                  // the game camera cuts back behind it
    void (*cameraShot)(const float eye[4], const float target[4]) = nullptr;  // a scripted cut
    bool (*cameraTarget)(float out[4]) = nullptr;

    // Animations by asset name.
    float (*animationDuration)(const char* name) = nullptr;   // < 0 when there is none
    // The bone (null: the first track) at the time: translation and rotation;
    // false when the clip has no such track.
    bool (*sampleAnimation)(const char* name, const char* bone, float time, float translation[3],
                            float rotation[4]) = nullptr;
    // A cinematic animation as a chore of the named chore set; false when the
    // animation is missing.
    bool (*prepAnimation)(const char* choreSet, const char* animation, bool loop, bool overrideRoot,
                          bool allowCollision) = nullptr;
    void (*purgeAnimation)(const char* name) = nullptr;
    // The renderer's shadow bias and near plane; false when it has none.
    bool (*shadowSettings)(float* bias, float* nearPlane) = nullptr;
    // Render switches: the antialiasing factor, shadow bias and near plane, compositing mask.
    void (*applyRenderSettings)(int32_t antialiasFactor, float shadowBias, float shadowNear, bool compositingMask) = nullptr;
    void (*activateForestMix)() = nullptr;   // the two forest cinematics' mixer preset

    static std::span<const jov::ServiceSlot> Slots();
};

void SetEdlScriptSource(const EdlScriptSource& source);
const EdlScriptSource& GetEdlScriptSource();

bool IsCinematicPlaying();
void ResetCinematicState();   // frees the saved game state and clears playing

} // namespace MorvekLua
