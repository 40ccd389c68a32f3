// The object values of an object-class effect parameter, one per element:
// strings, textures, samplers (lists of sampler states) and shaders
// (compiled bytecode). Each is made from the object index in the
// parameter's value and the effect's object table.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <map>
#include <vector>

class D3DXPARAMETER_Mac;
class QELFXSamplerStageState;
using QELFXUsageMap = std::map<D3DXPARAMETER_Mac*, int32_t>;

class QELFXObject {
public:
    virtual ~QELFXObject() = default;
    virtual HRESULT SetValue(LPCVOID data, UINT length);
    virtual HRESULT GetValue(LPVOID buffer, UINT length);
    virtual HRESULT SetTexture(IDirect3DBaseTexture9* texture);
    virtual HRESULT GetTexture(IDirect3DBaseTexture9** out);
    virtual void MarkUsed(QELFXUsageMap&) {}

    // The object of element `element` of the owner's value (at valueOffset in
    // the effect data), by the owner's type; null for a type without one.
    static QELFXObject* Make(D3DXPARAMETER_Mac* owner, uint32_t valueOffset, uint32_t element);
};

class QELFXString : public QELFXObject {
public:
    QELFXString(D3DXPARAMETER_Mac* owner, uint32_t objectIndex);
    ~QELFXString() override;
    HRESULT SetValue(LPCVOID data, UINT length) override; // 0xFFFFFFFF: the text's own length
    HRESULT GetValue(LPVOID buffer, UINT length) override; // length 0xFFFFFFFF or exactly the text's
    const char* Text() const { return mText; }

private:
    char* mText = nullptr;
    D3DXPARAMETER_Mac* mOwner;
};

class QELFXTexture : public QELFXObject {
public:
    QELFXTexture(D3DXPARAMETER_Mac* owner, uint32_t objectIndex);
    ~QELFXTexture() override;
    HRESULT SetTexture(IDirect3DBaseTexture9* texture) override;
    HRESULT GetTexture(IDirect3DBaseTexture9** out) override; // no reference added

private:
    IDirect3DBaseTexture9* mTexture = nullptr;
    D3DXPARAMETER_Mac* mOwner;
};

class QELFXSampler : public QELFXObject {
public:
    // The value is one block per element: a state count, then that many
    // 4-word state records; this element's block follows the earlier ones.
    QELFXSampler(D3DXPARAMETER_Mac* owner, uint32_t valueOffset, uint32_t element);
    ~QELFXSampler() override;
    void MarkUsed(QELFXUsageMap& usage) override;
    const std::vector<QELFXSamplerStageState*>& States() const { return mStates; }

private:
    D3DXPARAMETER_Mac* mOwner;
    std::vector<QELFXSamplerStageState*> mStates;
};

class QELFXShader : public QELFXObject {
public:
    QELFXShader(D3DXPARAMETER_Mac* owner, uint32_t objectIndex);
    ~QELFXShader() override = default;
    const uint8_t* Bytecode() const { return mBytecode.empty() ? nullptr : mBytecode.data(); }
    uint32_t Length() const { return static_cast<uint32_t>(mBytecode.size()); }

private:
    D3DXPARAMETER_Mac* mOwner;
    std::vector<uint8_t> mBytecode;
};
