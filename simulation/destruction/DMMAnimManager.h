// Pre-baked destruction animations: a model whose breaking was simulated
// offline carries key frames of tetrahedron corner positions. Its entity's
// component plays them at 30 frames a second times a speed (negative runs
// backwards), up to a stop frame or the end of the run; whenever the
// current frame lands on a key, that key's corners are written into a CPU
// buffer and uploaded into one of two float textures, which the model draws
// its vertices from. The manager keeps one component per animated entity,
// sorted by entity; the think pass advances them and the render submission
// publishes their textures.
#pragma once

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"
#include "simulation/destruction/DMMComp.h"

#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

class DisplayComp;
struct Model;
struct ModelDMMAnim;
struct TextureResource;

constexpr float kDMMAnimFramesPerSecond = 30.0f;

// Whether an animation's arrays agree: keys ascending from at or before the
// first frame to at or past the last, and corner positions for every key.
bool DMMAnimDataIsUsable(const ModelDMMAnim& anim);

class DMMAnimComp {
public:
    explicit DMMAnimComp(RenID owner);
    ~DMMAnimComp() { Release(); }
    DMMAnimComp(const DMMAnimComp&) = delete;
    DMMAnimComp& operator=(const DMMAnimComp&) = delete;

    bool Init(const Model* model);                // false: no usable data, no texture or no catalog entry
    void Play(float newSpeed, int newStopFrame);  // from the start (the last frame for a negative speed)
    void Pause();                                 // stays on the current frame
    void Resume(float newSpeed, int newStopFrame);   // 0 keeps the speed, a negative frame the stop frame
    void Reset(int frame);                        // stopped there; -1: the start (the end when running backwards)
    void Update(float dt);                        // a playing animation moves on by the step
    void SetFrame(int frame);                     // clamped; a key is written and uploaded
    void Upload();                                // the CPU buffer into the texture to write
    void PublishTexture();                        // the catalog entry draws the latest texture
    void BindToModel(DisplayComp* display);
    void Release();                               // textures, buffer and catalog entry

    RenID owner;
    Ren* record = nullptr;
    bool playing = false;
    float time = 0.0f;       // seconds from the first frame
    int32_t frame = 0;
    int32_t keyIndex = 0;
    float speed = 1.0f;
    int32_t stopFrame = -1;  // -1 for none
    int32_t tetCount = 0;
    float* cpuBuffer = nullptr;            // 16 floats a tet: x, y, z of the corners, then four zeros
    AssetCatalogItem* textureItem = nullptr;
    AssetCatalogItem* publishedSlot = nullptr;
    int32_t firstFrame = 0, lastFrame = 0;
    int32_t lastKeyIndex = 0;              // the first key not below the last frame
    int32_t keyCount = 0;
    const int* keys = nullptr;             // the model's
    const float* positions = nullptr;
    // What the model instance reads, in the form a destructible object gives
    // it: the bounds of the shown key (and no destructible object behind it).
    DMMRenderBlock box{{}, nullptr};
    TextureResource* textures[2] = {nullptr, nullptr};
    void* textureData[2] = {nullptr, nullptr};
    int32_t drawIndex = -1;   // texture holding the latest key; -1 none
    int32_t writeIndex = -1;  // texture the next upload writes
    AssetCatalogItem* modelItem = nullptr; // the model asset, locked while the component lives
};

template <>
struct SortedCompOwner<DMMAnimComp> {
    static RenID Get(const DMMAnimComp* comp) { return comp->owner; }
};

class DMMAnimManager {
public:
    DMMAnimManager();
    virtual ~DMMAnimManager();

    // The entity's animation; made when its display model carries usable
    // animation data. Null otherwise.
    DMMAnimComp* GetOrCreateComp(RenID ren);
    DMMAnimComp* FindComp(RenID ren) const;
    void DestroyComp(RenID ren);     // the entity goes
    void DestroyAllComps();          // the world goes

    virtual void ThinkAll();         // UpdateAll by the engine's frame time
    void UpdateAll(float dt);
    void PublishAll();
    void PlayAll(float speed, int stopFrame);
    void PauseAll();
    void ResetAll(int frame);
    void ResumeAll(float speed, int stopFrame);

    const SortedCompPtrList<DMMAnimComp>& Comps() const { return mComps; }
    bool debugDraw = false;             // the script switch; nothing reads it
    const float* frameTime = nullptr;   // the engine's frame time; null advances a frame at 30 a second

private:
    SortedCompPtrList<DMMAnimComp> mComps;
};

extern DMMAnimManager* gpDMMAnimManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
