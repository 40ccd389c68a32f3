#include "JovTech/System/UI/KivraRender.h"

#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "JovTech/System/UI/UIHooksTraverse.h"
#include "ui_runtime/kernel/ElementKinds.h"
#include "ui_runtime/kernel/Kernel.h"
#include "ui_runtime/kernel/Presentation.h"

#include <cmath>

namespace Morvek {

KivraRender* gpKivraRender = nullptr;

namespace {

using Kivra::CElement;
namespace Kind = Kivra::Attr::Kind;

constexpr uint32_t kLayerAttributeId = GetKivraAttributeId("layer");

// The slot of a kind's standard attribute, or the name id of a custom one.
Kivra::AttributeId TriggerKey(uint32_t kind, const char* name)
{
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
    mProjection = KivraOrthoProjection(-w * 0.5f, w * 0.5f, -h * 0.5f, h * 0.5f, -500.0f, 500.0f);
    mViewProjection = mProjection;
    for (const TextTriggerRow& row : kTextTriggers)
        RegisterTrigger(Kind::Text, TriggerKey(Kind::Text, row.attribute), &KivraRender::Static_trigOnTextChange);
    gpKivraRender = this;
}

KivraRender::~KivraRender()
{
    if (gpKivraRender == this)
        gpKivraRender = nullptr;
    for (TriggerRecord* record : mTriggers) {
        GetElementHub()->UnregisterTrigger(record->kind, record->slot, &record->trigger);
        delete record;
    }
    mTriggers.clear();
    for (auto& [element, text] : mTexts)
        delete text;
    mTexts.clear();
}

void KivraRender::RegisterTrigger(uint32_t kind, uint32_t attribute, TriggerCallback callback)
{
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

void KivraRender::InsertTextComp(Kivra::ElementRef element, KivraCompText* component)
{
    if (!GetTextComp(element))
        mTexts.insert({element, component});
}

void KivraRender::SetTint(const VintraMath::Vec4& tint)
{
    mTint = tint;
    mFonts.SetTint(tint);
}

void KivraRender::MarkDirty(CElement* element, uint32_t flags)
{
    if (element)
        mDirty[element->GetElementID()] |= flags;
}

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
    const std::map<Kivra::ElementRef, uint32_t> dirty = std::move(mDirty);
    mDirty.clear();
    for (const auto& [handle, flags] : dirty) {
        CElement* element = GetElementHub()->Resolve(handle);
        if (!element)
            continue;
        if (element->GetKind()->kindId == Kind::Text) {
            if (KivraCompText* text = GetTextComp(handle))
                text->SelectFont(element, mFonts);
        }
    }
}

void KivraRender::ReleasePresentationResources()
{
    for (auto& [element, text] : mTexts)
        delete text;
    mTexts.clear();
    mDirty.clear();
    mFonts.ReleasePresentationFonts();
}

void KivraRender::UpdateAllBlendModes(Kivra::CPresentation*) {}

void KivraRender::OnStringsChanged()
{
    for (auto& [element, text] : mTexts)
        text->textStale = true;
}

void KivraRender::OnRenderBegin(Kivra::CPresentation*) {}

void KivraRender::OnRenderPresentation(Kivra::CPresentation* presentation)
{
    if (!IsHudEnabled())
        return;
    const auto visit = [this](CElement* element) {
        const uint32_t kind = element->GetKind()->kindId;
        if (kind == Kind::Text)
            TextStep(element);
        else if (kind == Kind::Camera)
            CameraStep(element);
    };
    KivraTraverseActiveElements(presentation, visit);
}

void KivraRender::OnRenderEnd(Kivra::CPresentation*) { ProcessDirtyElements(); }

void KivraRender::OnElementDeleted(CElement&) {}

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
    if (!postLoadPending)
        text->Draw(element, *this);
}

void KivraRender::CameraStep(CElement* element)
{
    const Kivra::SMatrixValue global = element->GetGlobalTransform();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            mCamera.m[i][j] = global.m[i][j];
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
        const float a = bh > 0.0f ? bw / bh : 16.0f / 9.0f;
        float aspect = a;
        if (a < 1.7f) { aspect *= 1.1f; fov *= 0.99f; }
        if (a < 1.5f) { aspect *= 1.15f; fov *= 0.98f; }
        if (a < 1.3f) { aspect *= 1.15f; fov *= 0.98f; }
        const float cot = 1.0f / std::tan(fov * 0.5f * 0.017453292f);
        VintraMath::Mat44 p;
        p.m[0][0] = cot / aspect;
        p.m[1][1] = cot;
        p.m[2][2] = zFar / (zFar - zNear);
        p.m[2][3] = 1.0f;
        p.m[3][2] = -zNear * zFar / (zFar - zNear);
        p.m[3][3] = 0.0f;
        mProjection = p;
    }
    VintraMath::Mat44Mul(mViewProjection, view, mProjection);
}

} // namespace Morvek
