/*
 * Checks the defaults of a new pass, sub-pass and view, and how the pass manager owns, names and
 * lists passes. The manager tests give heap-made passes to AddPass and then look at both ways of
 * reaching them, by name through FindPass and by position through GetTopLevel. A counter raised by
 * a pass's destructor shows when the manager destroys one. The view test covers the embedded pass
 * manager and the camera as they stand before anything is added.
 */
#include "JovTech/System/MorvekRenderer/Scene/RenderPass.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

using namespace Morvek;

namespace {

// A pass that counts its destruction.
struct WatchedPass : RenderPass {
    // The counter belongs to the test and must outlive the manager, because the last destruction
    // happens in the manager's own destructor.
    explicit WatchedPass(int* destroyed) : destroyed(destroyed) {}
    ~WatchedPass() override { ++*destroyed; }
    int* destroyed;
};

// Compares exactly rather than within a tolerance, which suits values that are stored and not
// computed.
void ExpectVec4(const VintraMath::Vec4& v, float x, float y, float z, float w)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, w);
}

} // namespace

TEST(RenderPass, NewPassIsEmptyWithTheDefaultSettings)
{
    auto* pass = new RenderPass;
    // The address must be a multiple of 16 even though the pass comes from a plain new.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pass) % 16, 0u);
    EXPECT_EQ(pass->name.length(), 0u);
    EXPECT_STREQ(pass->name.c_str(), "");
    EXPECT_TRUE(pass->inputs.empty());
    EXPECT_TRUE(pass->subPasses.empty());
    EXPECT_TRUE(pass->targets.empty());
    EXPECT_GE(pass->inputs.capacity(), 4u);
    EXPECT_GE(pass->subPasses.capacity(), 3u);
    EXPECT_EQ(pass->renderItem, nullptr);
    EXPECT_EQ(pass->depthBuffer, nullptr);
    EXPECT_EQ(pass->passKind, 0u);
    EXPECT_EQ(pass->faceMode, 0u);
    ExpectVec4(pass->clearVector, 0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_EQ(pass->width, -1);
    EXPECT_EQ(pass->height, -1);
    EXPECT_TRUE(pass->enabled);
    EXPECT_FALSE(pass->lastFace);

    RenderPass::SubPass sub;
    EXPECT_EQ(sub.hasMaterialName, 0u);
    EXPECT_EQ(sub.boundMaterial, nullptr);
    EXPECT_EQ(sub.constantCount, 0);
    EXPECT_EQ(sub.colourWriteMask, 0xFu);
    // Looks at an entry far into the array, so that defaults set only on the first constants would
    // not pass.
    EXPECT_EQ(sub.constants[32].kind, RenderPassShaderConstantDesc::kFloat);
    ExpectVec4(sub.constants[0].vector, 1.0f, 1.0f, 1.0f, 1.0f);
    delete pass;
}

// Names that differ only in case are one key, so adding "a" after "A" replaces the first pass
// instead of adding a second.
TEST(RenderPassManager, ANameBoundAgainReplacesAndDestroysThePassWhateverItsCase)
{
    int destroyed = 0;
    {
        RenderPassManager manager;
        auto* first = new WatchedPass(&destroyed);
        auto* second = new WatchedPass(&destroyed);
        manager.AddPass("A", first, false);
        manager.AddPass("a", second, false);
        // The count is 1 straight after the second AddPass: the replaced pass dies during the
        // call, not when the manager goes.
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(manager.FindPass("A"), second);
        EXPECT_EQ(manager.GetPassCount(), 1u);
        // The destroyed pass left the drawing order.
        ASSERT_EQ(manager.GetTopLevelCount(), 1);
        EXPECT_EQ(manager.GetTopLevel(0), second);

        // The same pass bound again under its name stays bound.
        manager.AddPass("a", second, true);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(manager.FindPass("a"), second);
        EXPECT_EQ(manager.GetTopLevelCount(), 1);
    }
    EXPECT_EQ(destroyed, 2);  // the manager destroys what it holds
}

// The list of top-level passes is bounded while the lookup by name is not: Pass8, the ninth pass,
// is missing from the list but is still found.
TEST(RenderPassManager, ListsEightTopLevelPassesAndFindsEveryPassByName)
{
    RenderPassManager manager;
    std::vector<RenderPass*> passes;
    for (int i = 0; i < 9; ++i) {
        passes.push_back(new RenderPass);
        manager.AddPass(("Pass" + std::to_string(i)).c_str(), passes.back(), false);
    }
    auto* hidden = new RenderPass;
    // The last argument, true, keeps a pass out of the top-level list; it can then be reached by
    // name only.
    manager.AddPass("Hidden", hidden, true);

    ASSERT_EQ(manager.GetTopLevelCount(), RenderPassManager::kMaxTopLevel);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(manager.GetTopLevel(i), passes[i]) << i;
    EXPECT_EQ(manager.GetTopLevel(8), nullptr);
    EXPECT_EQ(manager.GetTopLevel(-1), nullptr);
    // The passes were added as "Pass0" and so on and are sought as "pass0", so this also covers
    // the lookup's disregard of case.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(manager.FindPass(("pass" + std::to_string(i)).c_str()), passes[i]) << i;
    EXPECT_EQ(manager.FindPass("Hidden"), hidden);
    EXPECT_EQ(manager.FindPass("Missing"), nullptr);

    // Replacing a listed pass frees its slot for the next one.
    auto* replacement = new RenderPass;
    manager.AddPass("Pass3", replacement, false);
    ASSERT_EQ(manager.GetTopLevelCount(), 8);
    // Removing Pass3 moves the later entries down: slots 3 to 6 now hold passes 4 to 7, and the
    // replacement goes to the end, slot 7. Pass8 does not move up into the freed slot.
    EXPECT_EQ(manager.GetTopLevel(3), passes[4]);
    EXPECT_EQ(manager.GetTopLevel(7), replacement);
}

TEST(View, NewViewHasItsDefaults)
{
    auto* view = new View("IBL0");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(view) % 16, 0u);
    for (float v : view->mainViewPosition)
        EXPECT_EQ(v, FLT_MAX);
    EXPECT_EQ(view->word, 0u);
    EXPECT_EQ(view->viewport[0], 0.0f);
    EXPECT_EQ(view->viewport[1], 0.0f);
    EXPECT_EQ(view->viewport[2], 100.0f);
    EXPECT_EQ(view->viewport[3], 100.0f);
    EXPECT_EQ(view->passManager.GetTopLevelCount(), 0);
    EXPECT_EQ(view->passManager.GetPassCount(), 0u);
    EXPECT_EQ(view->name, "IBL0");
    // The stored name keeps its capitals, but its CRC equals that of the lower-case spelling.
    EXPECT_EQ(view->nameCrc, NameCrc("ibl0"));
    EXPECT_EQ(view->firstSwitch, 1);
    EXPECT_EQ(view->visibilityFlag, 1);
    EXPECT_EQ(view->viewData, nullptr);
    EXPECT_EQ(view->playerNumber, -1);
    EXPECT_EQ(view->camera.projection.m[0][0], 1.0f);  // the camera's own defaults
    delete view;
}
