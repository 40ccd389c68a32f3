// Mixer and presets definitions read from the mixer writer's text for the
// audio library's tests; the definition types are registered for the
// holder's lifetime.
#pragma once

#include "JovTech/System/Tonvel/TonvelDefinitions.h"

#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"

#include "tests/support/MixerWriter.h"

#include <memory>
#include <string>

class TestMixerDefinitions {
public:
    TestMixerDefinitions(const std::string& mixerText, const std::string& presetsText)
    {
        Morvek::TonvelRegisterDefinitionTypes(true);
        mRead = std::make_unique<MixerWrite::Definitions>(mixerText, presetsText);
    }
    // Master over the leaves "Default", "Music" and "Sfx", and the reverb
    // node "Hall" that the Sfx leaf sends into; "Silence" holds the leaves
    // at -50 dB and "Default" at 0 dB.
    TestMixerDefinitions() : TestMixerDefinitions(MixerWrite::Mixer(Leaves()), MixerWrite::Presets(LeafPresets())) {}
    ~TestMixerDefinitions()
    {
        mRead.reset();
        Def::ClearDefSchemas();
        Def::ClearSymbolMaps();
    }
    TestMixerDefinitions(const TestMixerDefinitions&) = delete;
    TestMixerDefinitions& operator=(const TestMixerDefinitions&) = delete;

    const DefTonvelMixer* Mixer() const { return mRead->Mixer(); }
    const DefTonvelMixPresets* Presets() const { return mRead->Presets(); }

    static std::vector<MixerWrite::Node> Leaves()
    {
        return {{"Master", "Master", {1, 2, 3, 4}, {}}, {"Default", "Leaf", {}, {}}, {"Music", "Leaf", {}, {}},
                {"Sfx", "Leaf", {}, {}}, {"Hall", "Interior", {5}, {{"Verb", "Reverb", 0}}}, {"SfxSend", "Send", {3}, {}}};
    }
    static std::vector<MixerWrite::Preset> LeafPresets()
    {
        return {MixerWrite::AllAt("Silence", {"Default", "Music", "Sfx"}, -50.0f),
                MixerWrite::AllAt("Default", {"Default", "Music", "Sfx"}, 0.0f)};
    }

private:
    std::unique_ptr<MixerWrite::Definitions> mRead;
};
