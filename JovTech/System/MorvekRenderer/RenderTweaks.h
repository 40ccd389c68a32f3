// The renderer's live settings as the script module "tweaks" shows them:
// the frame context's switches and post-process values, the motion-blur
// material's values, fog and image-based lighting, the device and view
// settings. A write through a tweak re-derives the renderer's constants.
#pragma once

#include "JovTech/System/ScriptEngine/modules/TweaksScriptModule.h"

#include <cstdint>
#include <span>

namespace Morvek {

// The device settings no draw reads yet: the tweaks keep them.
struct RenderDeviceSettings {
    int32_t antialiasFactor = 1;
    int32_t anisotropicFilter = 0;
    uint8_t sortOpaque = 1;
};
RenderDeviceSettings& GetRenderDeviceSettings();

constexpr int kRenderTweakCount = 60;

// In registration order; the engine's own tweak follows them.
std::span<const MorvekLua::TweakRecord> RenderTweakRecords();

void RefreshRenderSettingsAfterTweak();   // the notify of every renderer tweak

} // namespace Morvek
