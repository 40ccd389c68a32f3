// Morvek::DMMSoundSystem: the sounds of breaking objects. It owns the one
// destruction sound table, loads it after each world load and empties it at
// world unload, and once a frame turns the kit's contact summaries and the
// state of the active breakables into at most one fracture sound, one
// bending sound (a loop with an accent) and any number of collision sounds.
#pragma once

#include "simulation/destruction/DMMManager.h"

#include "JovTech/Core/LibJOV/math/Random.h"

#include <memory>

namespace Pixelux {
class SoundBucket;
class SoundTable;
class Tet;
struct CSound;
struct ContactSummary;
}

namespace Morvek {

inline constexpr float kDMMSoundRateStep = 0.033333335f;   // the step bending rates are measured over
inline constexpr float kDMMBendQuietSeconds = 0.06f;       // a loop without bending this long stops
inline constexpr float kDMMBendStartRate = 0.01f;          // a bending rate above this may start a loop
inline constexpr float kDMMBendSweetRate = 0.1f;           // and above this adds the accent

class DMMSoundSystem {
public:
    static DMMSoundSystem& Instance();   // made on first use, gone at exit
    ~DMMSoundSystem();
    DMMSoundSystem(const DMMSoundSystem&) = delete;
    DMMSoundSystem& operator=(const DMMSoundSystem&) = delete;

    // One table by asset name; the game's plug-in asks for the world's own
    // ("<world>.DMMSoundtable.xml") after each world load, else the shared one.
    bool LoadTable(const char* name);
    // Empties the table and frees its sounds; the sound state forgets them
    // (a bending loop still playing is stopped first).
    void UnloadWorldTable();

    void Update(const Pixelux::ContactSummary* contacts, int count);   // the manager's active breakables
    void UpdateSounds(const Pixelux::ContactSummary* contacts, int count, float step, const DMMCompList& breakables);

    static float TetRestVolume(const Pixelux::Tet* tet);   // of the rest positions of its four nodes

    Pixelux::SoundTable* Table() const { return mTable.get(); }

    std::unique_ptr<Pixelux::SoundTable> mTable;
    Pixelux::CSound* mFractureSound = nullptr;
    Pixelux::SoundBucket* mFractureBucket = nullptr;
    Pixelux::CSound* mBendLoopSound = nullptr;
    Pixelux::CSound* mBendSweetSound = nullptr;
    Pixelux::SoundBucket* mBendBucket = nullptr;
    float mBendQuietTime = 0.0f;   // game seconds since the bending sound last started or was refreshed
    float mLastClock = 0.0f;
    // The draws that choose among sounds (a bucket's starting place, the
    // node a fracture is heard at). They come from a stream of the sound
    // system's own, started again with each table: the table loads only
    // where sound plays, so draws from the world's generator would make the
    // fight follow the sound device.
    VintraMath::RandomStream mDraws;

private:
    DMMSoundSystem();
    void UpdateFracture(const DMMCompList& breakables);
    void UpdateBending(float step, const DMMCompList& breakables);
    void PlayCollisions(const Pixelux::ContactSummary* contacts, int count);
    void ForgetSounds();
};

} // namespace Morvek
