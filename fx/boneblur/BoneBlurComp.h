// Bone-blur trails: the motion-blur ribbon behind a swinging limb or
// weapon. For each listed bone the positions of the bone and of its parent
// over the last frames are kept, newest first, and drawn as a strip of
// quads between the two curves. One component per character that asks for
// one, all in one list sorted by owner; everything on the main thread.
#pragma once

#include "fx/particles/EffectAlloc.h"

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include "JovTech/Core/LibJOV/math/V4.h"
#include "JovTech/Core/LibJOV/vectorAligned.h"

#include <cstdint>
#include <vector>

struct AssetCatalogItem;

namespace Morvek {

namespace Animation {
class Controller;
}

class BoneBlurComp {
public:
    MORVEK_FX_ALIGNED_NEW

    static constexpr int kMaxSamples = 30;
    static constexpr uint32_t kVertexFormat = 0xC0F;   // position, normal, tangent, colour, uv, uv1 (3 floats)
    static constexpr uint32_t kVertexBytes = 60;
    static constexpr uint32_t kPrimitiveQuads = 8;
    static constexpr const char* kMaterialName = "Shared/ShaderCoded/BoneBlur.material";
    static constexpr const char* kDefaultDefinition = "player.boneblur.xml";

    // One listed bone's samples, newest first.
    struct alignas(16) BoneHistory {
        VintraMath::V4 bone[kMaxSamples];
        VintraMath::V4 parent[kMaxSamples];
        VintraMath::V4 normal[kMaxSamples];
        int32_t count = 0;
        int32_t maxLength = 3;

        BoneHistory();   // every sample zero
        void Reset();    // no samples, every sample zero
    };

    // One written vertex (format 0xC0F, 60 bytes, no gaps).
    struct Vertex {
        float position[3];
        float normal[3];
        float motion[3];       // the newest motion of its side
        uint32_t colour;       // 0xAARRGGBB
        float uv[2];
        float streak[3];
    };
    static_assert(sizeof(Vertex) == kVertexBytes);

    using List = SortedCompPtrList<BoneBlurComp>;
    // The animation controller whose pose a trail follows: by default the
    // owner's chore manager's; tests hand in a controller of their own.
    using PoseSource = const Animation::Controller* (*)(RenID owner);

    explicit BoneBlurComp(RenID owner);
    ~BoneBlurComp();
    BoneBlurComp(const BoneBlurComp&) = delete;
    BoneBlurComp& operator=(const BoneBlurComp&) = delete;

    // The one list, made on first use (which loads and wires the trail
    // material so that it stays resident); destroyed with every component
    // left in it at program exit.
    static List& GetList();
    static bool ListExists();
    static BoneBlurComp* GetOrCreate(List& list, RenID ren);
    static BoneBlurComp* InitForRen(List& list, RenID ren);   // LoadDef on the Ren's component; null without one
    static void DestroyForRen(List& list, RenID ren);
    static void DestroyAll(List& list);
    static void UpdateAll(List& list, float dt);   // nothing for dt ≤ 0
    static void SubmitAll(List& list);
    // The engine's calls: on the list when it exists.
    static void UpdateAll(float dt);
    static void SubmitAll();
    static void DestroyAll();
    static PoseSource& Poses();
    static uint32_t& StopCounter();   // shared by every stopping trail

    // The definition ("boneblur_asset", else "player.boneblur.xml"): bones,
    // streak, length, material and alpha.
    void LoadDef();
    void Update();   // one sample a call
    void Submit();
    void RequestStop() { stopRequested = true; }
    // Cancels a pending stop (the trail goes on), else starts afresh.
    void Restart();
    void SetMaxLength(int32_t length);   // every history, clamped to 0 … 30
    void SetAlpha(float alpha);          // white with that alpha

    RenID owner;
    Ren* entity = nullptr;               // the owner's slot when its handle was valid at construction
    float streak = 0.9f;
    uint32_t colour = 0xFFFFFFFFu;
    std::vector<int32_t> boneIndices;
    jov::vectorAligned<BoneHistory> histories;
    AssetCatalogItem* material = nullptr;
    bool active = false;
    bool stopRequested = false;
};

template <>
struct SortedCompOwner<BoneBlurComp> {
    static RenID Get(const BoneBlurComp* comp) { return comp->owner; }
};

BoneBlurComp* GetBoneBlurComp(RenID ren);   // null without one

// The bone-blur components of actors whose "boneblur_asset" names a blur
// set: the actor loader's entry.
class BoneBlurManager {
public:
    virtual ~BoneBlurManager() = default;
    virtual void CreateComp(uint32_t ren, int32_t asset);   // the component, made when missing
    virtual void InitComp(uint32_t ren);                    // its definition, once the actor is set up
};

extern BoneBlurManager* gpBoneBlurManager; // null until the engine creates it

} // namespace Morvek
