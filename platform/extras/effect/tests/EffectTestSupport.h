// What the effect tests share: a windowed Direct3D device wrapped in the
// recording device, a recording state manager, and an effect loaded from a
// written description.
#pragma once

#include "platform/extras/effect/EffectData.h"
#include "platform/extras/effect/EffectHandles.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "tests/support/EffectWriter.h"
#include "tests/support/RecordingDevice.h"
#include "tests/support/RecordingStateManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace effect_test {

using Calls = std::vector<std::string>;

// Published D3DXPARAMETER_TYPE and D3DXPARAMETER_CLASS numbers the descriptions use.
constexpr uint32_t kBool = 1, kInt = 2, kFloat = 3, kString = 4, kTexture = 5, kTexture2D = 7, kSampler2D = 12, kPixelShader = 15,
                   kVertexShader = 16;
constexpr uint32_t kRows = 2, kColumns = 3;

// An effect without a device: enough for the handles and the expressions.
std::unique_ptr<QEL::FXEffectData> LoadEffect(const qo_test::FxEffect& description, IDirect3DDevice9* device = nullptr,
                                              ID3DXEffectStateManager* manager = nullptr, QEL::FXHandleRegistry* pool = nullptr);

D3DXPARAMETER_Mac* Parameter(const QEL::FXEffectData& effect, const char* name); // fails the test when absent

class EffectDeviceTest : public d3d9_test::Direct3DTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The effect on the recording device (and the state manager when asked),
    // its device limits 8 stages and 16 samplers.
    std::unique_ptr<QEL::FXEffectData> Load(const qo_test::FxEffect& description, bool withStateManager = false);

    d3d9_test::RecordingDevice* mDevice = nullptr;
    d3d9_test::RecordingStateManager* mManager = nullptr;
};

} // namespace effect_test
