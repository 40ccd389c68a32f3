// The smallest owner of a compiled effect's runtime pieces: it keeps the
// effect's data area, the handle registries, the device and optional state
// manager, and walks the data to build the top-level parameters with their
// annotations, the techniques with their passes, and the object table.
//
// The compiled effect, all words 32-bit little-endian:
//   word 0       the tag 0xFEFF0901
//   word 1       the offset of the header; every offset from here on counts
//                bytes from the data area, which begins at byte 8
// Header: parameter count, technique count, one word not read, object count.
// Then the parameter records (type offset, value offset, flags, annotation
// count, annotation records of 2 words), the technique records (name
// offset, annotation count, pass count, annotation records, pass records),
// and after them the object table: an object record count, a value record
// count, the object records (object index, byte length, bytes padded to 4)
// and the value records of states. A value record of a state is
//   technique index (0xFFFFFFFF: a sampler state of a parameter's value),
//   pass index (or the parameter's index), element index (of the sampler
//   parameter; 0 for a pass), state index, then usage, byte length and the
//   payload padded to 4.
// The byte length of an array-selector record (usage 2) counts everything
// after the length word: the name-length word, the padded name and the
// selecting expression.
//
// Every count and offset of the walk is checked against the data it points
// into; a walk that meets bad data keeps what it built before it and
// answers D3DERR_INVALIDCALL.
#pragma once

#include "platform/d3d9/ID3DXEffectStateManager.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class D3DXHANDLE_Mac;
class D3DXPARAMETER_Mac;
class D3DXAnnotation_Mac;
class QELFXPass;

struct QELFXTechnique {
    const char* name = nullptr; // into the effect data
    std::vector<D3DXAnnotation_Mac*> annotations;
    std::vector<QELFXPass*> passes;
};

namespace QEL {

using FXHandleRegistry = std::set<D3DXHANDLE_Mac*>;

class FXEffectData {
public:
    // The pool registry (shared parameters) outlives the effect.
    explicit FXEffectData(IDirect3DDevice9* device, ID3DXEffectStateManager* stateManager = nullptr, FXHandleRegistry* pool = nullptr);
    ~FXEffectData();
    FXEffectData(const FXEffectData&) = delete;
    FXEffectData& operator=(const FXEffectData&) = delete;

    HRESULT Load(const void* effect, size_t bytes, const char* name = nullptr);

    // Bounded reads of the data area.
    size_t Size() const { return mData.size(); }
    bool Contains(uint64_t offset, uint64_t bytes) const { return offset <= mData.size() && bytes <= mData.size() - offset; }
    bool Word(uint64_t offset, uint32_t* value) const; // false outside the data
    const uint8_t* Bytes(uint64_t offset, uint64_t count) const; // null outside the data
    // The text of the string at offset (length word, then the characters);
    // null for offset 0 and for a string that reaches outside the data or has
    // no terminating zero within its length.
    const char* String(uint32_t offset) const;
    // The first object record of that index: its bytes and byte length.
    bool FindObject(uint32_t index, const uint8_t** bytes, uint32_t* length) const;

    D3DXPARAMETER_Mac* GetParameterByName(const char* name) const; // top-level parameters only
    const std::vector<D3DXPARAMETER_Mac*>& Parameters() const { return mParameters; }
    const std::vector<QELFXTechnique*>& Techniques() const { return mTechniques; }

    FXHandleRegistry& Registry() { return mRegistry; }
    FXHandleRegistry* PoolRegistry() { return mPool; }
    IDirect3DDevice9* Device() const { return mDevice; }
    ID3DXEffectStateManager* StateManager() const { return mStateManager; }
    const char* Name() const { return mName.c_str(); }

    // The device's texture-stage and sampler limits (from its capabilities:
    // MaxTextureBlendStages up to 8, and 16 samplers from pixel shader 2.0 on,
    // else MaxSimultaneousTextures).
    UINT TextureStageLimit() const { return mStageLimit; }
    UINT SamplerLimit() const { return mSamplerLimit; }
    void SetDeviceLimits(UINT stages, UINT samplers) { mStageLimit = stages, mSamplerLimit = samplers; }

private:
    struct ObjectRecord {
        uint32_t index, offset, length;
    };
    bool WalkValueRecords(uint64_t position, uint32_t count);

    FXHandleRegistry mRegistry; // before the handles: they leave it as they go
    FXHandleRegistry* mPool;
    IDirect3DDevice9* mDevice;
    ID3DXEffectStateManager* mStateManager;
    std::string mName;
    std::vector<uint8_t> mData;
    std::vector<ObjectRecord> mObjects;
    std::vector<D3DXPARAMETER_Mac*> mParameters;
    std::vector<QELFXTechnique*> mTechniques;
    UINT mStageLimit = 8, mSamplerLimit = 16;
};

} // namespace QEL
