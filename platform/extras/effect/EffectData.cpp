/*
 * Turns a compiled effect's bytes into parameters, techniques and passes, and owns them until
 * destruction. Load copies the data area, then walks the records once just to find their places,
 * because the object table comes after them. With that table read, it builds parameters,
 * annotations and passes in that order, and finally hands each value record to the state it
 * addresses. Reads use 64-bit offsets checked against the copied data, and the built objects refer
 * back into that copy by offset or pointer, so it must stay put for the effect's lifetime.
 */
#include "platform/extras/effect/EffectData.h"

#include "platform/extras/effect/EffectHandles.h"
#include "platform/extras/effect/EffectObjects.h"
#include "platform/extras/effect/EffectStates.h"

#include <algorithm>
#include <cstring>

namespace QEL {

namespace {

constexpr uint32_t kEffectTag = 0xFEFF0901u;

// Remembers where a pass record lies during the first walk, so that the pass itself can be
// constructed once the object table is known.
struct FxPassPlace {
    QELFXTechnique* technique;
    uint32_t record;
};

} // namespace

FXEffectData::FXEffectData(IDirect3DDevice9* device, ID3DXEffectStateManager* stateManager, FXHandleRegistry* pool)
    : mPool(pool), mDevice(device), mStateManager(stateManager)
{
    if (D3DCAPS9 caps{}; device && SUCCEEDED(device->GetDeviceCaps(&caps))) {
        mStageLimit = std::min<DWORD>(caps.MaxTextureBlendStages, 8);
        // The low 16 bits of the version hold major and minor: 0xFFFF0300 gives 0x300, which
        // passes the test and yields 16 samplers, while 0xFFFF0104 gives 0x104 and falls back to
        // the texture count. Without a device, or when the caps query fails, the defaults of 8
        // stages and 16 samplers stay.
        mSamplerLimit = (caps.PixelShaderVersion & 0xFFFF) >= 0x200 ? 16 : std::min<DWORD>(caps.MaxSimultaneousTextures, 16);
    }
}

FXEffectData::~FXEffectData()
{
    for (QELFXTechnique* technique : mTechniques) {
        for (QELFXPass* pass : technique->passes)
            delete pass;
        for (D3DXAnnotation_Mac* annotation : technique->annotations)
            delete annotation;
        delete technique;
    }
    for (D3DXPARAMETER_Mac* parameter : mParameters) {
        if (mPool)
            mPool->erase(parameter); // shared handles do not leave the pool by themselves
        delete parameter;
    }
    mRegistry.clear();
}

bool FXEffectData::Word(uint64_t offset, uint32_t* value) const
{
    if (!Contains(offset, 4))
        return false;
    // Copied bytewise because an offset need not be word-aligned; on failure the caller's value is
    // left untouched.
    std::memcpy(value, mData.data() + offset, 4);
    return true;
}

const uint8_t* FXEffectData::Bytes(uint64_t offset, uint64_t count) const
{
    return Contains(offset, count) ? mData.data() + offset : nullptr;
}

// With the length word 5 at offset 40, the text is bytes 44 to 48 and must hold its zero there.
// The result points into mData, so it lives no longer than the effect.
const char* FXEffectData::String(uint32_t offset) const
{
    uint32_t length = 0;
    if (offset == 0 || !Word(offset, &length))
        return nullptr;
    const uint8_t* text = Bytes(uint64_t(offset) + 4, length);
    if (!text || length == 0 || !std::memchr(text, 0, length))
        return nullptr;
    return reinterpret_cast<const char*>(text);
}

bool FXEffectData::FindObject(uint32_t index, const uint8_t** bytes, uint32_t* length) const
{
    // Load checked each record's range before storing it, so the offset and length need no second
    // check here.
    for (const ObjectRecord& record : mObjects)
        if (record.index == index) {
            *bytes = mData.data() + record.offset;
            *length = record.length;
            return true;
        }
    return false;
}

D3DXPARAMETER_Mac* FXEffectData::GetParameterByName(const char* name) const
{
    if (!name)
        return nullptr;
    for (D3DXPARAMETER_Mac* parameter : mParameters)
        if (parameter->GetName() && std::strcmp(parameter->GetName(), name) == 0)
            return parameter;
    return nullptr;
}

// Works once per object: as soon as data is held, a further call is refused, even if the first one
// failed. Pieces built before a failure stay listed and are freed by the destructor.
HRESULT FXEffectData::Load(const void* effect, size_t bytes, const char* name)
{
    if (!mData.empty() || !effect || bytes < 8)
        return D3DERR_INVALIDCALL;
    uint32_t tag = 0, header = 0;
    std::memcpy(&tag, effect, 4);
    std::memcpy(&header, static_cast<const uint8_t*>(effect) + 4, 4);
    if (tag != kEffectTag)
        return D3DERR_INVALIDCALL;
    mName = name ? name : "";
    mData.assign(static_cast<const uint8_t*>(effect) + 8, static_cast<const uint8_t*>(effect) + bytes);

    // The records' places first: the parameters' objects need the object
    // table, which follows the techniques.
    uint32_t parameterCount = 0, techniqueCount = 0;
    if (!Word(header, &parameterCount) || !Word(uint64_t(header) + 4, &techniqueCount) || !Contains(header, 16))
        return D3DERR_INVALIDCALL;
    bool whole = true;
    uint64_t position = uint64_t(header) + 16;
    std::vector<uint32_t> parameterRecords;
    for (uint32_t i = 0; i < parameterCount && whole; ++i) {
        uint32_t annotations = 0;
        // The annotation count comes from the data, so the size is computed in 64 bits and checked
        // before moving on. A parameter with 2 annotations takes 16 + 2 * 8 = 32 bytes.
        if (!Word(position + 12, &annotations) || !Contains(position, 16 + uint64_t(annotations) * 8)) {
            whole = false;
            break;
        }
        parameterRecords.push_back(static_cast<uint32_t>(position));
        position += 16 + uint64_t(annotations) * 8;
    }
    std::vector<FxPassPlace> passes;
    for (uint32_t t = 0; t < techniqueCount && whole; ++t) {
        uint32_t nameOffset = 0, annotations = 0, passCount = 0;
        if (!Word(position, &nameOffset) || !Word(position + 4, &annotations) || !Word(position + 8, &passCount) ||
            !Contains(position, 12 + uint64_t(annotations) * 8)) {
            whole = false;
            break;
        }
        auto* technique = new QELFXTechnique;
        // Listed before its annotations and passes are read, so the destructor frees it even when
        // the walk stops inside this technique.
        mTechniques.push_back(technique);
        technique->name = String(nameOffset);
        for (uint32_t a = 0; a < annotations; ++a)
            technique->annotations.push_back(new D3DXAnnotation_Mac(this, static_cast<uint32_t>(position + 12 + 8 * a)));
        position += 12 + uint64_t(annotations) * 8;
        for (uint32_t p = 0; p < passCount; ++p) {
            const uint64_t size = QELFXPass::RecordSize(*this, position);
            // A size of 0 marks a pass record that cannot be read; clearing whole also ends the
            // outer loop, since the next technique's position would be unknown.
            if (size == 0) {
                whole = false;
                break;
            }
            passes.push_back({technique, static_cast<uint32_t>(position)});
            position += size;
        }
    }

    // The object table and the value records.
    uint32_t objectCount = 0, valueCount = 0;
    uint64_t valueRecords = 0;
    if (whole && Word(position, &objectCount) && Word(position + 4, &valueCount)) {
        position += 8;
        for (uint32_t i = 0; i < objectCount; ++i) {
            uint32_t index = 0, length = 0;
            if (!Word(position, &index) || !Word(position + 4, &length) || !Contains(position + 8, length)) {
                whole = false;
                break;
            }
            mObjects.push_back({index, static_cast<uint32_t>(position + 8), length});
            // Object bytes are padded to whole words while the stored length is not: 5 bytes
            // advance the position by 8 + 8 = 16.
            position += 8 + ((uint64_t(length) + 3) & ~uint64_t(3));
        }
        valueRecords = position;
    } else {
        whole = false;
    }

    // From here on building goes ahead even when whole is false, using the places found so far.
    // mParameters keeps the record order, which value records rely on when they name a parameter
    // by index.
    for (uint32_t record : parameterRecords) {
        auto* parameter = new D3DXPARAMETER_Mac(this, record, false);
        mParameters.push_back(parameter);
        parameter->Build();
    }
    for (QELFXTechnique* technique : mTechniques)
        for (D3DXAnnotation_Mac* annotation : technique->annotations)
            annotation->Build();
    for (const FxPassPlace& place : passes) {
        auto* pass = new QELFXPass(this, place.technique, place.record);
        place.technique->passes.push_back(pass);
        pass->BuildPass();
    }
    // The start of the value records is known only after a complete walk. They come last because
    // their states must exist and their expressions look up parameters by name.
    if (whole)
        whole = WalkValueRecords(valueRecords, valueCount);
    return whole ? S_OK : D3DERR_INVALIDCALL;
}

// Each record names the state it belongs to: a pass state by technique,
// pass and state index, a sampler state of a parameter's value by
// 0xFFFFFFFF, parameter, element and state index.
bool FXEffectData::WalkValueRecords(uint64_t position, uint32_t count)
{
    std::vector<QELFXPass*> allPasses;
    for (QELFXTechnique* technique : mTechniques)
        allPasses.insert(allPasses.end(), technique->passes.begin(), technique->passes.end());
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t technique = 0, index = 0, element = 0, stateIndex = 0, length = 0;
        if (!Word(position, &technique) || !Word(position + 4, &index) || !Word(position + 8, &element) ||
            !Word(position + 12, &stateIndex) || !Word(position + 20, &length) || !Contains(position + 24, length))
            return false;
        // Points at the usage word, since ParseValue reads usage, length and payload from there.
        const uint64_t value = position + 16;
        QELFXState* state = nullptr;
        if (technique == 0xFFFFFFFFu) {
            D3DXPARAMETER_Mac* parameter = index < mParameters.size() ? mParameters[index] : nullptr;
            // A null or non-sampler object makes the cast give null, and the record then finds no
            // state.
            auto* sampler = parameter ? dynamic_cast<QELFXSampler*>(parameter->Object(element)) : nullptr;
            if (sampler && stateIndex < sampler->States().size())
                state = sampler->States()[stateIndex];
        } else if (technique < mTechniques.size() && index < mTechniques[technique]->passes.size()) {
            state = mTechniques[technique]->passes[index]->State(stateIndex);
        }
        // A record that matches no state is stepped over without failing the load.
        if (state)
            state->ParseValue(value);
        // A record at 200 with 6 payload bytes has its value at 216, and the next record starts at
        // 216 + 8 + 8 = 232.
        position = value + 8 + ((uint64_t(length) + 3) & ~uint64_t(3));
    }
    return true;
}

} // namespace QEL
