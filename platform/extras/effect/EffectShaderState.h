// The VertexShader and PixelShader assignments of a pass: a shader state
// creates the shader (one per element when the assignment selects from an
// array of shaders), binds each shader constant to the effect parameter of
// its name, and on apply sets the shader, fills the constants from the
// parameters and uploads what the shader's preshader computes.
//
// Bytecode is handed to the device only when it begins with a shader
// version token of the state's kind and its end token lies within its
// length; anything else is a failed creation that sets a null shader.
#pragma once

#include "platform/d3d9/D3DXConstantTable.h"
#include "platform/extras/effect/EffectStates.h"

#include <vector>

class QELFXShaderBlob {
public:
    struct Const {
        D3DXCONSTANT_DESC desc{};
        std::string name;                 // desc.Name points here
        D3DXPARAMETER_Mac* parameter = nullptr; // null: unbound
        std::vector<float> staging;       // when bound: 16 floats per element (at least one), 4 per register sent, the parameter's bytes
    };

    QELFXShaderBlob() = default;
    ~QELFXShaderBlob();
    QELFXShaderBlob(const QELFXShaderBlob&) = delete;
    QELFXShaderBlob& operator=(const QELFXShaderBlob&) = delete;

    QELFXExpression expression;
    std::vector<Const*> constants;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    std::vector<uint8_t> bytecode;
    HRESULT creation = S_OK;
    char name[1024] = {};
};

class QELFXShaderState : public QELFXState {
public:
    QELFXShaderState(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record) : QELFXState(effect, pass, record) {}
    ~QELFXShaderState() override;

    uint64_t ParseValue(uint64_t record) override;
    void MarkUsed(QELFXUsageMap& usage) override;
    bool IsSupported() override { return true; }
    HRESULT Apply() override;
    HRESULT ApplyIfChanged() override;
    void ClearChanged() override;

    // Creates one blob's shader; kind is D3DXPT_VERTEXSHADER or D3DXPT_PIXELSHADER.
    static void LoadShader(QELFXShaderBlob* blob, const uint8_t* bytecode, size_t length, uint32_t kind, QEL::FXEffectData* effect,
                           QELFXPass* pass, const char* name);

    const std::vector<QELFXShaderBlob*>& Blobs() const { return mBlobs; }

private:
    QELFXShaderBlob* SelectedBlob(); // null when there is none or the index is outside the blobs
    HRESULT ApplyConst(QELFXShaderBlob::Const& constant, bool vertex);
    HRESULT SendFloats(bool vertex, UINT start, const float* data, UINT count);
    void AddBlob(const uint8_t* bytecode, size_t length, const char* name);

    std::vector<QELFXShaderBlob*> mBlobs;
    bool mNoBlob = true;
};
