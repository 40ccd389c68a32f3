#pragma once
// Morvek::Light: a renderer light, the record the frame renderer's lighting
// reads. Its owner keeps two records per light, the one it updates and a
// twin the renderer reads; every change sets kLightChanged so that the
// renderer refreshes its copy.

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

struct AssetCatalogItem;
struct LightDef;

namespace Morvek {

enum LightType : uint32_t { kLightDirectional = 0, kLightPoint = 1, kLightSpot = 2 };

// Light flags (Light::flags). Bits 0x1..0x80 are the description's option
// flags: option i gives bit 2^i.
constexpr uint32_t kLightEnabled = 0x1;
constexpr uint32_t kLightDynamic = 0x2;
constexpr uint32_t kLightCastsShadows = 0x4;
constexpr uint32_t kLightCastsLightmapShadows = 0x8;   // option 3: no light definition sets it
constexpr uint32_t kLightShadowOnly = 0x10;            // lights nothing
constexpr uint32_t kLightApproximated = 0x20;
constexpr uint32_t kLightAffectsIBLItems = 0x40;       // also lights items lit by image-based lighting
constexpr uint32_t kLightCastsIBL = 0x80;              // baked into the probes
constexpr uint32_t kLightChanged = 0x100;
constexpr uint32_t kLightHasRange = 0x200;      // point and spot lights
constexpr uint32_t kLightIsSpot = 0x400;
constexpr uint32_t kLightInVisibleSector = 0x1000;
constexpr uint32_t kLightMode0 = 0x2000;               // description modes 0, 1 and 2
constexpr uint32_t kLightMode1 = 0x4000;
constexpr uint32_t kLightMode2 = 0x8000;

// The animated effects of a light: its working state, then the state as it was made.
struct alignas(16) LightEffectsData {
    struct Internal {
        VintraMath::Vec4 effectColour;
        uint32_t flags;         // bits 0–2 colour effect, 3–5 global colour slot, 8–10 position, 11–13 direction,
                                // 14 random start, 15 offset in the light's frame, 16 direction in the light's frame
        float effectIntensity;
        float startDelay;
        float rate;
        float phaseA[2];        // length, random extra length
        float ceiling;
        float phaseB[2];
        float floor;
        float flickerRate;
        float probability;      // 0: always active
        float amplitude[3];
        float frequency[3];
        float turnRate[3];
        float swayDegrees;
        uint32_t spare[4];
    };
    Internal internal_;
    Internal saved;

    static void* operator new(size_t size);  // 16-byte aligned
    static void operator delete(void* p);
};

struct alignas(16) LightHeader {
    VintraMath::Vec4 position;
    VintraMath::Vec4 direction;  // the matrix's third row negated; w holds the outer cone angle
};

struct alignas(16) LightData {
    VintraMath::Vec4 colourOut;      // effective colour: colour × intensity, or the animated colour
    VintraMath::Vec4 colour;
    VintraMath::Vec4 falloff;        // −3, 2, falloff start, 1 / (range − falloff start)
    VintraMath::Vec4 spare;
    VintraMath::Vec4 basePosition;   // at the last placement
    VintraMath::Vec4 baseDirection;
    float intensity;
    float innerRadius;
    float innerCone;                 // degrees, full angle
    float outerCone;
    float params[3];
    uint32_t reserved0;
    float cosInner;
    float cosOuter;
    uint32_t reserved1[2];
};

// A light description: what the creators of lights fill and then apply to a light.
struct alignas(16) LightDesc {
    VintraMath::Mat44 matrix;
    VintraMath::Vec4 colour;
    VintraMath::Vec4 secondColour;    // read by the light creators, not by the light
    const char* name;
    const char* owner;                // names the creator, such as "[LUA]"
    int32_t identifier;
    int32_t mode;
    uint32_t mask[2];
    float intensity;
    float innerRadius;
    float outerRadius;
    float innerCone;
    float outerCone;
    float params[3];
    uint8_t options[8];               // option i gives light flag bit 2^i
    AssetCatalogItem* projectedTexture;
    const void* effectBlock;          // 38 32-bit words, or null

    void Init();
    void InitAt(const VintraMath::Vec4& position);
    // From a world's light definition: the rotation with the position as the
    // fourth row, name, owner and light-group mask from the arguments.
    void InitFromDef(const LightDef& def, const char* lightName, const char* lightOwner,
                     const VintraMath::Vec4& position, const VintraMath::Quat& orientation, uint32_t maskLow,
                     uint32_t maskHigh);
};

constexpr int kLightEffectBlockWords = 38;

struct Light;

// What the renderer keeps in a light: its place in the frame's ranking and
// the shader-ready values the light submission converts.
struct alignas(16) LightRenderArea {
    VintraMath::Vec4 shadowChannelMask;  // the shadow-mask channel of a shadowing light (the shadow set-up writes it)
    VintraMath::Vec4 shaderPosition;
    VintraMath::Vec4 shaderDirection;
    VintraMath::Vec4 shaderAttenuation;
    float cosOuter;
    float invConeDelta;
    uint32_t rank;                       // position in this frame's ranking, most important first
    float importance;
};

struct alignas(16) Light {
    // A texture the light projects: its texture matrix maps world points to texture coordinates.
    struct alignas(16) ProjTex {
        explicit ProjTex(AssetCatalogItem* asset);  // holds a lock on the asset
        ~ProjTex();                                 // releases it
        ProjTex(const ProjTex&) = delete;
        ProjTex& operator=(const ProjTex&) = delete;
        static void* operator new(size_t size);     // 16-byte aligned
        static void operator delete(void* p);

        VintraMath::Mat44 textureMatrix;
        VintraMath::Mat44 secondMatrix;
        AssetCatalogItem* asset;
        AssetCatalogItem* currentTexture;
        bool locked;                                // the asset's lock is ours to release
    };

    LightHeader header;
    float range;
    uint32_t flags;
    uint32_t mask[2];          // light-group mask, low and high word
    uint32_t sectorWords[4];   // the owner's sector set (two 64-bit halves)
    LightRenderArea render;    // zero after initialisation; written by the renderer
    LightData data;
    uint32_t nameCrc;
    uint32_t pathCrc;
    LightEffectsData* effects;
    uint32_t type;
    Light* twin;               // the render copy
    ProjTex* projTex;

    void Init(uint32_t lightType);                 // defaults for the type, marked changed
    void ApplyDesc(const LightDesc& desc);         // flags, colour, ranges, cones and effects from a description
    void ApplyType();                              // the range and spot bits from the type
    void UpdateColor();                            // effective colour := intensity × colour
    void UpdateSpotCone();                         // falloff terms and cone cosines
    void SetMatrix(const VintraMath::Mat44& m);    // places the light
    // The projected texture's matrix for the light placed by m; without one only marks the light changed.
    void UpdateProjTexMatrix(const VintraMath::Mat44& m);
    void Destroy();                                // releases effects, projected texture and the twin

    uint64_t SectorSet() const { return uint64_t(sectorWords[0]) | (uint64_t(sectorWords[1]) << 32); }
    void MarkChanged() { flags |= kLightChanged; }
};

void SetLightTwinRelease(void (*release)(Light* twin));          // the visibility system's release list; default frees at once

} // namespace Morvek
