/*
 * Copies the renderer's tweak records, appends the frame-rate lock and hands the list to the
 * script module.
 */
#include "engine/root/TweakScriptSource.h"

#include "engine/root/MorvekEngine.h"

#include "JovTech/System/MorvekRenderer/RenderTweaks.h"

#include <vector>

namespace Morvek {

namespace {

std::vector<MorvekLua::TweakRecord> BuildTweaks()
{
    const std::span<const MorvekLua::TweakRecord> renderer = RenderTweakRecords();
    std::vector<MorvekLua::TweakRecord> tweaks(renderer.begin(), renderer.end());
    // The address is looked up at each call, so the record can exist before the engine does and
    // yields null until then.
    tweaks.push_back({'f', "Framerate Lock",
                      []() -> void* { return gpMorvekEngine ? &gpMorvekEngine->fixedFrameRate : nullptr; }, 30, 60, 30,
                      true, RefreshRenderSettingsAfterTweak});
    return tweaks;
}

} // namespace

void InstallScriptTweaks()
{
    // Built on the first call only; static storage keeps the records alive after returning.
    static const std::vector<MorvekLua::TweakRecord> tweaks = BuildTweaks();
    MorvekLua::SetTweakRecords(tweaks);
}

} // namespace Morvek
