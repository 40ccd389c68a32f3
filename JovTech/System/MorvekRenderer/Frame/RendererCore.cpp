#include "JovTech/System/MorvekRenderer/Frame/RendererCore.h"

#include "JovTech/System/MorvekRenderer/Device/DevicePasses.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"

#include <algorithm>

namespace Morvek {

namespace {

RendererCore* (*gLookup)() = nullptr;

View* MainViewOfRenderer()
{
    const RendererCore* const core = GetRendererCore();
    return core ? core->GetMainView() : nullptr;
}

} // namespace

RendererCore::RendererCore() : m_frame(this)
{
    SetMainViewLookup(MainViewOfRenderer);
}

RendererCore* GetRendererCore()
{
    return gLookup ? gLookup() : nullptr;
}

void SetRendererCoreLookup(RendererCore* (*lookup)())
{
    gLookup = lookup;
}

void RendererCore::BindDepthSurface(const char* name, DepthBuffer* surface)
{
    if (DepthBuffer* old = depthBinder.LookupBinding(name); old && old != surface) {
        old->Release();
        m_depthSurfaces.erase(std::remove(m_depthSurfaces.begin(), m_depthSurfaces.end(), old), m_depthSurfaces.end());
    }
    depthBinder.AddBinding(name, surface);
    m_depthSurfaces.push_back(surface);
}

void RendererCore::RegisterView(View* view)
{
    if (!view)
        return;
    m_viewMap[view->nameCrc] = view;
    m_viewList.push_back(view);
}

View* RendererCore::LookupView(uint32_t nameCrc) const
{
    auto it = m_viewMap.find(nameCrc);
    return it == m_viewMap.end() ? nullptr : it->second;
}

View* RendererCore::GetPlayerView(int slot) const
{
    return slot >= 0 && slot < kViewSlotCount ? m_frame.viewSlots[slot] : nullptr;
}

} // namespace Morvek
