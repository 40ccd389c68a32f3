/*
 * Draws UI presentations by giving their elements counterparts in the renderer: model components,
 * per-instance material values, text components and a camera. Kernel triggers report attribute
 * changes; most are only noted, as dirty flags per element or as flags on a component. Each frame
 * OnRenderBegin hides the last frame's models, OnRenderPresentation walks the active elements and
 * creates, moves and shows what they need, and OnRenderEnd applies the noted changes. The maps are
 * keyed by element handle and own their components. A material or image can be updated only once
 * its model's component has been set up, since the values hang on that component's instance.
 */
#include "JovTech/System/UI/KivraRender.h"

#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/MorvekRenderer/Frame/RendererCore.h"
#include "JovTech/System/MorvekRenderer/Frame/RenderTargets.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/PerInstanceMaterials.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/UI/KivraFont.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/KivraMaterials.h"
#include "JovTech/System/UI/UIServices.h"
#include "platform/shell/GameInternal.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "JovTech/System/UI/UIHooksTraverse.h"
#include "ui_runtime/kernel/ElementKinds.h"
#include "ui_runtime/kernel/Kernel.h"
#include "ui_runtime/kernel/Presentation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace Morvek {

// Set by the constructor and cleared by the destructor of the instance it points to.
KivraRender* gpKivraRender = nullptr;

namespace {

using Kivra::CElement;
namespace Kind = Kivra::Attr::Kind;

constexpr uint32_t kLayerAttributeId = GetKivraAttributeId("layer");
constexpr uint32_t kModelOverrideId = GetKivraAttributeId("modelOverride");
constexpr uint32_t kDynamicTextureId = GetKivraAttributeId("dynamicTexture");
constexpr uint32_t kGlobalOpacityAttrId = GetKivraAttributeId("globalopacity");
constexpr const char* kWhiteTexture = "Shared\\Assets\\Kivra\\White.dds";

// The model elements' triggers: their activity, and the moves of any node.
const char* const kTransformAttributes[] = {"position", "rotation", "scale"};
// "blendmode" is applied as soon as it changes; the others wait for ProcessDirtyElements, which
// works the colour out once however many of them changed.
const char* const kMaterialAttributes[] = {"blendmode", "globalopacity", "opacity", "diffuse"};
const char* const kImageAttributes[] = {"dynamicTexture", "imagebufref", "rotationuv", "scaleu", "scalev",
                                        "pivotu", "pivotv", "positionu", "positionv"};

Kivra::SMatrixValue GlobalOf(CElement* element) { return element->GetGlobalTransform(); }

VintraMath::Mat44 ToMat44(const Kivra::SMatrixValue& value)
{
    VintraMath::Mat44 m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.m[i][j] = value.m[i][j];
    return m;
}

// Visits a child before that child's own children, and never the element passed in; a null element
// has none. The next sibling is read after the visit, so a visitor must not unlink or delete the
// child it is given.
template <class Visit> void ForEachDescendant(CElement* element, Visit visit)
{
    for (CElement* child = element ? element->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
        visit(child);
        ForEachDescendant(child, visit);
    }
}

// The slot of a kind's standard attribute, or the name id of a custom one.
Kivra::AttributeId TriggerKey(uint32_t kind, const char* name)
{
    // Registration and the callbacks' comparisons both go through this function, so the two agree
    // whether the hub reports a change by slot or by name id.
    const uint32_t id = GetKivraAttributeId(name);
    for (const Kivra::STypeInfo2* descriptor : Kivra::kElementKinds)
        if (descriptor->kindId == kind) {
            const int32_t slot = descriptor->SlotOfName(id);
            return slot >= 0 ? Kivra::AttributeId(slot) : id;
        }
    return id;
}

enum class TextChange { Colour, Text, Bounds, Scroll, Tracking, Leading, Fade };

struct TextTriggerRow {
    const char* attribute;
    TextChange change;
};

// Read twice: the constructor registers a trigger for each row, and Static_trigOnTextChange looks
// up the row to choose the update. A new attribute needs only a row here, unless it also needs a
// new kind of change.
const TextTriggerRow kTextTriggers[] = {
    {"textcolor", TextChange::Colour},     {"opacity", TextChange::Colour},       {"globalopacity", TextChange::Colour},
    {"shadow", TextChange::Colour},        {"shadowColor", TextChange::Colour},   {"shadowOffsetX", TextChange::Colour},
    {"shadowOffsetY", TextChange::Colour}, {"shadowOffsetZ", TextChange::Colour}, {"textstring", TextChange::Text},
    {"uppercase", TextChange::Text},       {"boxwidth", TextChange::Bounds},      {"boxheight", TextChange::Bounds},
    {"horzscroll", TextChange::Scroll},    {"vertscroll", TextChange::Scroll},    {"tracking", TextChange::Tracking},
    {"leading", TextChange::Leading},      {"fadeTop", TextChange::Fade},         {"fadeBottom", TextChange::Fade},
};

// The renderer's HUD switch; on without a renderer.
bool IsHudEnabled()
{
    const GfxState* state = GetGfxState();
    return !state || state->hudEnabled;
}

} // namespace

// Made for row vectors, with depth running from 0 to 1. For left -640 and right 640, x = 640 gives
// 640 * 2 / 1280 = 1. For zNear -500 and zFar 500, the scale is 0.001 and the offset 0.5, so z =
// -500 gives 0 and z = 500 gives 1. The two values of a pair must differ, or the division is by
// zero.
VintraMath::Mat44 KivraOrthoProjection(float left, float right, float bottom, float top, float zNear, float zFar)
{
    VintraMath::Mat44 m;
    m.m[0][0] = 2.0f / (right - left);
    m.m[1][1] = 2.0f / (top - bottom);
    m.m[2][2] = 1.0f / (zFar - zNear);
    m.m[3][0] = (left + right) / (left - right);
    m.m[3][1] = (top + bottom) / (bottom - top);
    m.m[3][2] = zNear / (zNear - zFar);
    m.m[3][3] = 1.0f;
    return m;
}

KivraRender::KivraRender(Kivra::CKernel* kernel, void* renderContext) : Kivra::CRenderAdapter(kernel, renderContext)
{
    Device* device = Device::Instance();
    const float w = device ? float(device->GetRequestedWidth()) : 1280.0f;
    const float h = device ? float(device->GetRequestedHeight()) : 720.0f;
    // A centred projection for presentations without a camera element; CameraStep replaces it when
    // one is visited.
    mProjection = KivraOrthoProjection(-w * 0.5f, w * 0.5f, -h * 0.5f, h * 0.5f, -500.0f, 500.0f);
    mViewProjection = mProjection;
    if (MorvekRenderer* renderer = gpMorvekRenderer)
        mView = renderer->LookupView(NameCrc("UIFullscreenView"));
    mWhite = AssetCatalog::GetAsset(AssetCatalog::AssetNameCrc(kWhiteTexture, false), ASSET_TYPE_TEXTURE, true);
    // Locked for as long as this object lives, because stages without an image are bound to it in
    // every presentation. The destructor unlocks it.
    if (mWhite)
        AssetCatalog::LockAsset(mWhite);
    // Loaded once and in the order of the pattern table; SetupModelMaterials uses a pattern's
    // index there as the index here.
    for (int i = 0; i < kKivraPatternCount; ++i) {
        const std::string path = std::string("Shared\\ShaderCoded\\") + kKivraShaderPatterns[i].material + ".material";
        mShaderMaterials[i] = LoadMaterialResident(path.c_str());
    }
    RegisterTrigger(Kind::Model, TriggerKey(Kind::Model, "globalactive"), &KivraRender::Static_trigOnModelActive);
    for (const char* attribute : kTransformAttributes)
        RegisterTrigger(Kind::Node, TriggerKey(Kind::Node, attribute), &KivraRender::Static_trigOnTransform);
    for (const char* attribute : kMaterialAttributes)
        RegisterTrigger(Kind::Material, TriggerKey(Kind::Material, attribute), &KivraRender::Static_trigOnMaterial);
    for (const char* attribute : kImageAttributes)
        RegisterTrigger(Kind::Image, TriggerKey(Kind::Image, attribute), &KivraRender::Static_trigOnImage);
    for (const TextTriggerRow& row : kTextTriggers)
        RegisterTrigger(Kind::Text, TriggerKey(Kind::Text, row.attribute), &KivraRender::Static_trigOnTextChange);
    mModelCreation.created = &KivraRender::Static_OnModelCreated;
    mModelCreation.user = reinterpret_cast<uintptr_t>(this);
    GetElementHub()->RegisterCreationTriggers(Kind::Model, &mModelCreation);
    gpKivraRender = this;
}

KivraRender::~KivraRender()
{
    // Another instance may have put itself here since, and its pointer must survive.
    if (gpKivraRender == this)
        gpKivraRender = nullptr;
    for (TriggerRecord* record : mTriggers) {
        // Unregistered before the delete, since the hub was given the address of the trigger
        // inside the record. The creation trigger goes next, and only then the components its
        // callback would reach.
        GetElementHub()->UnregisterTrigger(record->kind, record->slot, &record->trigger);
        delete record;
    }
    mTriggers.clear();
    GetElementHub()->UnregisterCreationTriggers(Kind::Model, &mModelCreation);
    ReleasePresentationResources();
    // At shutdown the catalog may already be gone, and then there is nothing left to unlock.
    if (mWhite && AssetCatalog::State())
        AssetCatalog::UnlockAsset(mWhite);
}

void KivraRender::RegisterTrigger(uint32_t kind, uint32_t attribute, TriggerCallback callback)
{
    // Each record is allocated on its own because the hub is handed the address of its trigger and
    // is given the same address to unregister it. Records stored by value in mTriggers would move
    // when the vector grows.
    auto* record = new TriggerRecord;
    record->trigger.callback = callback;
    record->trigger.user = reinterpret_cast<uintptr_t>(this);
    record->kind = kind;
    record->slot = attribute;
    GetElementHub()->RegisterTrigger(kind, attribute, &record->trigger);
    mTriggers.push_back(record);
}

bool KivraRender::Static_trigOnTextChange(CElement* element, Kivra::AttributeId& slot, uintptr_t user)
{
    auto* self = reinterpret_cast<KivraRender*>(user);
    KivraCompText* text = element ? self->GetTextComp(element->GetElementID()) : nullptr;
    // A text that has not been drawn yet needs no update: TextStep reads all its attributes when
    // it creates the component.
    if (!text)
        return true;
    for (const TextTriggerRow& row : kTextTriggers) {
        if (TriggerKey(Kind::Text, row.attribute) != slot)
            continue;
        switch (row.change) {
        case TextChange::Colour: text->dirty |= KivraCompText::kDirtyColour; break;
        case TextChange::Text: text->UpdateText(element); break;
        case TextChange::Bounds: text->dirty |= KivraCompText::kDirtyLayout; break;
        case TextChange::Scroll: text->UpdateScroll(element); break;
        case TextChange::Tracking: text->UpdateTracking(element); break;
        case TextChange::Leading: text->UpdateLeading(element); break;
        case TextChange::Fade: text->UpdateFade(element); break;
        }
        break;
    }
    return true;
}

KivraCompText* KivraRender::GetTextComp(Kivra::ElementRef element) const
{
    const auto found = mTexts.find(element);
    return found == mTexts.end() ? nullptr : found->second;
}

// An element that already has a component keeps it, and the new one then stays with the caller. An
// inserted one belongs to the map and is deleted by ReleasePresentationResources.
void KivraRender::InsertTextComp(Kivra::ElementRef element, KivraCompText* component)
{
    if (!GetTextComp(element))
        mTexts.insert({element, component});
}

// The fonts get the tint at once. A material takes it up when its colour is next worked out in
// UpdateMaterialColour.
void KivraRender::SetTint(const VintraMath::Vec4& tint)
{
    mTint = tint;
    mFonts.SetTint(tint);
}

void KivraRender::MarkDirty(CElement* element, uint32_t flags)
{
    // Flags add up, so several changes to one element before the next ProcessDirtyElements become
    // a single entry and a single update.
    if (element)
        mDirty[element->GetElementID()] |= flags;
}

// Marks what lies below the element, not the element itself. Kinds that are not marked are still
// descended through, so an image inside a plain node is found.
void KivraRender::MarkSubtreeDirty(CElement* element, uint32_t flags)
{
    for (CElement* child = element ? element->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
        const uint32_t kind = child->GetKind()->kindId;
        if (kind == Kind::Material || kind == Kind::Image || kind == Kind::Text || kind == Kind::Model)
            MarkDirty(child, flags);
        MarkSubtreeDirty(child, flags);
    }
}

void KivraRender::ProcessDirtyElements()
{
    // The map is moved out before the loop, so an update may mark elements without disturbing the
    // iteration; those wait for the next call. The clear puts the moved-from map into a known
    // empty state.
    const std::map<Kivra::ElementRef, uint32_t> dirty = std::move(mDirty);
    mDirty.clear();
    for (const auto& [handle, flags] : dirty) {
        CElement* element = GetElementHub()->Resolve(handle);
        // The entries are handles, not pointers: an element deleted since it was marked no longer
        // resolves and is skipped.
        if (!element)
            continue;
        const uint32_t kind = element->GetKind()->kindId;
        if (kind == Kind::Material)
            UpdateMaterialColour(element);
        else if (kind == Kind::Image)
            UpdateImage(element, flags);
        else if (kind == Kind::Text) {
            if (KivraCompText* text = GetTextComp(handle))
                text->SelectFont(element, mFonts);
        } else if (kind == Kind::Model)
            FetchOrCreateComp(element);
    }
}

// Drops everything made for the presentations' elements. The white texture, the shader materials
// and the triggers stay for the next one. The draw list goes first, while the components its raw
// pointers lead to still exist.
void KivraRender::ReleasePresentationResources()
{
    for (auto& [component, element] : mDrawList)
        component->Hide();
    mDrawList.clear();
    for (auto& [element, component] : mComps) {
        component->Destroy();
        delete component;
    }
    mComps.clear();
    // The assignments hold pointers to values created on the components' instances, so they must
    // not outlive the components deleted above.
    mMaterials.clear();
    for (auto& [element, text] : mTexts)
        delete text;
    mTexts.clear();
    mDirty.clear();
    mFonts.ReleasePresentationFonts();
}

void KivraRender::UpdateAllBlendModes(Kivra::CPresentation* presentation)
{
    if (!presentation)
        return;
    // Copied and sorted so that the updates run in handle order, whatever order the presentation
    // keeps its elements in.
    std::vector<Kivra::ElementRef> handles(presentation->GetElements().begin(), presentation->GetElements().end());
    std::sort(handles.begin(), handles.end());
    for (const Kivra::ElementRef handle : handles)
        if (CElement* element = GetElementHub()->Resolve(handle))
            if (element->GetKind()->kindId == Kind::Material)
                UpdateBlendMode(element);
}

// Only marks the texts; nothing is rebuilt here.
void KivraRender::OnStringsChanged()
{
    for (auto& [element, text] : mTexts)
        text->textStale = true;
}

void KivraRender::OnRenderBegin(Kivra::CPresentation*)
{
    for (auto& [component, element] : mDrawList)
        component->Hide();
    mDrawList.clear();
}

void KivraRender::OnRenderPresentation(Kivra::CPresentation* presentation)
{
    // OnRenderBegin has already hidden last frame's models, so with the HUD off nothing is walked
    // and nothing stays visible.
    if (!IsHudEnabled())
        return;
    const auto visit = [this](CElement* element) {
        const uint32_t kind = element->GetKind()->kindId;
        if (kind == Kind::Model)
            ModelStep(element);
        else if (kind == Kind::Text)
            TextStep(element);
        else if (kind == Kind::Camera)
            CameraStep(element);
    };
    KivraTraverseActiveElements(presentation, visit);
}

// Runs after the walk, so a model first met in this frame has its colours and textures filled in
// before the frame is over: ModelStep marks its subtree and this call works through the marks.
void KivraRender::OnRenderEnd(Kivra::CPresentation*) { ProcessDirtyElements(); }

void KivraRender::OnElementDeleted(CElement&) {}

// An element made at the handle of one that went starts without the old component.
void KivraRender::Static_OnModelCreated(CElement* element, uintptr_t user)
{
    if (element)
        reinterpret_cast<KivraRender*>(user)->DestroyComp(element->GetElementID());
}

void KivraRender::DestroyComp(Kivra::ElementRef element)
{
    const auto found = mComps.find(element);
    if (found == mComps.end())
        return;
    KivraComp* component = found->second;
    component->Hide();
    // The draw list holds raw pointers, so the component leaves it before it is deleted. Otherwise
    // the next OnRenderBegin would call Hide on freed memory.
    RemoveFromDrawList(component);
    mComps.erase(found);
    component->Destroy();
    delete component;
}

void KivraRender::RemoveFromDrawList(KivraComp* component)
{
    mDrawList.erase(std::remove_if(mDrawList.begin(), mDrawList.end(),
                                   [component](const auto& entry) { return entry.first == component; }),
                    mDrawList.end());
}

KivraComp* KivraRender::GetComp(Kivra::ElementRef element) const
{
    const auto found = mComps.find(element);
    return found == mComps.end() ? nullptr : found->second;
}

void KivraRender::InsertComp(Kivra::ElementRef element, KivraComp* component)
{
    if (!GetComp(element))
        mComps.insert({element, component});
}

// Null for a material that was not set up: SetupModelMaterials records an assignment only for the
// first material of a model.
MaterialAssignment* KivraRender::GetElementMaterial(Kivra::ElementRef element)
{
    const auto found = mMaterials.find(element);
    return found == mMaterials.end() ? nullptr : &found->second;
}

void KivraRender::InsertElementMaterial(Kivra::ElementRef element, const MaterialAssignment& assignment)
{
    if (!GetElementMaterial(element))
        mMaterials.insert({element, assignment});
}

// A model that becomes active gets its component here if it has none; an existing one is shown
// again by the next ModelStep. A model that becomes inactive is hidden but keeps its component, so
// coming back needs no load.
bool KivraRender::Static_trigOnModelActive(CElement* element, Kivra::AttributeId&, uintptr_t user)
{
    auto* self = reinterpret_cast<KivraRender*>(user);
    KivraComp* component = self->GetComp(element->GetElementID());
    const bool active = UIIsElementGlobalActive(element);
    if (active && !component) {
        if (self->FetchOrCreateComp(element))
            self->MarkSubtreeDirty(element, kDirtyAll);
    } else if (!active && component) {
        if (component->Hide())
            self->RemoveFromDrawList(component);
    }
    return true;
}

bool KivraRender::Static_trigOnTransform(CElement* element, Kivra::AttributeId& slot, uintptr_t user)
{
    auto* self = reinterpret_cast<KivraRender*>(user);
    const uint32_t own = slot == TriggerKey(Kind::Node, "position") ? KivraComp::kPosition
                         : slot == TriggerKey(Kind::Node, "rotation") ? KivraComp::kRotation
                                                                      : KivraComp::kScale;
    // Moving a node only moves what is below it, but turning or scaling it also changes the
    // position, turn and size of its descendants, so they get all the transform flags. ModelStep
    // reads the global matrix again for any of them.
    const uint32_t below = own == KivraComp::kPosition ? KivraComp::kPosition : KivraComp::kTransform;
    if (KivraComp* component = self->GetComp(element->GetElementID()))
        component->flags |= own;
    ForEachDescendant(element, [&](CElement* child) {
        if (KivraComp* component = self->GetComp(child->GetElementID()))
            component->flags |= below;
    });
    return true;
}

bool KivraRender::Static_trigOnMaterial(CElement* element, Kivra::AttributeId& slot, uintptr_t user)
{
    auto* self = reinterpret_cast<KivraRender*>(user);
    if (slot == TriggerKey(Kind::Material, "blendmode"))
        self->UpdateBlendMode(element);
    else
        self->MarkDirty(element, kDirtyUpdate);
    return true;
}

bool KivraRender::Static_trigOnImage(CElement* element, Kivra::AttributeId& slot, uintptr_t user)
{
    // Only kDirtyTexture makes UpdateImage look the texture up again. The other changes rewrite
    // just the two transform rows, which costs no asset lookup.
    reinterpret_cast<KivraRender*>(user)->MarkDirty(
        element, slot == TriggerKey(Kind::Image, "dynamicTexture") ? kDirtyTexture : kDirtyUpdate);
    return true;
}

// Returns the element's component, creating, loading and dressing it on first use. Null means that
// there is no model to draw or that it did not load; no entry is stored then, so ModelStep tries
// again at its next visit.
KivraComp* KivraRender::FetchOrCreateComp(CElement* element)
{
    if (KivraComp* component = GetComp(element->GetElementID()))
        return component;
    CElement* buffer = element->ResolveElementRef(
        element->GetElementRefAttribute(Kivra::Attr::Model::modelbufref, nullptr, true)
            ? *element->GetElementRefAttribute(Kivra::Attr::Model::modelbufref, nullptr, true)
            : Kivra::kNoElement);
    const bool hasOverride = KivraElementHas(element, kModelOverrideId);
    // An override names the model file by itself, so only elements without one need a valid model
    // buffer.
    if (!hasOverride && (!buffer || buffer->GetKind()->kindId != Kind::ModelBuffer))
        return nullptr;
    std::string path;
    if (hasOverride) {
        path = UIGetElementString(element, kModelOverrideId);
    } else {
        KivraManager::StringFixed<260> full;
        if (gpKivraManager)
            gpKivraManager->MakeExportPath(full, UIGetElementString(buffer, Kivra::Attr::Buffer::aksourcefilepath));
        path = full.c_str();
    }
    path = path.substr(0, 259);
    auto* component = new KivraComp;
    AssetCatalog::SetLoadContext(path.c_str());
    if (!component->Load(AssetCatalog::AssetNameCrc(path.c_str(), false))) {
        delete component;
        return nullptr;
    }
    // Needs the loaded component, because the material values are created on its instance.
    SetupModelMaterials(element, component);
    float centre[3], half[3];
    // The loaded model's bounds are written back to the buffer element as corners: a centre of 10
    // and a half size of 4 give a minimum of 6 and a maximum of 14.
    if (buffer && buffer->GetKind()->kindId == Kind::ModelBuffer && component->Bounds(centre, half)) {
        buffer->SetVectorAttribute(Kivra::Attr::ModelBuffer::boxmin,
                                   Kivra::SVector3Value{centre[0] - half[0], centre[1] - half[1], centre[2] - half[2], 0});
        buffer->SetVectorAttribute(Kivra::Attr::ModelBuffer::boxmax,
                                   Kivra::SVector3Value{centre[0] + half[0], centre[1] + half[1], centre[2] + half[2], 0});
    }
    component->Hide();
    mComps.insert({element->GetElementID(), component});
    if (UIIsElementGlobalActive(element) && drawCollection && component->Show())
        mDrawList.push_back({component, element->GetElementID()});
    // All flags set, so the first ModelStep places the model without waiting for a transform
    // trigger.
    component->flags = KivraComp::kAll;
    return component;
}

void KivraRender::ModelStep(CElement* element)
{
    KivraComp* component = GetComp(element->GetElementID());
    if (!component) {
        component = FetchOrCreateComp(element);
        if (!component)
            return;
        // The component was made during this walk, so its materials, images and texts are marked
        // now for OnRenderEnd.
        MarkSubtreeDirty(element, kDirtyAll);
    }
    // The global matrix is fetched only after a change was flagged; a model at rest keeps the
    // transform it was last given.
    if (component->flags & KivraComp::kTransform) {
        component->SetTransform(ToMat44(GlobalOf(element)));
        component->flags &= ~uint32_t(KivraComp::kTransform);
    }
    // During a warm-up drawCollection is false: the component is created and placed but stays
    // hidden, and so it is not submitted below.
    if (drawCollection && component->Show())
        mDrawList.push_back({component, element->GetElementID()});
    if (!component->IsHidden())
        component->Submit();
}

// Picks the shader for the model's first material and fills that material's assignment with one
// record per texture stage. Without a material or a fitting pattern, the component gets a null
// material and only its draw order.
void KivraRender::SetupModelMaterials(CElement* model, KivraComp* component)
{
    std::vector<CElement*> materials;
    if (model->GetKind()->kindId == Kind::Material)
        materials.push_back(model);
    ForEachDescendant(model, [&](CElement* child) {
        if (child->GetKind()->kindId == Kind::Material)
            materials.push_back(child);
    });
    const int drawOrder = DrawOrderOf(model);
    if (materials.empty()) {
        component->SetMaterial(nullptr, drawOrder);
        return;
    }
    CElement* material = materials.front();
    MaterialAssignment assignment;
    assignment.instance = component->instance;
    std::vector<CElement*> images;
    const auto collect = [&](CElement* element) {
        // Eight is also the size of KivraStageOrder's stage array; images past the eighth are left
        // out.
        if (element->GetKind()->kindId == Kind::Image && images.size() < 8)
            images.push_back(element);
    };
    collect(material);
    ForEachDescendant(material, collect);
    std::vector<uint8_t> types;
    for (CElement* image : images)
        types.push_back(uint8_t(KivraElementNumber(image, Kivra::Attr::ImageBase::mappingtype, 0.0f)));
    const KivraStageOrder order = FindShaderPattern(types);
    if (!order.pattern) {
        component->SetMaterial(nullptr, drawOrder);
        return;
    }
    // The pattern points into kKivraShaderPatterns, so the subtraction gives its index: the third
    // pattern gives 2, and with it the third loaded material.
    AssetCatalogItem* shader = mShaderMaterials[order.pattern - kKivraShaderPatterns];
    component->SetMaterial(shader, drawOrder);
    assignment.material = shader;
    for (int stage = 0; stage < 4; ++stage) {
        const int image = order.stages[size_t(stage)];
        // Every stage the shader reads must have a texture. With a stageCount of 2 and one image
        // at stage 0, stage 1 gets the white texture and stages 2 and 3 are skipped.
        if (image < 0 && stage >= order.pattern->stageCount)
            continue;
        MaterialAssignment::Stage* record = nullptr;
        // A record whose element is -1 is free. The stage number is stored in the record, because
        // the shader property names are chosen by it later.
        for (MaterialAssignment::Stage& candidate : assignment.stages)
            if (candidate.element == Kivra::ElementRef(-1)) {
                record = &candidate;
                break;
            }
        if (!record)
            continue;
        record->instance = component->instance;
        record->stage = stage;
        if (image >= 0) {
            record->element = images[size_t(image)]->GetElementID();
            AssignStageTexture(images[size_t(image)], *record);
            UpdateStageTransform(images[size_t(image)], *record);
        } else {
            // The material's own handle marks the record as taken. FindStage searches by an
            // image's handle, so it never returns this one and the white texture is not replaced.
            record->element = material->GetElementID();
            record->texture = AddPerInstanceTexture(component->instance, 0, mWhite, kKivraStageTextures[stage], false, 0, false);
        }
    }
    InsertElementMaterial(material->GetElementID(), assignment);
}

void KivraRender::UpdateMaterialColour(CElement* element)
{
    MaterialAssignment* assignment = GetElementMaterial(element->GetElementID());
    // The material may be marked before its model has a component. The owning model is then
    // searched upwards and its component created, which also creates the assignment; the second
    // lookup still fails for a material that was not chosen there.
    if (!assignment) {
        CElement* model = element;
        while (model && model->GetKind()->kindId != Kind::Model)
            model = model->GetParent();
        if (!model || !FetchOrCreateComp(model))
            return;
        assignment = GetElementMaterial(element->GetElementID());
        if (!assignment)
            return;
    }
    Kivra::SColorValue diffuse{255, 255, 255, 255};
    element->ReadColorAttribute(Kivra::Attr::Material::diffuse, diffuse, true);
    const float opacity = KivraElementNumber(element, kGlobalOpacityAttrId, 100.0f);
    // Red goes into the low byte, as KivraMultiplyColour expects: r 255, g 128, b 0 pack to
    // 0x0080FF. The alpha byte is left out; transparency comes from "globalopacity", in percent
    // and 100 when absent.
    const uint32_t packed = uint32_t(diffuse.r) | uint32_t(diffuse.g) << 8 | uint32_t(diffuse.b) << 16;
    const VintraMath::Vec4 colour = KivraMultiplyColour(packed, opacity, mTint);
    // The value is created on the instance once and its pointer kept; later changes write straight
    // through it. If it cannot be created, the pointer stays null and the next update tries again.
    if (!assignment->multiplyColor)
        assignment->multiplyColor = AddPerInstanceVec4(assignment->instance, 0, colour, "MultiplyColor", false, 0, false);
    if (assignment->multiplyColor)
        *assignment->multiplyColor = colour;
}

void KivraRender::UpdateBlendMode(CElement* element)
{
    MaterialAssignment* assignment = GetElementMaterial(element->GetElementID());
    // Without the attribute no override is created, and the blend states of the shader material
    // stay in force.
    if (!assignment || !KivraElementHas(element, Kivra::Attr::Material::blendmode))
        return;
    const int mode = int(KivraElementNumber(element, Kivra::Attr::Material::blendmode, 0.0f));
    if (mode == assignment->blendMode)
        return;
    assignment->blendMode = mode;
    const KivraBlendState state = KivraBlendStateOf(mode);
    // The three states are created as per-instance overrides on the first change of mode and only
    // rewritten after that. They belong together: a mode chooses both blend factors and the depth
    // write.
    if (!assignment->srcBlend)
        assignment->srcBlend = AddPerInstanceInt(assignment->instance, 0, state.source, "SrcBlend", false, 0, true);
    if (!assignment->destBlend)
        assignment->destBlend = AddPerInstanceInt(assignment->instance, 0, state.destination, "DestBlend", false, 0, true);
    if (!assignment->zWrite)
        assignment->zWrite = AddPerInstanceBool(assignment->instance, 0, state.zWrite, "ZWrite", false, 0, true);
    if (assignment->srcBlend)
        *assignment->srcBlend = state.source;
    if (assignment->destBlend)
        *assignment->destBlend = state.destination;
    if (assignment->zWrite)
        *assignment->zWrite = state.zWrite;
}

// Goes through the image's parent, which must be a material with an assignment. Null also comes
// back for an image that no stage had room for, and UpdateImage then ignores the change.
MaterialAssignment::Stage* KivraRender::FindStage(CElement* image)
{
    CElement* parent = image->GetParent();
    if (!parent || parent->GetKind()->kindId != Kind::Material)
        return nullptr;
    MaterialAssignment* assignment = GetElementMaterial(parent->GetElementID());
    if (!assignment)
        return nullptr;
    for (MaterialAssignment::Stage& stage : assignment->stages)
        if (stage.element == image->GetElementID())
            return &stage;
    return nullptr;
}

void KivraRender::UpdateImage(CElement* image, uint32_t flags)
{
    MaterialAssignment::Stage* stage = FindStage(image);
    if (!stage)
        return;
    if (flags & kDirtyTexture)
        AssignStageTexture(image, *stage);
    UpdateStageTransform(image, *stage);
}

// Works out the image's path, from "dynamicTexture" if it is set and otherwise from its image
// buffer, looks the texture up and binds it to the stage.
void KivraRender::AssignStageTexture(CElement* image, MaterialAssignment::Stage& stage)
{
    // While packs are being built the keyboard pictures are off, so the chosen path does not
    // depend on the input device in use. A missing isPackBuilding hook counts as not building.
    const bool keyboard = !(GetUIServices().isPackBuilding && GetUIServices().isPackBuilding()) && KivraUsingKeyboardAndMouse();
    std::string path;
    const std::string dynamic = UIGetElementString(image, kDynamicTextureId);
    std::string names;
    // Climbs from the image to the root and puts each name in front: "Icon", then "Panel:Icon",
    // then "Root:Panel:Icon".
    for (CElement* at = image; at; at = at->GetParent())
        names = std::string(UIGetElementName(at)) + (names.empty() ? "" : ":") + names;
    char language[16] = {};
    Tessary::Win::GetLanguage(language, sizeof language);
    if (!dynamic.empty()) {
        path = KivraKeyboardPicture(dynamic, true, names, language, keyboard);
        // A leading dot makes the path relative to the export folder. The dot and one slash after
        // it are dropped, so "./icons/a.dds" is passed on as "icons/a.dds".
        if (!path.empty() && path[0] == '.') {
            std::string rest = path.substr(1);
            if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\'))
                rest.erase(0, 1);
            KivraManager::StringFixed<260> full;
            if (gpKivraManager)
                gpKivraManager->MakeExportPath(full, rest.c_str());
            path = full.c_str();
        }
    } else {
        const Kivra::ElementRef* ref = image->GetElementRefAttribute(Kivra::Attr::ImageBase::imagebufref, nullptr, true);
        CElement* buffer = ref ? image->ResolveElementRef(*ref) : nullptr;
        // Without an image buffer there is no path to look up, and the stage keeps the texture it
        // had.
        if (!buffer || buffer->GetKind()->kindId != Kind::ImageBuffer)
            return;
        KivraManager::StringFixed<260> full;
        if (gpKivraManager)
            gpKivraManager->MakeExportPath(full, UIGetElementString(buffer, Kivra::Attr::Buffer::aksourcefilepath));
        path = KivraKeyboardPicture(full.c_str(), false, names, language, keyboard);
    }
    path = path.substr(0, 259);
    // Stays null for an empty path, and that null is written to the stage below, so clearing a
    // path also clears the picture.
    AssetCatalogItem* texture = nullptr;
    if (!path.empty() && path[0] == '[') {
        // A bracketed name is one of the renderer's render targets, bound under
        // the whole name; no such binding leaves the stage without a texture.
        const RendererCore* core = GetRendererCore();
        const RenderTargetManager::RenderTarget* target = core ? core->targetBinder.LookupBinding(path.c_str()) : nullptr;
        texture = target ? target->item : nullptr;
    } else if (!path.empty()) {
        AssetCatalog::SetLoadContext(path.c_str());
        texture = AssetCatalog::GetAsset(AssetCatalog::AssetNameCrc(path.c_str(), false), ASSET_TYPE_TEXTURE, true);
    }
    if (!stage.texture)
        stage.texture = AddPerInstanceTexture(stage.instance, 0, texture, kKivraStageTextures[stage.stage], false, 0, false);
    if (stage.texture)
        *stage.texture = texture;
}

// Attributes that are absent fall back to no rotation, a scale of 1 and no offset, so a plain
// image needs none of them set.
void KivraRender::UpdateStageTransform(CElement* image, MaterialAssignment::Stage& stage)
{
    namespace ImageSlot = Kivra::Attr::ImageBase;
    KivraTextureTransformInput in;
    in.rotation = KivraElementNumber(image, ImageSlot::rotationuv, 0.0f);
    in.scaleU = KivraElementNumber(image, ImageSlot::scaleu, 1.0f);
    in.scaleV = KivraElementNumber(image, ImageSlot::scalev, 1.0f);
    in.pivotU = KivraElementNumber(image, ImageSlot::pivotu, 0.0f);
    in.pivotV = KivraElementNumber(image, ImageSlot::pivotv, 0.0f);
    in.positionU = KivraElementNumber(image, ImageSlot::positionu, 0.0f);
    in.positionV = KivraElementNumber(image, ImageSlot::positionv, 0.0f);
    in.mappingMode = int(KivraElementNumber(image, ImageSlot::mappingmode, 0.0f));
    VintraMath::Vec4 rows[2];
    KivraTransformRows(KivraTextureTransform(in), &rows[0], &rows[1]);
    // The two rows are separate shader properties, named by stage: stage 0 writes "Tex0xformUVa"
    // and "Tex0xformUVb". As with the texture, each is created once and then written through the
    // kept pointer.
    for (int i = 0; i < 2; ++i) {
        if (!stage.transform[i])
            stage.transform[i] =
                AddPerInstanceVec4(stage.instance, 0, rows[i], kKivraStageTransforms[stage.stage][i], false, 0, false);
        if (stage.transform[i])
            *stage.transform[i] = rows[i];
    }
}

// The nearest "layer" attribute, on the element itself or above it, wins. Otherwise the order is
// the position of the nearest enclosing layer among its parent's layers, and -1 when there is
// none.
int KivraRender::DrawOrderOf(CElement* element) const
{
    for (CElement* at = element; at; at = at->GetParent())
        if (KivraElementHas(at, kLayerAttributeId))
            return int(KivraElementNumber(at, kLayerAttributeId, -1.0f));
    for (CElement* at = element; at; at = at->GetParent()) {
        if (at->GetKind()->kindId != Kind::Layer)
            continue;
        CElement* parent = at->GetParent();
        int index = 0;
        for (CElement* sibling = parent ? parent->GetFirstChild() : nullptr; sibling; sibling = sibling->GetNextSibling()) {
            if (sibling == at)
                return index;
            // Only layers are counted: among the children group, layer A, layer B, the index of
            // layer B is 1. A layer without a parent gets 0.
            if (sibling->GetKind()->kindId == Kind::Layer)
                ++index;
        }
        return index;
    }
    return -1;
}

void KivraRender::TextStep(CElement* element)
{
    const Kivra::ElementRef handle = element->GetElementID();
    KivraCompText* text = GetTextComp(handle);
    // Created at the first visit and filled from all the text's attributes; from then on the
    // triggers keep it up to date. The sort value is taken from the draw order here and not
    // touched again by this function.
    if (!text) {
        text = new KivraCompText;
        InsertTextComp(handle, text);
        text->Init(element, mFonts);
        text->layout.sortValue = float(DrawOrderOf(element));
        text->dirty |= KivraCompText::kDirtyColour;
        text->UpdateScroll(element);
        text->UpdateFade(element);
        text->UpdateWordWrap(element);
        text->UpdateText(element);
        text->UpdateTracking(element);
        text->UpdateLeading(element);
    }
    // Off during a warm-up: the text is built but not drawn.
    if (!postLoadPending)
        text->Draw(element, *this);
}

void KivraRender::CameraStep(CElement* element)
{
    const Kivra::SMatrixValue global = element->GetGlobalTransform();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            mCamera.m[i][j] = global.m[i][j];
    // The third row is the camera's z axis. It is turned round because the projections below take
    // depth as growing along positive z, and the inverse of the result is the view matrix.
    for (int j = 0; j < 3; ++j)
        mCamera.m[2][j] = -mCamera.m[2][j];
    VintraMath::Mat44 view;
    VintraMath::Mat44InvertAffine(view, mCamera);
    namespace CameraSlot = Kivra::Attr::Camera;
    const float zNear = KivraElementHas(element, CameraSlot::clipnear) ? KivraElementNumber(element, CameraSlot::clipnear, 10.0f) : 10.0f;
    const float zFar = KivraElementHas(element, CameraSlot::clipfar) ? KivraElementNumber(element, CameraSlot::clipfar, 5000.0f) : 5000.0f;
    Device* device = Device::Instance();
    const float w = device ? float(device->GetRequestedWidth()) : 1280.0f;
    const float h = device ? float(device->GetRequestedHeight()) : 720.0f;
    if (KivraElementNumber(element, CameraSlot::orthographic, 0.0f) != 0.0f) {
        mProjection = KivraOrthoProjection(-w * 0.5f, w * 0.5f, -h * 0.5f, h * 0.5f, zNear, zFar);
    } else {
        float fov = KivraElementHas(element, CameraSlot::fov) ? KivraElementNumber(element, CameraSlot::fov, 45.0f) : 45.0f;
        const float bw = device ? float(device->GetBackBufferWidth()) : w, bh = device ? float(device->GetBackBufferHeight()) : h;
        // The shape comes from the back buffer, while the viewport and the flat projection use the
        // requested size. A height of 0 falls back to 16:9.
        const float a = bh > 0.0f ? bw / bh : 16.0f / 9.0f;
        float aspect = a;
        // The three corrections build on each other, and each tests the uncorrected ratio `a`. At
        // 4:3 (1.333) the first two apply: aspect becomes 1.333 * 1.1 * 1.15 = 1.687 and a fov of
        // 45 becomes 45 * 0.99 * 0.98 = 43.66. At 1.25 the third applies as well.
        if (a < 1.7f) { aspect *= 1.1f; fov *= 0.99f; }
        if (a < 1.5f) { aspect *= 1.15f; fov *= 0.98f; }
        if (a < 1.3f) { aspect *= 1.15f; fov *= 0.98f; }
        // The factor turns degrees into radians. A fov of 45 has a half angle of 22.5 degrees,
        // whose tangent is 0.414, so cot is about 2.414.
        const float cot = 1.0f / std::tan(fov * 0.5f * 0.017453292f);
        VintraMath::Mat44 p;
        p.m[0][0] = cot / aspect;
        p.m[1][1] = cot;
        // Depth runs from 0 at zNear to 1 at zFar after the division by w, which is the view-space
        // z. The two distances must differ, and zNear must not be 0 or all depths become 1.
        p.m[2][2] = zFar / (zFar - zNear);
        p.m[2][3] = 1.0f;
        p.m[3][2] = -zNear * zFar / (zFar - zNear);
        p.m[3][3] = 0.0f;
        mProjection = p;
    }
    // Row vectors pass through the view first and then the projection, hence the order. With
    // several active cameras, the one visited last sets the matrices.
    VintraMath::Mat44Mul(mViewProjection, view, mProjection);
    // The view was looked up once in the constructor and may be missing; the matrices above are
    // kept either way.
    if (mView) {
        mView->SetViewport(0.0f, 0.0f, w, h);
        mView->camera.SetProjectionMatrix(mProjection);
        mView->camera.SetViewMatrix(view);
    }
}

} // namespace Morvek
