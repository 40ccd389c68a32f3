// Morvek::KivraRender: the UI runtime's render adapter. It turns the
// presentation's elements into engine draws: text elements get text
// components drawn with the UI fonts, camera elements set the UI camera.
// Changes arrive through attribute triggers during the frame and are applied
// once at the end of UI rendering.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/System/UI/KivraComp.h"
#include "JovTech/System/UI/KivraCompText.h"
#include "JovTech/System/UI/KivraFont.h"
#include "JovTech/System/UI/SortedTable.h"
#include "ui_runtime/kernel/ElementHub.h"
#include "ui_runtime/kernel/RenderAdapter.h"

#include <cstdint>
#include <map>
#include <vector>

struct AssetCatalogItem;

namespace Morvek {

class View;

// The material one material element of a model got, with the per-instance
// properties written through and the image bound to each texture stage.
struct MaterialAssignment {
    struct Stage {
        Kivra::ElementRef element = Kivra::ElementRef(-1);   // -1: free
        AssetCatalogItem** texture = nullptr;
        ModelInstance* instance = nullptr;
        int stage = 0;
        VintraMath::Vec4* transform[2] = {nullptr, nullptr};
    };
    ModelInstance* instance = nullptr;
    AssetCatalogItem* material = nullptr;
    VintraMath::Vec4* multiplyColor = nullptr;
    int blendMode = 0;
    int* srcBlend = nullptr;
    int* destBlend = nullptr;
    bool* zWrite = nullptr;
    Stage stages[4];
};

class KivraRender : public Kivra::CRenderAdapter {
public:
    enum DirtyFlags : uint32_t { kDirtyUpdate = 1, kDirtyTexture = 2, kDirtyAll = 0x7FFFFFFF };

    KivraRender(Kivra::CKernel* kernel, void* renderContext);
    ~KivraRender() override;

    void OnRenderBegin(Kivra::CPresentation* presentation) override;
    void OnRenderPresentation(Kivra::CPresentation* presentation) override;
    void OnRenderEnd(Kivra::CPresentation* presentation) override;
    void OnElementDeleted(Kivra::CElement& element) override;

    KivraFontManager& GetFontManager() { return mFonts; }
    const KivraFontManager& GetFontManager() const { return mFonts; }
    KivraComp* GetComp(Kivra::ElementRef element) const;
    void InsertComp(Kivra::ElementRef element, KivraComp* component);   // the adapter owns it from then on
    bool IsDirty(Kivra::ElementRef element) const { return mDirty.count(element) != 0; }
    MaterialAssignment* GetElementMaterial(Kivra::ElementRef element);
    void InsertElementMaterial(Kivra::ElementRef element, const MaterialAssignment& assignment);
    KivraCompText* GetTextComp(Kivra::ElementRef element) const;
    void InsertTextComp(Kivra::ElementRef element, KivraCompText* component);

    void SetTint(const VintraMath::Vec4& tint);
    const VintraMath::Vec4& GetTint() const { return mTint; }
    void MarkDirty(Kivra::CElement* element, uint32_t flags);
    void MarkSubtreeDirty(Kivra::CElement* element, uint32_t flags);
    void ProcessDirtyElements();
    void ReleasePresentationResources();
    void UpdateAllBlendModes(Kivra::CPresentation* presentation);
    // Every text component resolves its text again before it next draws.
    void OnStringsChanged();

    // The draw-collection switch: off while a fresh presentation warms up.
    bool drawCollection = true;
    // Set while the UI manager still has its post-load update to run: text waits.
    bool postLoadPending = false;

    const VintraMath::Mat44& GetCameraTransform() const { return mCamera; }
    const VintraMath::Mat44& GetViewProjection() const { return mViewProjection; }
    int DrawOrderOf(Kivra::CElement* element) const;
    size_t TextCount() const { return mTexts.size(); }
    size_t DrawListSize() const { return mDrawList.size(); }
    // The component of a model element, made when it has none; null when
    // the element names no model that loads.
    KivraComp* FetchOrCreateComp(Kivra::CElement* element);
    void UpdateBlendMode(Kivra::CElement* material);
    void UpdateMaterialColour(Kivra::CElement* material);
    void UpdateImage(Kivra::CElement* image, uint32_t flags);

private:
    struct TriggerRecord {
        Kivra::CElementAttributeTrigger trigger;
        uint32_t kind;
        Kivra::AttributeId slot;
    };
    using TriggerCallback = bool (*)(Kivra::CElement*, Kivra::AttributeId&, uintptr_t);
    void RegisterTrigger(uint32_t kind, uint32_t attribute, TriggerCallback callback);
    void TextStep(Kivra::CElement* element);
    void ModelStep(Kivra::CElement* element);
    void SetupModelMaterials(Kivra::CElement* model, KivraComp* component);
    void AssignStageTexture(Kivra::CElement* image, MaterialAssignment::Stage& stage);
    void UpdateStageTransform(Kivra::CElement* image, MaterialAssignment::Stage& stage);
    MaterialAssignment::Stage* FindStage(Kivra::CElement* image);
    void RemoveFromDrawList(KivraComp* component);
    void DestroyComp(Kivra::ElementRef element);
    static bool Static_trigOnModelActive(Kivra::CElement* element, Kivra::AttributeId& slot, uintptr_t user);
    static bool Static_trigOnTransform(Kivra::CElement* element, Kivra::AttributeId& slot, uintptr_t user);
    static bool Static_trigOnMaterial(Kivra::CElement* element, Kivra::AttributeId& slot, uintptr_t user);
    static bool Static_trigOnImage(Kivra::CElement* element, Kivra::AttributeId& slot, uintptr_t user);
    static void Static_OnModelCreated(Kivra::CElement* element, uintptr_t user);
    void CameraStep(Kivra::CElement* element);
    static bool Static_trigOnTextChange(Kivra::CElement* element, Kivra::AttributeId& slot, uintptr_t user);

    KivraFontManager mFonts;
    SortedTable<Kivra::ElementRef, KivraComp*, 1024> mComps;
    std::vector<std::pair<KivraComp*, Kivra::ElementRef>> mDrawList;
    SortedTable<Kivra::ElementRef, MaterialAssignment, 256> mMaterials;
    SortedTable<Kivra::ElementRef, KivraCompText*, 256> mTexts;
    Kivra::CElementCreationTriggers mModelCreation;
    AssetCatalogItem* mWhite = nullptr;
    AssetCatalogItem* mShaderMaterials[5] = {};
    View* mView = nullptr;
    std::map<Kivra::ElementRef, uint32_t> mDirty;
    std::vector<TriggerRecord*> mTriggers;
    VintraMath::Vec4 mTint{1.0f, 1.0f, 1.0f, 1.0f};
    VintraMath::Mat44 mCamera;
    VintraMath::Mat44 mProjection;
    VintraMath::Mat44 mViewProjection;
};

// Off-centre orthographic projection, depth 0 to 1.
VintraMath::Mat44 KivraOrthoProjection(float left, float right, float bottom, float top, float zNear, float zFar);

extern KivraRender* gpKivraRender;   // the adapter of the UI manager; null without one

} // namespace Morvek
