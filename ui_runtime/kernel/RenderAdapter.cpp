/*
 * Connects a renderer derived from CRenderAdapter to the kernel's render notices and the hub's
 * deletion triggers. Both are registered with this object's address, and the static callbacks turn
 * that address back into the adapter and call its virtual methods. The kernel must outlive the
 * adapter, because the destructor unregisters through it.
 */
#include "ui_runtime/kernel/RenderAdapter.h"

namespace Kivra {

namespace {
// Constructor and destructor both loop over these two tables, so what is registered is also
// unregistered.
constexpr CKernel::ENotifyType kRenderNotices[] = {CKernel::E_NOTIFY_RENDERBEGIN, CKernel::E_NOTIFY_RENDER,
                                                   CKernel::E_NOTIFY_RENDEREND};
constexpr uint32_t kBufferKinds[] = {Attr::Kind::ModelBuffer, Attr::Kind::ImageBuffer};
} // namespace

CRenderAdapter::CRenderAdapter(CKernel* kernel, void* renderContext)
    : mKernel(kernel), mHub(&kernel->GetElementHub()), mRenderContext(renderContext)
{
    for (const CKernel::ENotifyType kind : kRenderNotices)
        mKernel->RegisterNotify(kind, &Static_Notify, this, -1);
    mTriggers = PoolNew<CElementCreationTriggers>("CElementCreationTriggers");
    // One trigger block serves both buffer kinds, so it is freed only after both are unregistered.
    mTriggers->deleting = &Static_Deleting;
    mTriggers->user = reinterpret_cast<uintptr_t>(this);
    for (const uint32_t kind : kBufferKinds)
        mHub->RegisterCreationTriggers(kind, mTriggers);
}

CRenderAdapter::~CRenderAdapter()
{
    for (const CKernel::ENotifyType kind : kRenderNotices)
        mKernel->UnregisterNotify(kind, &Static_Notify, this, -1);
    for (const uint32_t kind : kBufferKinds)
        mHub->UnregisterCreationTriggers(kind, mTriggers);
    PoolDelete(mTriggers);
}

void CRenderAdapter::Static_Notify(CKernel::ENotifyType kind, CPresentation* presentation, void* user)
{
    CRenderAdapter* self = static_cast<CRenderAdapter*>(user);
    // Only the three registered kinds are forwarded; others are ignored.
    switch (kind) {
    case CKernel::E_NOTIFY_RENDERBEGIN: self->OnRenderBegin(presentation); break;
    case CKernel::E_NOTIFY_RENDER: self->OnRenderPresentation(presentation); break;
    case CKernel::E_NOTIFY_RENDEREND: self->OnRenderEnd(presentation); break;
    default: break;
    }
}

void CRenderAdapter::Static_Deleting(CElement* element, uintptr_t user)
{
    if (element)
        reinterpret_cast<CRenderAdapter*>(user)->OnElementDeleted(*element);
}

} // namespace Kivra
