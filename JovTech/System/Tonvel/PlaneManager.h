// Sound volumes: the audio sources each trigger volume controls, kept per
// volume for the audio manager. Entering an ordinary volume starts its
// sources' cues and leaving it stops them. A volume shaped as a plane splits
// space in two instead: each crossing activates the mixer preset the plane
// names for the side the entity is now on and switches the third music slot
// to a source on that side; the first crossing also makes a mate volume on
// that side, carrying the other preset, so that crossing back is noticed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Morvek {

// What the plane manager asks of the world: the game's audio manager
// answers from its volumes, entities and attributes.
class PlaneWorld {
public:
    virtual ~PlaneWorld() = default;
    virtual bool IsPlane(uint32_t volume) = 0;
    // The side of the volume's plane the entity stands on; false without the
    // volume's component or the entity's matrix.
    virtual bool SideOf(uint32_t volume, uint32_t entity, bool& positive) = 0;
    // A source with an audio component and a matrix: its side of the plane
    // and its music (the cue of its first hook, 0 none). False otherwise.
    virtual bool SourceOf(uint32_t volume, uint32_t source, bool& positive, uint32_t& music) = 0;
    virtual bool HasPresetGroup(uint32_t volume) = 0;
    // The volume's preset for its far or near side; false when it has none.
    virtual bool Preset(uint32_t volume, bool farSide, std::string& name) = 0;
    virtual void ActivatePreset(uint32_t presetCrc) = 0;   // with weight 1
    // A volume named so, placed 5 units to the side (positive: along the
    // plane's z axis), 1.5 times the plane's size, with the plane's shape,
    // trigger group and attributes and the preset as its far one; 0 when none
    // could be made.
    virtual uint32_t CreateMateVolume(uint32_t plane, const char* name, bool positive, const std::string& preset) = 0;
    virtual void HookVolume(uint32_t volume, uint32_t source) = 0;   // its messages reach this manager
    virtual void StartSource(uint32_t source) = 0;
    virtual void StopSource(uint32_t source) = 0;
    virtual bool WorldLoading() = 0;
};

class PlaneManager {
public:
    static constexpr int kMusicSlot = 2;
    static constexpr float kMusicFadeIn = 1.0f;
    static constexpr float kMusicFadeOut = 4.0f;
    static constexpr float kMateOffset = 5.0f;
    static constexpr float kMateScale = 1.5f;

    PlaneManager();
    virtual ~PlaneManager();

    void SetWorld(PlaneWorld* world) { mWorld = world; }
    PlaneWorld* World() const { return mWorld; }

    // Each source once per volume. A source whose music is flagged to start
    // is held back: the music starts on the music slot at the next Think.
    void AddSource(uint32_t volume, uint32_t source, uint32_t flaggedMusic = 0);
    void RemoveSource(uint32_t volume, uint32_t source);
    const std::vector<uint32_t>& SourcesOf(uint32_t volume) const;   // empty for a volume with none
    uint32_t MateOf(uint32_t volume) const;                          // the plane of a mate, the mate of a plane; 0 none
    size_t MateCount() const { return mMates.size() / 2; }
    uint32_t PendingMusic() const { return mPendingMusic; }

    void OnVolumeEnter(uint32_t entity, uint32_t volume);
    void OnVolumeExit(uint32_t entity, uint32_t volume);
    void Cross(uint32_t entity, uint32_t plane);
    void Think();                                              // once a frame from the audio manager
    void Reset();                                              // world unload: every volume and mate forgotten

    // The engine's start-up option: planes then start and stop no music.
    bool musicSuppressed = false;

private:
    void OnVolume(uint32_t entity, uint32_t volume, bool enter);   // a plane is crossed either way
    uint32_t MakeMate(uint32_t plane, bool positive, const std::string& preset);

    PlaneWorld* mWorld = nullptr;
    std::map<uint32_t, std::vector<uint32_t>> mSources;
    std::map<uint32_t, uint32_t> mMates;   // plane -> mate and mate -> plane
    uint32_t mPendingMusic = 0;
};

extern PlaneManager* gpPlaneManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
