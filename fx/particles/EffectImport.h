// Building a running effect from the DT_VISUALFX_ASSETS block of one ".vfx"
// asset: emitters, erasers, fields, buckets and render passes in block
// order, configured from their blocks, each bucket sized, materials,
// textures, ribbon materials, models and cues resolved, transform tracks
// shared by key through the manager's animation-track table, and the
// sequencer filled. Every trigger imports afresh. Main thread only; an
// import never runs while another does.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

struct AssetCatalogItem;

namespace Morvek::fx {

class Bucket;
class Effect;
class Emitter;
class Eraser;
class FieldBase;
class RenderPass;

// The import's working set: the effect under construction and the objects
// built for it, each with its adopted flag (set once the import configured
// it). Clear destroys what was not adopted and empties the lists.
struct EffectBundle {
    EffectBundle();
    ~EffectBundle() { Clear(); }
    void Clear();

    Effect* effect = nullptr;
    std::vector<RenderPass*> passes;
    std::vector<Bucket*> buckets;
    std::vector<Emitter*> emitters;
    std::vector<Eraser*> erasers;
    std::vector<FieldBase*> fields;
    std::vector<bool> passAdopted, bucketAdopted, emitterAdopted, eraserAdopted, fieldAdopted;
};

struct VisualFXImport {
    // (texture name CRC, material name CRC), ordered by material, then texture.
    struct EffectMaterial {
        uint32_t texture = 0;
        uint32_t material = 0;
        bool operator<(const EffectMaterial& o) const
        {
            return material != o.material ? material < o.material : texture < o.texture;
        }
    };

    // The effect of the pinned block, or null when the asset is refused (no
    // bucket block, a version other than "0001" and "1337", no effect block)
    // or some bucket's capacity comes to 0; a refused import leaves nothing.
    Effect* operator()(const void* assets, uint32_t assetId) const;

    // The material overrides made per (material, texture) pair this world;
    // emptied at world unload.
    static std::map<EffectMaterial, AssetCatalogItem*>& MaterialCache();
    static uint32_t& RandomFieldSeed();   // 0x00A0CCD0 at start, advanced per random-number field
    static EffectBundle& Bundle();
};

// The DT_VISUALFX_ASSETS block an effect item holds, locked (the caller
// unlocks the item); null, holding nothing, when the item cannot be locked
// or its data is not an effect definition record.
const void* LockEffectDefinition(AssetCatalogItem* item);

// The effect of an asset id as the catalog holds it (pinned for the
// import); null without a definition or when the import refuses it.
Effect* ImportEffectAsset(uint32_t assetId);

} // namespace Morvek::fx
