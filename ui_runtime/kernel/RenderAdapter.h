// The interface through which the host's renderer receives the kernel's
// render pass (a begin, one call per rendered presentation before its scene
// is walked, an end) and hears of image and model buffers going away, so
// that it can drop what it built for them. The runtime itself draws nothing.
#pragma once

#include "ui_runtime/kernel/Kernel.h"

namespace Kivra {

class CRenderAdapter {
public:
    CRenderAdapter(CKernel* kernel, void* renderContext);
    virtual ~CRenderAdapter();   // no call reaches the adapter afterwards
    CRenderAdapter(const CRenderAdapter&) = delete;
    CRenderAdapter& operator=(const CRenderAdapter&) = delete;

    virtual void Reserved0() {}
    virtual void Reserved1() {}
    virtual void Render() {}
    virtual void OnRenderBegin(CPresentation* presentation) = 0;   // null
    virtual void OnRenderPresentation(CPresentation* presentation) = 0;
    virtual void OnRenderEnd(CPresentation* presentation) = 0;     // null
    virtual void OnElementDeleted(CElement& element) = 0;          // a model or image buffer, still live

    CKernel* GetKernel() const { return mKernel; }
    CElementHub* GetElementHub() const { return mHub; }
    void* GetRenderContext() const { return mRenderContext; }

private:
    static void Static_Notify(CKernel::ENotifyType kind, CPresentation* presentation, void* user);
    static void Static_Deleting(CElement* element, uintptr_t user);

    CKernel* mKernel;
    CElementHub* mHub;
    void* mRenderContext;
    CElementCreationTriggers* mTriggers = nullptr;
};

} // namespace Kivra
