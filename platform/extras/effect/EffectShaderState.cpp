/*
 * Loads the shaders of a pass's vertex or pixel shader state and sends them with their constants
 * to the device or state manager. ParseValue reads the state's record and makes one blob per
 * candidate shader, each holding the created shader, its constants bound to effect parameters by
 * name, and its preshader. Apply picks one blob, sets its shader, then uploads its constants.
 * ApplyIfChanged relies on the parameters' changed flags to send less, and ClearChanged resets
 * those flags, so it has to come after the apply that reads them. Operation 146 means a vertex
 * shader throughout, and Apply accepts only 147 besides.
 */
#include "platform/extras/effect/EffectShaderState.h"

#include "platform/d3d9/D3DXShaderComment.h"
#include "platform/extras/effect/EffectData.h"
#include "platform/extras/effect/EffectHandles.h"
#include "platform/shaders/ShaderSettings.h"
#include "platform/shaders/ShaderTables.h"

#include <algorithm>
#include <cstring>

namespace {

// The first letter sits in the low byte, so the value is 0x53455250, matching the letters in file
// order on a little-endian machine.
constexpr DWORD kPresFourCC = DWORD('P') | DWORD('R') << 8 | DWORD('E') << 16 | DWORD('S') << 24;

// The bytecode as aligned tokens when it is a whole shader of the kind
// (vertex 0xFFFE, pixel 0xFFFF version token) ending within its length.
bool ShaderTokensOfKind(const uint8_t* bytes, size_t length, uint32_t kind, std::vector<DWORD>* tokens)
{
    // Eight bytes are two tokens, the least that can hold a version token and an end token.
    if (!bytes || length < 8)
        return false;
    // The copy gives DWORD alignment, which the byte pointer doesn't promise. Leftover bytes are
    // dropped: a length of 10 yields 2 tokens.
    tokens->assign(length / 4, 0);
    std::memcpy(tokens->data(), bytes, tokens->size() * 4);
    const DWORD high = (*tokens)[0] >> 16;
    if (high != (kind == D3DXPT_VERTEXSHADER ? 0xFFFEu : 0xFFFFu))
        return false;
    return QEL::ShaderSize(tokens->data(), tokens->size()) != 0;
}

} // namespace

// The blob owns its constants and one reference to the shader it created. The bound parameters
// belong to the effect and are left alone.
QELFXShaderBlob::~QELFXShaderBlob()
{
    for (Const* constant : constants)
        delete constant;
    if (vertexShader)
        vertexShader->Release();
    if (pixelShader)
        pixelShader->Release();
}

QELFXShaderState::~QELFXShaderState()
{
    for (QELFXShaderBlob* blob : mBlobs)
        delete blob;
}

// Failure is reported through blob->creation, not a return value. A blob that fails keeps its
// bytecode and name but gets no shader, constants or preshader.
void QELFXShaderState::LoadShader(QELFXShaderBlob* blob, const uint8_t* bytecode, size_t length, uint32_t kind, QEL::FXEffectData* effect,
                                  QELFXPass* pass, const char* name)
{
    blob->bytecode.assign(bytecode, bytecode + length);
    if (name) {
        std::strncpy(blob->name, name, sizeof blob->name - 1);
        // strncpy writes no terminator when the name fills the buffer, so the last byte is set by
        // hand and longer names are cut.
        blob->name[sizeof blob->name - 1] = 0;
    }
    std::vector<DWORD> tokens;
    IDirect3DDevice9* device = effect->Device();
    if (!device || !ShaderTokensOfKind(bytecode, length, kind, &tokens)) {
        blob->creation = D3DERR_INVALIDCALL;
        return;
    }

    // The effect evaluates the preshader itself and uploads its outputs, so
    // the device gets the shader without its PRES block (the translator
    // refuses a shader whose preshader nobody would compute).
    LPCVOID pres = nullptr;
    UINT presSize = 0;
    // The cut is made in a copy because pres points into tokens, and both the preshader and the
    // constant table are read from there later.
    std::vector<DWORD> forDevice = tokens;
    if (QEL::FindShaderComment(tokens.data(), tokens.size(), kPresFourCC, &pres, &presSize) == S_OK) {
        // pres points just past the PRES word, so the comment token is two words back. With that
        // token at index 1, data is 3; a length of 10 then erases indexes 1 to 11, the token and
        // its 10 words.
        const size_t data = static_cast<const DWORD*>(pres) - tokens.data();
        const size_t length = (tokens[data - 2] >> 16) & 0x7FFF; // the comment's words after its token
        forDevice.erase(forDevice.begin() + (data - 2), forDevice.begin() + (data - 1 + length));
    }

    const char* technique = pass && pass->Technique() && pass->Technique()->name ? pass->Technique()->name : "";
    const char* passName = pass && pass->Name() ? pass->Name() : "";
    QEL::SetPendingShaderName(effect->Name());
    QEL::SetPendingShaderDescription(QEL::StringPrintf("Technique: %s, Pass: %s", technique, passName).c_str());
    if (kind == D3DXPT_VERTEXSHADER)
        blob->creation = device->CreateVertexShader(forDevice.data(), &blob->vertexShader);
    else
        blob->creation = device->CreatePixelShader(forDevice.data(), &blob->pixelShader);
    // Cleared right after the create call so the label doesn't carry over to the next shader made.
    QEL::SetPendingShaderName(nullptr);
    QEL::SetPendingShaderDescription(nullptr);
    if (FAILED(blob->creation)) {
        blob->vertexShader = nullptr;
        blob->pixelShader = nullptr;
        return;
    }

    if (pres && presSize)
        blob->expression.LoadExpression(pres, presSize, effect);

    ID3DXConstantTable* table = nullptr;
    // A shader without a readable constant table is still usable; it just has no constants to
    // upload.
    if (FAILED(QEL::GetShaderConstantTable(tokens.data(), tokens.size(), &table)) || !table)
        return;
    D3DXCONSTANTTABLE_DESC tableDesc{};
    if (SUCCEEDED(table->GetDesc(&tableDesc))) {
        for (UINT i = 0; i < tableDesc.Constants; ++i) {
            auto* constant = new QELFXShaderBlob::Const;
            // Added to the blob before it is filled in, so the blob's destructor frees it
            // whichever way this iteration ends.
            blob->constants.push_back(constant);
            UINT count = 1;
            const D3DXHANDLE handle = table->GetConstant(nullptr, i);
            if (!handle || FAILED(table->GetConstantDesc(handle, &constant->desc, &count)) || !constant->desc.Name) {
                constant->desc = {};
                continue;
            }
            constant->name = constant->desc.Name;
            // The description's name points into the table, which is released below, so it is
            // redirected to the constant's own copy.
            constant->desc.Name = constant->name.c_str();
            constant->desc.DefaultValue = nullptr; // belongs to the table
            // Binding is by name alone. If the effect has no such parameter the pointer is null,
            // and ApplyConst refuses the constant.
            constant->parameter = effect->GetParameterByName(constant->name.c_str());
            if (constant->parameter) {
                // Room for every read below (a matrix is 16 floats, whatever its
                // rows and columns; a struct its parameter's bytes) and for every
                // register sent from it. Rows x Columns x Elements is never more
                // than 16 x Elements for the shapes that are read.
                const D3DXCONSTANT_DESC& d = constant->desc;
                const size_t elements = std::max<UINT>(d.Elements, 1);
                // For an array of 5 float4 the three sizes are 80, 20 and 20 floats, so 80 are
                // reserved. ApplyConst reads into this buffer without growing it.
                const size_t floats = std::max({16 * elements, size_t(4) * d.RegisterCount, size_t(constant->parameter->Desc().Bytes / 4)});
                constant->staging.assign(floats, 0.0f);
            }
        }
    }
    table->Release();
}

void QELFXShaderState::AddBlob(const uint8_t* bytecode, size_t length, const char* name)
{
    auto* blob = new QELFXShaderBlob;
    // The blob is listed before loading, so it is freed with the state even if loading throws. One
    // that fails to load keeps its slot, which leaves the indexes of later shaders unchanged.
    mBlobs.push_back(blob);
    LoadShader(blob, bytecode, length, mOperation == 146 ? D3DXPT_VERTEXSHADER : D3DXPT_PIXELSHADER, mEffect, mPass, name);
}

// A record is a usage word, a length word and the payload. The return value is the offset just
// past it, or the end of the data when the record can't be read.
uint64_t QELFXShaderState::ParseValue(uint64_t record)
{
    uint32_t usage = 0, length = 0;
    if (!mEffect->Word(record, &usage) || !mEffect->Word(record + 4, &length))
        return mEffect->Size();
    const uint8_t* payload = mEffect->Bytes(record + 8, length);
    if (!payload)
        return mEffect->Size();
    uint32_t firstToken = 0;
    if (length >= 4)
        std::memcpy(&firstToken, payload, 4);
    if (usage != 0 || (firstToken >> 16) == 0x4658)
        mExpression.ParseValue(mEffect, record);

    // Usage 2 picks from an array of shaders by an expression. All elements are loaded now, so a
    // later change of index only selects another blob.
    if (usage == 2) {
        if (D3DXPARAMETER_Mac* array = mExpression.ArraySelector())
            for (QELFXObject* object : array->Objects())
                if (auto* shader = dynamic_cast<QELFXShader*>(object))
                    AddBlob(shader->Bytecode(), shader->Length(), array->GetName());
    } else if (usage == 1) {
        // The payload is used as a C string, so it must contain a terminator within its length
        // before the lookup.
        if (std::memchr(payload, 0, length))
            if (D3DXPARAMETER_Mac* parameter = mEffect->GetParameterByName(reinterpret_cast<const char*>(payload)))
                if (auto* shader = dynamic_cast<QELFXShader*>(parameter->Object(0)))
                    AddBlob(shader->Bytecode(), shader->Length(), parameter->GetName());
    } else if (usage == 0) {
        AddBlob(payload, length, nullptr);
    }
    mNoBlob = false;
    // The payload is padded to 4 bytes: a record at 100 with length 10 ends at 100 + 8 + 12 = 120.
    return std::min<uint64_t>(record + 8 + ((uint64_t(length) + 3) & ~uint64_t(3)), mEffect->Size());
}

QELFXShaderBlob* QELFXShaderState::SelectedBlob()
{
    if (mNoBlob || mBlobs.empty())
        return nullptr;
    // The index expression is evaluated only when there is a choice. An index past the end, such
    // as 3 with 3 blobs, selects nothing, and Apply then sets a null shader.
    const DWORD index = mBlobs.size() >= 2 ? Value32() : 0;
    return index < mBlobs.size() ? mBlobs[index] : nullptr;
}

HRESULT QELFXShaderState::SendFloats(bool vertex, UINT start, const float* data, UINT count)
{
    // A state manager, when there is one, receives the call instead of the device. The count is in
    // registers of 4 floats.
    if (ID3DXEffectStateManager* manager = mEffect->StateManager())
        return vertex ? manager->SetVertexShaderConstantF(start, data, count) : manager->SetPixelShaderConstantF(start, data, count);
    IDirect3DDevice9* device = mEffect->Device();
    if (!device)
        return D3DERR_INVALIDCALL;
    return vertex ? device->SetVertexShaderConstantF(start, data, count) : device->SetPixelShaderConstantF(start, data, count);
}

HRESULT QELFXShaderState::ApplyConst(QELFXShaderBlob::Const& constant, bool vertex)
{
    D3DXPARAMETER_Mac* parameter = constant.parameter;
    if (!parameter)
        return D3DERR_INVALIDCALL;
    const D3DXCONSTANT_DESC& desc = constant.desc;
    if (desc.RegisterSet == D3DXRS_SAMPLER) {
        HRESULT result = S_OK;
        // Each register takes the sampler of the matching element: with RegisterIndex 2 and a
        // count of 3, elements 0 to 2 go to samplers 2 to 4. Elements that aren't samplers are
        // skipped.
        for (UINT i = 0; i < desc.RegisterCount; ++i) {
            auto* sampler = dynamic_cast<QELFXSampler*>(parameter->Object(i));
            if (!sampler)
                continue;
            result = QELFXApplySamplerStates(sampler, desc.RegisterIndex + i, false);
            if (FAILED(result))
                break;
        }
        return result;
    }
    if (desc.RegisterSet != D3DXRS_FLOAT4)
        return S_OK;

    float* buffer = constant.staging.data();
    auto* vectors = reinterpret_cast<D3DXVECTOR4*>(buffer);
    auto* matrices = reinterpret_cast<D3DXMATRIX*>(buffer);
    if (desc.Elements == 1) {
        switch (desc.Class) {
        case D3DXPC_MATRIX_ROWS: parameter->GetMatrix(matrices, 0); break;
        // Transposing puts each column in a row of the buffer, so a matrix of 4 rows and 3 columns
        // goes out as its first 3 rows, one column per register.
        case D3DXPC_MATRIX_COLUMNS: parameter->GetMatrixTranspose(matrices, 0); break;
        case D3DXPC_STRUCT: parameter->GetValue(buffer, 0xFFFFFFFFu); break;
        case D3DXPC_SCALAR:
        case D3DXPC_VECTOR: parameter->GetVector(vectors, 0); break;
        default: return D3DERR_INVALIDCALL;
        }
        return SendFloats(vertex, desc.RegisterIndex, buffer, desc.RegisterCount);
    }
    if (desc.Class == D3DXPC_SCALAR || desc.Class == D3DXPC_VECTOR) {
        // Each element fills 4 floats, exactly one register, so the whole array can go out in one
        // call.
        parameter->GetVectorArray(vectors, desc.Elements, 0);
        return SendFloats(vertex, desc.RegisterIndex, buffer, desc.RegisterCount);
    }
    if (desc.Class == D3DXPC_MATRIX_COLUMNS) {
        if (const HRESULT result = parameter->GetMatrixTransposeArray(matrices, desc.Elements, 0); FAILED(result))
            return result;
        HRESULT result = S_OK;
        UINT sent = 0, reg = desc.RegisterIndex;
        // A matrix takes 16 floats in the buffer but only Columns registers, so each is sent
        // separately. With 3 columns, 6 registers and RegisterIndex 10, floats 0 to 11 go to
        // registers 10 to 12 and floats 16 to 27 to 13 to 15. Zero columns would never advance
        // sent, hence the test.
        for (size_t matrix = 0; sent < desc.RegisterCount && desc.Columns; ++matrix) {
            const UINT chunk = std::min(desc.RegisterCount - sent, desc.Columns);
            // Stops before reading past the staging buffer: with 32 floats and chunks of 3
            // registers, matrix 2 would need 32 + 12 = 44.
            if (16 * matrix + 4 * size_t(chunk) > constant.staging.size())
                break;
            result = SendFloats(vertex, reg, buffer + 16 * matrix, chunk);
            sent += chunk;
            reg += chunk;
        }
        return result;
    }
    return S_OK;
}

HRESULT QELFXShaderState::Apply()
{
    if (mOperation != 146 && mOperation != 147)
        return D3DERR_INVALIDCALL;
    const bool vertex = mOperation == 146;
    QELFXShaderBlob* blob = SelectedBlob();
    ID3DXEffectStateManager* manager = mEffect->StateManager();
    IDirect3DDevice9* device = mEffect->Device();
    if (!manager && !device)
        return D3DERR_INVALIDCALL;
    HRESULT result;
    if (vertex) {
        // With no blob selected a null shader is still set, so the one from an earlier pass
        // doesn't stay bound.
        IDirect3DVertexShader9* shader = blob ? blob->vertexShader : nullptr;
        result = manager ? manager->SetVertexShader(shader) : device->SetVertexShader(shader);
    } else {
        IDirect3DPixelShader9* shader = blob ? blob->pixelShader : nullptr;
        result = manager ? manager->SetPixelShader(shader) : device->SetPixelShader(shader);
    }
    if (FAILED(result))
        return result;
    if (!blob)
        return S_OK;
    result = S_OK;
    // A failing constant doesn't stop the ones after it; the result kept is that of the last
    // constant.
    for (QELFXShaderBlob::Const* constant : blob->constants)
        result = ApplyConst(*constant, vertex);
    // The preshader's outputs always go to the device.
    QELFXExpression& pres = blob->expression;
    if (pres.HasOutputRange() && device && pres.OutputCount()) {
        pres.Evaluate();
        // Output takes an index in floats: with a first output of 5 and a count of 2, floats 20 to
        // 27 go to registers 5 and 6. Coming after the constants, these values win where registers
        // overlap.
        const float* out = pres.Output(4 * pres.FirstOutput());
        if (blob->vertexShader)
            device->SetVertexShaderConstantF(pres.FirstOutput(), out, pres.OutputCount());
        else if (blob->pixelShader)
            device->SetPixelShaderConstantF(pres.FirstOutput(), out, pres.OutputCount());
    }
    return result;
}

HRESULT QELFXShaderState::ApplyIfChanged()
{
    // A changed input may select a different blob, so the shader and all its constants are sent
    // again.
    if (mExpression.AnyInputChanged())
        return Apply();
    QELFXShaderBlob* blob = SelectedBlob();
    if (!blob)
        return S_OK;
    const bool vertex = mOperation == 146;
    HRESULT result = S_OK;
    for (QELFXShaderBlob::Const* constant : blob->constants) {
        if (!constant->parameter) {
            result = S_OK;
        } else if (constant->parameter->Changed()) {
            result = ApplyConst(*constant, vertex);
        } else if (constant->desc.RegisterSet == D3DXRS_SAMPLER) {
            // A sampler's states can change while the parameter's own flag stays clear, so they
            // are checked separately. When none ran, the result is reset to S_OK.
            bool ran = false;
            result = QELFXApplySamplerStates(dynamic_cast<QELFXSampler*>(constant->parameter->Object(0)), constant->desc.RegisterIndex, true, &ran);
            if (!ran)
                result = S_OK;
        } else {
            result = S_OK;
        }
    }
    return result;
}

void QELFXShaderState::ClearChanged()
{
    mExpression.ClearInputsChanged();
    // Only the selected blob's parameters are cleared. The flag lives on the parameter, so every
    // constant bound to the same one sees it cleared.
    QELFXShaderBlob* blob = SelectedBlob();
    if (!blob)
        return;
    for (QELFXShaderBlob::Const* constant : blob->constants) {
        if (!constant->parameter)
            continue;
        constant->parameter->SetChanged(false);
        if (constant->desc.RegisterSet == D3DXRS_SAMPLER)
            for (UINT i = 0; i < constant->desc.RegisterCount; ++i)
                if (auto* sampler = dynamic_cast<QELFXSampler*>(constant->parameter->Object(i)))
                    for (QELFXSamplerStageState* state : sampler->States())
                        state->ClearChanged();
    }
}

void QELFXShaderState::MarkUsed(QELFXUsageMap& usage)
{
    QELFXState::MarkUsed(usage);
    if (mNoBlob)
        return;
    // All blobs count, not just the selected one, because the index may pick another at a later
    // apply.
    for (QELFXShaderBlob* blob : mBlobs)
        for (QELFXShaderBlob::Const* constant : blob->constants)
            if (constant->parameter)
                usage[constant->parameter] = 1;
}
