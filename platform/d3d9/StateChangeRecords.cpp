/*
 * Builds, refreshes and replays a list of recorded device state changes. Between
 * BeginStateRecording and TakeStateRecording the Record functions pack their arguments into a
 * StateChangeRec and pass it to one process-wide list; outside that span they drop it. The taken
 * list then belongs to the caller, who can have CaptureStateChanges overwrite its values from a
 * device and ApplyStateChanges send them back. The meaning of key and data depends on kind, so
 * recorder, capture and apply must agree on the layout of each kind.
 */
#include "platform/d3d9/StateChangeRecords.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"

#include <cstring>

namespace QEL {

namespace {

// One device records at a time, on one thread.
std::unique_ptr<StateChangeList> gStateRecording;

IDirect3DBaseTexture9* TextureOf(const StateChangeRec& record) { return reinterpret_cast<IDirect3DBaseTexture9*>(record.key); }

// Does nothing when no recording exists, so the Record functions can be called without a test
// first.
void Append(const StateChangeRec& record)
{
    if (gStateRecording)
        gStateRecording->Append(record);
}

} // namespace

StateChangeList::~StateChangeList()
{
    for (const StateChangeRec& record : mRecords)
        if (record.kind == 2 && record.key)
            TextureOf(record)->Release();
}

// Nothing is merged: setting the same state twice leaves two records, and on replay the later one
// wins.
void StateChangeList::Append(const StateChangeRec& record)
{
    // The reference is taken before the record is stored, pairing with the Release in the
    // destructor or in AdoptTexture. A null texture is a valid record and takes none.
    if (record.kind == 2 && record.key)
        TextureOf(record)->AddRef();
    mRecords.push_back(record);
}

void StateChangeList::AdoptTexture(size_t index, IDirect3DBaseTexture9* texture)
{
    StateChangeRec& record = mRecords[index];
    // If the device still has the same texture bound, the caller's reference keeps it alive
    // through this Release.
    if (record.key)
        TextureOf(record)->Release();
    record.key = reinterpret_cast<uintptr_t>(texture);
}

void BeginStateRecording() { gStateRecording = std::make_unique<StateChangeList>(); }
bool IsStateRecording() { return gStateRecording != nullptr; }
// Moving out leaves the global null, so recording ends here and later Record calls are ignored.
std::unique_ptr<StateChangeList> TakeStateRecording() { return std::move(gStateRecording); }

void RecordRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    StateChangeRec r;
    r.kind = 0;
    r.key = state;
    r.data[0] = value;
    Append(r);
}

void RecordTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    StateChangeRec r;
    r.kind = 1;
    r.key = type;
    r.data[0] = stage;
    r.data[1] = value;
    Append(r);
}

void RecordTexture(DWORD sampler, IDirect3DBaseTexture9* texture)
{
    StateChangeRec r;
    r.kind = 2;
    // The local record holds no reference of its own; the list adds one when it copies the record
    // in.
    r.key = reinterpret_cast<uintptr_t>(texture);
    r.data[0] = sampler;
    Append(r);
}

void RecordSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    StateChangeRec r;
    r.kind = 3;
    r.key = type;
    r.data[0] = sampler;
    r.data[1] = value;
    Append(r);
}

void RecordTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& matrix)
{
    StateChangeRec r;
    r.kind = 4;
    r.key = state;
    std::memcpy(r.data, matrix.m, sizeof r.data);
    Append(r);
}

void RecordClipPlane(DWORD index, const float plane[4])
{
    StateChangeRec r;
    r.kind = 5;
    r.key = index;
    std::memcpy(r.data, plane, 4 * sizeof(float));
    Append(r);
}

void CaptureStateChanges(IDirect3DDevice_Mac* device, StateChangeList* list)
{
    if (!device || !list)
        return;
    // Only values inside existing records change, never their number, so the reference from At
    // stays valid through the iteration.
    for (size_t i = 0; i < list->Records().size(); ++i) {
        StateChangeRec& r = list->At(i);
        DWORD value = 0;
        switch (r.kind) {
        case 0:
            // The getter writes to a local, so a refused call leaves the recorded value as it was.
            if (device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(r.key), &value) == D3D_OK)
                r.data[0] = value;
            break;
        case 1:
            if (device->GetTextureStageState(r.data[0], static_cast<D3DTEXTURESTAGESTATETYPE>(r.key), &value) == D3D_OK)
                r.data[1] = value;
            break;
        case 2: {
            IDirect3DBaseTexture9* texture = nullptr;
            // A successful call that yields null stores key 0, and a later replay then unbinds the
            // sampler.
            if (device->GetTexture(r.data[0], &texture) == D3D_OK)
                list->AdoptTexture(i, texture); // GetTexture's reference now belongs to the record
            break;
        }
        case 3:
            if (device->GetSamplerState(r.data[0], static_cast<D3DSAMPLERSTATETYPE>(r.key), &value) == D3D_OK)
                r.data[1] = value;
            break;
        case 4: {
            D3DMATRIX matrix;
            std::memcpy(matrix.m, r.data, sizeof matrix.m);
            if (device->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(r.key), &matrix) == D3D_OK)
                std::memcpy(r.data, matrix.m, sizeof r.data);
            break;
        }
        case 5: {
            float plane[4];
            if (device->GetClipPlane(static_cast<DWORD>(r.key), plane) == D3D_OK)
                std::memcpy(r.data, plane, sizeof plane);
            break;
        }
        default: break;
        }
    }
}

void ApplyStateChanges(IDirect3DDevice_Mac* device, const StateChangeList* list)
{
    if (!device || !list)
        return;
    // Results are ignored, so a refused setter doesn't stop the ones after it. Order matters where
    // a state was recorded more than once.
    for (const StateChangeRec& r : list->Records()) {
        switch (r.kind) {
        case 0: device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(r.key), r.data[0]); break;
        case 1: device->SetTextureStageState(r.data[0], static_cast<D3DTEXTURESTAGESTATETYPE>(r.key), r.data[1]); break;
        case 2: device->SetTexture(r.data[0], TextureOf(r)); break;
        case 3: device->SetSamplerState(r.data[0], static_cast<D3DSAMPLERSTATETYPE>(r.key), r.data[1]); break;
        case 4: {
            D3DMATRIX matrix;
            // The words are copied into a real matrix because data is an array of integers; a
            // pointer cast would read them as the wrong type.
            std::memcpy(matrix.m, r.data, sizeof matrix.m);
            device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(r.key), &matrix);
            break;
        }
        case 5: {
            float plane[4];
            std::memcpy(plane, r.data, sizeof plane);
            device->SetClipPlane(static_cast<DWORD>(r.key), plane);
            break;
        }
        default: break;
        }
    }
}

} // namespace QEL
