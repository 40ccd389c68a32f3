// The layers below the front object reach it only through the lookups it
// installs: its settings (GfxState), the renderer core and the main view.
// They must answer with whatever front object the globals name now, and
// with nothing while there is none.
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"

#include <gtest/gtest.h>

namespace {

using namespace Morvek;

class LayerLookups : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedGfx = gpMorvekGfx;
        m_savedRenderer = gpMorvekRenderer;
        gpMorvekGfx = nullptr;
        gpMorvekRenderer = nullptr;
    }
    void TearDown() override
    {
        gpMorvekGfx = m_savedGfx;
        gpMorvekRenderer = m_savedRenderer;
    }

private:
    MorvekGfx* m_savedGfx = nullptr;
    MorvekRenderer* m_savedRenderer = nullptr;
};

TEST_F(LayerLookups, TheSettingsFollowTheFrontObjectTheGlobalNames)
{
    MorvekGfx first, second;
    EXPECT_EQ(GetGfxState(), nullptr);
    gpMorvekGfx = &first;
    EXPECT_EQ(GetGfxState(), static_cast<GfxState*>(&first));
    gpMorvekGfx = &second;
    EXPECT_EQ(GetGfxState(), static_cast<GfxState*>(&second));
    // A setting written through the front object is the one the layers read.
    second.renderPhase = 4;
    EXPECT_EQ(GetGfxState()->renderPhase, 4);
    gpMorvekGfx = nullptr;
    EXPECT_EQ(GetGfxState(), nullptr);
}

TEST_F(LayerLookups, TheScreenViewportIsTheFrontObjectsBackBuffer)
{
    int x = -1, y = -1, width = -1, height = -1;
    GetScreenViewport(&x, &y, &width, &height);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    MorvekGfx gfx;
    gfx.backBufferWidth = 640;
    gfx.backBufferHeight = 480;
    gpMorvekGfx = &gfx;
    GetScreenViewport(&x, &y, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

TEST_F(LayerLookups, TheCoreAndMainViewFollowTheRendererTheGlobalNames)
{
    MorvekRenderer renderer;
    View main("SceneP0");
    renderer.GetFrameContext().viewSlots[kSceneViewSlot] = &main;
    EXPECT_EQ(GetRendererCore(), nullptr);
    EXPECT_EQ(GetMainView(), nullptr);
    gpMorvekRenderer = &renderer;
    EXPECT_EQ(GetRendererCore(), static_cast<RendererCore*>(&renderer));
    EXPECT_EQ(GetMainView(), &main);
    renderer.GetFrameContext().viewSlots[kSceneViewSlot] = nullptr;
    EXPECT_EQ(GetMainView(), nullptr);
    gpMorvekRenderer = nullptr;
    EXPECT_EQ(GetRendererCore(), nullptr);
}

} // namespace
