// The lightning system: the pools of effects, bolts and vertices made once
// per world, the registry of lightning definitions read from library lists,
// the per-frame update that ages, regrows, branches and culls the bolts of
// every running effect into vertex lists, and the drawing of those lists as
// screen-space ribbons, one triangle strip per spark definition. Everything
// runs on the main thread; nothing is allocated per frame.
//
// The entry points the engine calls (UpdateAll, SubmitAll, Shutdown,
// LightningSystemInitialize) are declared with the other effect systems in
// fx/effects/EffectSystems.h.
#pragma once

#include "fx/lightning/LightningBolt.h"
#include "fx/lightning/SparkDef.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Morvek::fx {

// The key of a library list: the name CRC of the name with ".lightningdef"
// appended unless it already ends so (any case); names of at most 1,024 characters.
uint32_t StringToLightningDefName(const char* name);

} // namespace Morvek::fx

namespace Morvek::fx::Lightning {

// A record no part of the system takes; one lives in its pool.
struct SparkMarker {
    MORVEK_FX_ALIGNED_NEW
    explicit SparkMarker(int32_t index);

    int32_t poolIndex;
    int32_t uniqueId;
    SparkMarker* next = nullptr;
    int32_t ids[2] = {-1, -1};
    int32_t words[3] = {};
};

// The sparks of one spark definition drawn as one strip.
struct SparkBatch {
    SparkDef* definition = nullptr;
    int32_t first = 0;       // in the frame's sorted spark table
    int32_t sparks = 0;
    int32_t vertices = 0;    // 4 × points + 12 per spark
};

class SparkGlobals {
public:
    MORVEK_FX_ALIGNED_NEW
    static constexpr int kEffects = 64, kMarkers = 1, kVertices = 8192, kSparks = 192, kScratchBytes = 24576;
    static constexpr int kMaxPointsPerSpark = 512;

    SparkGlobals();    // the five pools, their objects constructed in pool order and chained free
    ~SparkGlobals();
    SparkGlobals(const SparkGlobals&) = delete;
    SparkGlobals& operator=(const SparkGlobals&) = delete;

    SparkEffect* AllocEffect();              // the first free, or null
    Spark* AllocSpark();                     // the first free, or null
    // count records of this frame's vertex pool; null (count set to 0) when they do not fit.
    Spark::Vertex* ReserveVertices(int32_t* count);
    void* AllocScratch(int32_t count, int32_t size, bool zero);   // null when it does not fit
    void ResetScratch() { scratchUsed = 0; }

    int32_t frameCounter = 0;
    int32_t previousFrameCounter = -1;
    int32_t submitCounter = -1;
    float time = 0.0f;
    int32_t maxPointsPerSpark = kMaxPointsPerSpark;
    std::vector<SparkEffect*> effectPool;
    std::vector<SparkMarker*> markerPool;
    std::vector<Spark::Vertex> vertexPool;
    std::vector<Spark*> sparkPool;
    std::vector<uint8_t> scratch;
    SparkEffect* liveEffects = nullptr;     // newest first
    SparkEffect* freeEffects = nullptr;
    SparkMarker* freeMarkers = nullptr;
    Spark* freeSparks = nullptr;
    int32_t capacities[5] = {kEffects, kMarkers, kVertices, kSparks, kScratchBytes};
    int32_t liveEffectCount = 0;
    int32_t verticesUsed = 0;
    int32_t liveSparkCount = 0;
    int32_t scratchUsed = 0;
};

SparkGlobals* GetSparkGlobals();   // null before initialisation and after Shutdown

// The registry. A definition named N is filed under the name CRC of "N.xml";
// the first one registered in the process is the default.
uint32_t SparkEffectDefKey(const char* name);
SparkEffectDef* GetSparkEffectDef(uint32_t key, bool fallBack);   // initialises the system when needed
SparkEffectDef* GetDefaultSparkEffectDef();
void RegisterSparkEffectDef(const char* name);   // loaded once; a failed load stays filed as null
// The default's key: the first registered in the process (0 before), kept
// through Shutdown; tests that need a first registration set it back to 0.
uint32_t& DefaultSparkEffectKey();
// Reads a library list and the lists it includes; a list that is being
// read already (itself, or a cycle back to it) is skipped.
void ReadLibraryList(const char* name);
constexpr const char* kLibraryList = "Plenk/effects/library/lightning";

// The system's messages: formatted (at most once each for the report-once
// ones), handed to the sink when one is set, otherwise dropped.
struct LightningTrace {
    int formatted = 0;
    bool effectSpawnReported = false;
    bool sparkSpawnReported = false;
    bool verticesReported = false;
    void (*sink)(const char* text) = nullptr;
};
LightningTrace& GetLightningTrace();
void Trace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The noise rows every bolt's displacement reads (fixed seeds: the same table every run).
void BuildNoiseTable();
void FreeNoiseTable();

// What the last UpdateAll left for the drawing.
std::span<Spark* const> FrameSparks();          // sorted by definition, at most 192
std::span<const SparkBatch> FrameBatches();     // at most 24
// The eye the next update picks bolt detail from: the one the last SubmitAll drew with.
VintraMath::V4& LevelOfDetailEye();

// The fade of a flickering effect or bolt: v itself at 1 and above, else a
// random share of v^0.25 that jitters more as v falls.
float Flicker(float v);

} // namespace Morvek::fx::Lightning
