// Recorded Direct3D state changes: while a device records a state block,
// SetRenderState, SetTextureStageState, SetTexture, SetSamplerState and
// SetTransform and SetClipPlane append one record each to the process-wide recording list
// instead of changing the device. A state block keeps the list, refreshes it
// from the device (capture) and replays it (apply).
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <memory>
#include <vector>

class IDirect3DDevice_Mac;

// One recorded change. Kind 0 render state (key: state; data 0: value),
// 1 texture-stage state (key: type; data 0: stage, 1: value), 2 texture
// (key: the texture interface; data 0: sampler), 3 sampler state (key:
// type; data 0: sampler, 1: value), 4 transform (key: state; data: the
// matrix's sixteen floats), 5 user clip plane (key: index; data 0-3: the
// plane's four floats).
struct StateChangeRec {
    uint32_t kind = 0;
    uintptr_t key = 0;
    uint32_t data[16] = {};
};

namespace QEL {

// A list of records in the order they were made. A texture record holds a
// reference on its texture for as long as it keeps it.
class StateChangeList {
public:
    StateChangeList() = default;
    ~StateChangeList(); // releases the textures of its records
    StateChangeList(const StateChangeList&) = delete;
    StateChangeList& operator=(const StateChangeList&) = delete;

    void Append(const StateChangeRec& record); // adds a reference to a texture record's texture
    const std::vector<StateChangeRec>& Records() const { return mRecords; }
    StateChangeRec& At(size_t index) { return mRecords[index]; } // not for texture keys: AdoptTexture
    // Replaces a texture record's texture, taking over the caller's reference.
    void AdoptTexture(size_t index, IDirect3DBaseTexture9* texture);

private:
    std::vector<StateChangeRec> mRecords;
};

// The list being recorded, or null. Beginning replaces (and frees) one that
// was never taken.
void BeginStateRecording();
bool IsStateRecording();
std::unique_ptr<StateChangeList> TakeStateRecording(); // null when nothing records

// Recorders: each appends one record while a recording exists.
void RecordRenderState(D3DRENDERSTATETYPE state, DWORD value);
void RecordTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
void RecordTexture(DWORD sampler, IDirect3DBaseTexture9* texture);
void RecordSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
void RecordTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& matrix);
void RecordClipPlane(DWORD index, const float plane[4]);

// Refreshes each record from the device where its getter succeeds; a null
// list does nothing.
void CaptureStateChanges(IDirect3DDevice_Mac* device, StateChangeList* list);
// Replays each record through the device's setters in order, going on after
// a refused one; a null list does nothing.
void ApplyStateChanges(IDirect3DDevice_Mac* device, const StateChangeList* list);

} // namespace QEL
