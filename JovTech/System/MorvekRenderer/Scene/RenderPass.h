// Morvek::RenderPass and Morvek::RenderPassManager: the passes a view draws
// and the per-view registry that finds them by name and keeps the ordered
// list of top-level passes.
//
// A pass names its render targets (catalog items), its depth buffer, its
// inputs and its sub-passes; each sub-pass draws one full-screen quad with a
// shader-coded material fed by named constants and the pass's inputs, or
// draws the view's items of its draw-list bits. The frame renderer gives the
// settings words their meaning; this file keeps their construction values.
#pragma once

#include "JovTech/Core/LibJOV/Binder.h"
#include "JovTech/Core/LibJOV/FixedSizeString.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/Core/LibJOV/vectorAligned.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct AssetCatalogItem;

namespace Morvek {

struct DepthBuffer;
struct RenderItem;

// One named shader constant of a sub-pass: a material property, possibly an
// element of an array property ("g_avSampleOffsets[3]").
struct alignas(16) RenderPassShaderConstantDesc {
    enum Kind : int32_t { kInt = 0, kFloat = 1, kVector = 2, kVectorArray = 3 };

    int32_t nameLength = 0;                      // length of the name before "[", once an index was read
    FixedSizeString<140u> name;
    VintraMath::Vec4 vector{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t index = 0;                           // the number in the square brackets
    int32_t kind = kFloat;
    void* valueAddress = nullptr;                // the bound material property's value

    // Binds the constant to the material's property of its name (cut at its
    // "[index]" the first time) and keeps the property value's address;
    // a kind other than 0-3 keeps the constant as it is (RenderPassBinding.cpp).
    void Bind(AssetCatalogItem* material);
};

// Sub-pass clear flags.
constexpr uint32_t kSubPassClearColour = 0x1;
constexpr uint32_t kSubPassClearDepth = 0x2;

class alignas(16) RenderPass {
public:
    static constexpr int kMaxShaderConstants = 33;
    static constexpr int kMaxInputs = 8;

    // A named texture input of the pass; every sub-pass material gets it
    // under the sampler name.
    struct Input {
        int32_t kind = 0;                        // 0 a fixed texture, 2 the image the pass runs on
        AssetCatalogItem* texture = nullptr;
        FixedSizeString<128u> samplerName;
    };

    struct alignas(16) SubPass {
        uint32_t hasMaterialName = 0;            // non-zero when the sub-pass names a material
        FixedSizeString<256u> materialName;
        AssetCatalogItem* boundMaterial = nullptr;
        uint32_t word = 0;
        RenderPassShaderConstantDesc constants[kMaxShaderConstants];
        int32_t constantCount = 0;
        // Render state, read by the pass drawing.
        uint32_t drawListBits = 0;               // the items drawn; also the pass bits of a clearing sub-pass
        uint32_t clearFlags = 0;                 // kSubPassClearColour, kSubPassClearDepth
        uint32_t colourWriteMask = 0xF;
        uint32_t depthTest = 1;
        uint32_t clearColour = 0;                // 0x00RRGGBB
        uint32_t depthFunction = 7;              // greater-or-equal: depth is reversed
        uint32_t alphaBlend = 0;
        uint32_t sourceBlend = 5;                // source alpha
        uint32_t destinationBlend = 6;           // inverse source alpha
        uint32_t depthWrite = 1;
        uint32_t sortMode = 0;
        uint32_t debugColour = 0;
        uint32_t cullMode = 1;
        uint8_t alphaTest = 0;
        uint8_t mirrored = 0;
        uint8_t enabled = 1;
        uint32_t subPassKind = 0;
        uint32_t stateWords[2] = {0, 0};
        void* inputValueAddresses[kMaxInputs] = {};  // per pass input: the bound material's texture property

        // The named material, pinned, with its constants bound; nothing
        // when one is bound already or none is named.
        void BindMaterial();
        // The pass's inputs as the bound material's textures, then the material queued for wiring.
        void BindInputs(RenderPass& pass);
    };

    static void* operator new(size_t size);      // 16-byte aligned on the thread's current heap
    static void operator delete(void* p);

    RenderPass();                                // an empty pass with the defaults
    virtual ~RenderPass();                       // gives the quad item back

    // The pass's quad item (made once: the whole back buffer when width or
    // height is -1, else width × height pixels), every sub-pass's material
    // and the inputs of every sub-pass (RenderPassBinding.cpp).
    void BindMaterials();
    void BindInputs();
    RenderPass(const RenderPass&) = delete;
    RenderPass& operator=(const RenderPass&) = delete;

    void SetDefaults();                          // every setting to its construction value; vectors untouched

    FixedSizeString<128u> name;
    uint32_t faceMode = 0;                       // cube-face handling of the targets
    // Settings of the pass builders.
    uint32_t settingsWord = 0;
    bool enabled = true;
    bool lastFace = false;                       // the last face of a cube drawn face by face
    bool settingsByte = false;
    VintraMath::Vec4 clearVector{0.5f, 0.5f, 0.5f, 1.0f};  // the clear colour
    int32_t settings[6] = {0, 0, 0, -1, 0, -1};
    bool settingsFlag = false;
    int32_t width = -1, height = -1;             // of the pass quad in pixels; -1 the whole back buffer
    uint32_t settingsLast = 0;
    DepthBuffer* depthBuffer = nullptr;
    std::vector<Input> inputs;
    jov::vectorAligned<SubPass> subPasses;
    std::vector<AssetCatalogItem*> targets;      // render targets by catalog item
    uint32_t passKind = 0;
    RenderItem* renderItem = nullptr;            // the pass's own full-screen item
    uint32_t lastWord = 0;
};

class RenderPassManager {
public:
    static constexpr int kMaxTopLevel = 8;

    RenderPassManager() = default;
    RenderPassManager(const RenderPassManager&) = delete;
    RenderPassManager& operator=(const RenderPassManager&) = delete;

    // Binds the pass under the name's CRC, destroying another pass bound
    // there (which also leaves the top-level list); unless notTopLevel,
    // appends it to the top-level list while that has room.
    void AddPass(const char* passName, RenderPass* pass, bool notTopLevel);
    RenderPass* FindPass(const char* passName) const { return m_passes.LookupBinding(passName); }  // null when none
    int GetTopLevelCount() const { return m_topLevelCount; }
    RenderPass* GetTopLevel(int i) const { return i >= 0 && i < m_topLevelCount && i < kMaxTopLevel ? m_topLevel[i] : nullptr; }
    size_t GetPassCount() const { return m_passes.size(); }
    // The OR of the draw-list bits of every sub-pass of every bound pass.
    uint32_t DrawListBits() const;

private:
    uint32_t m_word = 0;
    Binder<RenderPass*> m_passes;                // owns the passes
    RenderPass* m_topLevel[kMaxTopLevel] = {};
    int m_topLevelCount = 0;
};

} // namespace Morvek
