/*
 * Builds the split-screen layout: the grid of player cells, the views with their pass sets, and
 * the slot table that gives access to those views. ResetLayout restores the per-layout state and
 * calls BuildScreenLayout, which registers views with the renderer by name. BindLayout then finds
 * them by the CRC of the same names, so registration has to come first, and viewports are set last
 * because they go through the bound slots. Cell sizes derive from the custom viewport if there is
 * one, otherwise from the back buffer of gpMorvekGfx.
 */
#include "JovTech/System/MorvekRenderer/FrameContext.h"

#include "JovTech/Core/LibJOV/FixedSizeString.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/View.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Morvek {

// The divisions truncate, so a width of 1366 gives 683 and 341. Both sizes must be at least 4, or
// a quarter becomes 0 and its texel offset is no longer finite.
PlayerScreenDimensions::PlayerScreenDimensions(int w, int h)
    : width(w), height(h), halfWidth(w / 2), halfHeight(h / 2), quarterWidth(w / 4), quarterHeight(h / 4)
{
    int const sizes[6] = {width, height, halfWidth, halfHeight, quarterWidth, quarterHeight};
    for (int i = 0; i < 6; ++i)
        texelOffsets[i] = texelOffsetFactor * 0.25f / float(sizes[i]);
}

FrameContext::FrameContext(MorvekRenderer* renderer) : m_renderer(renderer)
{
    SetDefaults();
}

void FrameContext::SetDefaults()
{
    settings = FrameSettings();
    reflectionMapSize = kReflectionViewportSize;
    ResetClearColour();
}

void FrameContext::ResetClearColour()
{
    for (float& c : clearColour)
        c = 0.0f;
}

void FrameContext::ResetLayout()
{
    skyQueryIndex = 0xFFFF;
    skyQuerySecond = 0;
    skyVisible = true;
    shadows.SetDefaults();
    BuildScreenLayout();
}

int FrameContext::GetBackBufferWidth() const
{
    return gpMorvekGfx ? gpMorvekGfx->backBufferWidth : 0;
}

int FrameContext::GetBackBufferHeight() const
{
    return gpMorvekGfx ? gpMorvekGfx->backBufferHeight : 0;
}

// Relies on the columns and rows of BuildScreenLayout, and leaves the outputs untouched when it
// returns false. In a 2 × 2 grid on 1280 × 720, player 1 gets the cell at (0, 360) with
// splitOrientation set and at (640, 0) without it. Odd pixels left by the division belong to no
// cell.
bool FrameContext::GetPlayerCell(int player, int* x, int* y, int* width, int* height) const
{
    if (player < 0 || player >= playerCount || columns <= 0 || rows <= 0)
        return false;
    int const areaX = customViewport ? customX : 0;
    int const areaY = customViewport ? customY : 0;
    int const areaWidth = customViewport ? customWidth : GetBackBufferWidth();
    int const areaHeight = customViewport ? customHeight : GetBackBufferHeight();
    // Players fill the grid from its first cell: down the rows first when
    // the split orientation is set, along the columns first otherwise.
    int const column = splitOrientation ? player / rows : player % columns;
    int const row = splitOrientation ? player % rows : player / columns;
    *width = areaWidth / columns;
    *height = areaHeight / rows;
    *x = areaX + column * *width;
    *y = areaY + row * *height;
    return true;
}

void FrameContext::BuildScreenLayout()
{
    if (playerCount < 1)
        playerCount = 1;
    if (playerCount > kMaxPlayers)
        playerCount = kMaxPlayers;
    // Two cells along the first direction, as many as needed along the
    // other: three players get a 2 × 2 grid with the fourth cell empty.
    int const first = int(std::ceil(float(playerCount) * 0.5f));
    // Division rounded up; first is at least 1 because the count was clamped. Two players give
    // first = 1 and second = 2: stacked with splitOrientation set, side by side without it.
    int const second = (playerCount + first - 1) / first;
    columns = splitOrientation ? first : second;
    rows = splitOrientation ? second : first;

    StringSprintf const targets("targets%dup.renderpasses", playerCount);
    // The name carries the clamped count, so BuildPassSet writes the same playerCount back.
    BuildPassSet("", targets, "", 0);

    for (int p = 0; p < playerCount; ++p)
        m_renderer->RegisterView(new View(StringSprintf("UIView%d", p)));
    BuildUiPasses();
    if (settings.reflectionsEnabled) {
        for (int p = 0; p < playerCount; ++p) {
            StringSprintf const name("ReflectionView%d", p);
            m_renderer->RegisterView(new View(name));
            BuildPassSet(name, StringSprintf("%s.renderpasses", name.c_str()), "", p);
        }
    }
    for (int p = 0; p < playerCount; ++p) {
        StringSprintf const name("SceneP%d", p);
        auto* view = new View(name);
        view->playerNumber = p;
        m_renderer->RegisterView(view);
        BuildPassSet(name, StringSprintf("%s.renderpasses", name.c_str()), "", p);
    }
    // Must follow every RegisterView above and precede the viewport loops, which skip empty slots.
    BindLayout();

    for (int p = 0; p < playerCount; ++p) {
        int x, y, w, h;
        // The result can be ignored: p is below playerCount and the grid has at least one cell, so
        // all four values are written.
        GetPlayerCell(p, &x, &y, &w, &h);
        for (int slot : {kSceneViewSlot + p, kUIViewSlot + p})
            if (View* view = viewSlots[slot])
                view->SetViewport(float(x), float(y), float(w), float(h));
    }
    for (int p = 0; p < kMaxPlayers; ++p)
        if (View* view = viewSlots[kReflectionViewSlot + p])
            view->SetViewport(0.0f, 0.0f, float(kReflectionViewportSize), float(kReflectionViewportSize));
}

// The first match decides: target and scene names must match exactly, while "shadows" may occur
// anywhere in the name. Only the shadow case uses index.
void FrameContext::BuildPassSet(const char* viewName, const char* passSetName, const char* suffix, int index)
{
    if (!passSetName)
        return;
    for (int n = 1; n <= kMaxPlayers; ++n) {
        if (std::strcmp(passSetName, StringSprintf("targets%dup.renderpasses", n)) == 0) {
            playerCount = n;
            CreateTargets();
            return;
        }
    }
    for (int p = 0; p < kMaxPlayers; ++p) {
        if (std::strcmp(passSetName, StringSprintf("SceneP%d.renderpasses", p)) == 0) {
            BuildSceneViewPasses(viewName, suffix, p);
            return;
        }
    }
    if (std::strstr(passSetName, "shadows"))
        SetShadowViewSlot(viewName, index);
    // Every other name, the reflection views' among them, selects nothing.
}

void FrameContext::BuildUiPasses()
{
    auto* pass = new RenderPass;
    pass->name.set("UIPassMain");
    auto* view = new View("UIFullscreenView");
    view->passManager.AddPass("UIPassMain", pass, false);
    // Covers the whole back buffer even when a custom viewport confines the players' cells.
    view->SetViewport(0.0f, 0.0f, float(GetBackBufferWidth()), float(GetBackBufferHeight()));
    m_renderer->RegisterView(view);
}

void FrameContext::BuildSceneViewPasses(const char*, const char*, int) {}

void FrameContext::BindLayout()
{
    // Players beyond the layout keep no views from an earlier layout.
    for (int p = 0; p < kMaxPlayers; ++p) {
        bool const used = p < playerCount;
        viewSlots[kSceneViewSlot + p] = used ? m_renderer->LookupView(NameCrc(StringSprintf("SceneP%d", p))) : nullptr;
        viewSlots[kReflectionViewSlot + p] =
            used && settings.reflectionsEnabled ? m_renderer->LookupView(NameCrc(StringSprintf("ReflectionView%d", p)))
                                                : nullptr;
        viewSlots[kUIViewSlot + p] = used ? m_renderer->LookupView(NameCrc(StringSprintf("UIView%d", p))) : nullptr;
    }
    // Bound whatever the player count, since there is one such view for the whole screen.
    viewSlots[kFullscreenUIViewSlot] = m_renderer->LookupView(NameCrc("UIFullscreenView"));
}

void FrameContext::SetShadowViewSlot(const char* viewName, int slot)
{
    if (View* view = m_renderer->LookupView(NameCrc(viewName)))
        view->shadowSlot = slot;
}

void FrameContext::CreateTargets() {}

} // namespace Morvek
