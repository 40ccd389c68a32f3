// The template classes of the .x reader, one per template it knows, each
// with the reader of its object (Parse: from just after the template's name
// to the close brace that ends it) and the data block GetData hands out.
#pragma once

#include "platform/extras/xfile/DirectXFile.h"
#include "platform/extras/xfile/XFileReader.h"

#include <memory>

// Template GUIDs, as published.
extern const GUID TID_D3DRMFrame, TID_D3DRMFrameTransformMatrix, TID_D3DRMMesh, TID_D3DRMMeshNormals, TID_D3DRMMeshTextureCoords,
    TID_D3DRMMeshMaterialList, TID_D3DRMMaterial, TID_D3DRMTextureFilename, TID_DXFILEVertexDuplicationIndices,
    TID_DXFILEXSkinMeshHeader, TID_DXFILESkinWeights, TID_D3DRMAnimationSet, TID_D3DRMAnimation, TID_D3DRMAnimationKey;

// What the template classes share: the published data interface and a
// variable data block.
class XFileTemplateData : public IDirectXFileData_Mac {
public:
    XFileTemplateData(DXFileDocument* document, const GUID& templateId) : IDirectXFileData_Mac(document, templateId) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override { return AnswerDataInterface(interfaceId, object); }
    HRESULT STDMETHODCALLTYPE GetData(LPCSTR member, DWORD* size, void** data) override;

    virtual void Parse(XFileCursor& cursor) = 0;

protected:
    // The block without a member name; a member of the object's own
    // (MemberData) for a name. Size 0 and DXFILEERR_BADVALUE for others.
    virtual HRESULT WholeData(DWORD* size, void** data);
    virtual bool MemberData(const char* member, DWORD* size, void** data);

    std::vector<uint8_t> mBlock;
};

// Objects with no data: Frame, AnimationSet, Animation.
class XFileNoData : public XFileTemplateData {
public:
    using XFileTemplateData::XFileTemplateData;
    HRESULT STDMETHODCALLTYPE GetData(LPCSTR, DWORD*, void**) override { return DXFILEERR_BADVALUE; }
};

class IDirectXFileData_Frame final : public XFileNoData {
public:
    explicit IDirectXFileData_Frame(DXFileDocument* document) : XFileNoData(document, TID_D3DRMFrame) {}
    void Parse(XFileCursor& cursor) override;
};

class IDirectXFileData_FrameTransformMatrix final : public XFileTemplateData {
public:
    explicit IDirectXFileData_FrameTransformMatrix(DXFileDocument* document) : XFileTemplateData(document, TID_D3DRMFrameTransformMatrix) {}
    void Parse(XFileCursor& cursor) override;

protected:
    HRESULT WholeData(DWORD* size, void** data) override;

private:
    float mMatrix[16] = {};
};

class IDirectXFileData_Mesh final : public XFileTemplateData {
public:
    explicit IDirectXFileData_Mesh(DXFileDocument* document) : XFileTemplateData(document, TID_D3DRMMesh) {}
    void Parse(XFileCursor& cursor) override;
    DWORD FormatFlags() const { return mFVF; }

protected:
    bool MemberData(const char* member, DWORD* size, void** data) override; // "FVF"

private:
    DWORD mFVF = 2; // position; normals and texture coordinates add theirs
};

class IDirectXFileData_MeshNormals final : public XFileTemplateData {
public:
    explicit IDirectXFileData_MeshNormals(DXFileDocument* document) : XFileTemplateData(document, TID_D3DRMMeshNormals) {}
    void Parse(XFileCursor& cursor) override;
};

class IDirectXFileData_MeshTextureCoords final : public XFileTemplateData {
public:
    explicit IDirectXFileData_MeshTextureCoords(DXFileDocument* document) : XFileTemplateData(document, TID_D3DRMMeshTextureCoords) {}
    void Parse(XFileCursor& cursor) override;
};

class IDirectXFileData_MeshMaterialList final : public XFileTemplateData {
public:
    explicit IDirectXFileData_MeshMaterialList(DXFileDocument* document) : XFileTemplateData(document, TID_D3DRMMeshMaterialList) {}
    void Parse(XFileCursor& cursor) override;
};

class IDirectXFileData_Material final : public XFileTemplateData {
public:
    explicit IDirectXFileData_Material(DXFileDocument* document) : XFileTemplateData(document, TID_D3DRMMaterial) {}
    void Parse(XFileCursor& cursor) override;

protected:
    HRESULT WholeData(DWORD* size, void** data) override;
    bool MemberData(const char* member, DWORD* size, void** data) override; // faceColor, power, specularColor, emissiveColor

private:
    float mValues[11] = {}; // faceColor[4], power, specularColor[3], emissiveColor[3]
};

class IDirectXFileData_TextureFilename final : public XFileTemplateData {
public:
    explicit IDirectXFileData_TextureFilename(DXFileDocument* document) : XFileTemplateData(document, TID_D3DRMTextureFilename) {}
    void Parse(XFileCursor& cursor) override;

protected:
    HRESULT WholeData(DWORD* size, void** data) override; // the name with its terminator; an empty text when the file gave none
};

class IDirectXFileData_VertexDuplicationIndices final : public XFileTemplateData {
public:
    explicit IDirectXFileData_VertexDuplicationIndices(DXFileDocument* document) : XFileTemplateData(document, TID_DXFILEVertexDuplicationIndices) {}
    void Parse(XFileCursor& cursor) override;
};

class IDirectXFileData_XSkinMeshHeader final : public XFileTemplateData {
public:
    explicit IDirectXFileData_XSkinMeshHeader(DXFileDocument* document) : XFileTemplateData(document, TID_DXFILEXSkinMeshHeader) {}
    void Parse(XFileCursor& cursor) override;

protected:
    HRESULT WholeData(DWORD* size, void** data) override;

private:
    DWORD mValues[3] = {}; // max weights per vertex, max weights per face, bones
};

// The block of a SkinWeights object, held in the object (pointers at their
// natural width).
struct XFileSkinWeights {
    char transformNodeName[128];
    DWORD nWeights;
    DWORD* vertexIndices;
    float* weights;
    float matrixOffset[16];
};

class IDirectXFileData_SkinWeights final : public XFileTemplateData {
public:
    explicit IDirectXFileData_SkinWeights(DXFileDocument* document) : XFileTemplateData(document, TID_DXFILESkinWeights) {}
    void Parse(XFileCursor& cursor) override;

protected:
    HRESULT WholeData(DWORD* size, void** data) override;

private:
    XFileSkinWeights mWeights = {};
    std::vector<DWORD> mIndices;
    std::vector<float> mWeightValues;
};

class IDirectXFileData_AnimationSet final : public XFileNoData {
public:
    explicit IDirectXFileData_AnimationSet(DXFileDocument* document) : XFileNoData(document, TID_D3DRMAnimationSet) {}
    void Parse(XFileCursor& cursor) override;
};

class IDirectXFileData_Animation final : public XFileNoData {
public:
    explicit IDirectXFileData_Animation(DXFileDocument* document) : XFileNoData(document, TID_D3DRMAnimation) {}
    void Parse(XFileCursor& cursor) override;
};

class IDirectXFileData_AnimationKey final : public XFileTemplateData {
public:
    explicit IDirectXFileData_AnimationKey(DXFileDocument* document) : XFileTemplateData(document, TID_D3DRMAnimationKey) {}
    void Parse(XFileCursor& cursor) override;
};
