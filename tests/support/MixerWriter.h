#pragma once
// Mixer and mixer-presets definitions for tests, written as the text of a
// ".mixer.xml" and a ".presets.xml" file: nodes by name and type with the
// indices of their inputs and their effects; presets of node volumes and
// effect preset blocks.

#include "tests/support/XmlEscape.h"

#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <string>
#include <utility>
#include <vector>

namespace MixerWrite {

struct Effect {
    std::string name;
    std::string type;   // "Reverb", "Compressor", "DuckingCalc", "DuckingApply", "EQ", "Flange"
    int index = 0;      // the ducking table slot
};

struct Node {
    std::string name;
    std::string type;                // "Master", "Leaf", "VLeaf", "Interior", "VInterior", "Send"
    std::vector<int> inputs;         // node indices
    std::vector<Effect> effects;
    int maxPlayingCues = -1;         // negative: the default
};

inline std::string Mixer(const std::vector<Node>& nodes)
{
    std::string x = "<TonvelMixer><mNodes>";
    for (const Node& n : nodes) {
        x += "<E><mName>" + TestXml::Escape(n.name) + "</mName><mNodeType>" + n.type + "</mNodeType>";
        if (n.maxPlayingCues >= 0)
            x += "<mMaxPlayingCues>" + std::to_string(n.maxPlayingCues) + "</mMaxPlayingCues>";
        if (!n.inputs.empty()) {
            x += "<mInputs>";
            for (const int i : n.inputs)
                x += "<E>" + std::to_string(i) + "</E>";
            x += "</mInputs>";
        }
        if (!n.effects.empty()) {
            x += "<mEffects>";
            for (const Effect& e : n.effects)
                x += "<E><mName>" + TestXml::Escape(e.name) + "</mName><mType>" + e.type + "</mType><mIndex>" +
                     std::to_string(e.index) + "</mIndex></E>";
            x += "</mEffects>";
        }
        x += "</E>";
    }
    return x + "</mNodes></TonvelMixer>";
}

struct EffectPreset {
    std::string type;   // the block's element name: "TonvelEffectReverbPresets", "TonvelEffectCompressorPresets", ...
    std::string name;   // the effect's name in the mixer
    std::vector<std::pair<std::string, float>> fields;
};

struct NodePreset {
    std::string node;
    float volume = 0.0f;
    std::vector<EffectPreset> effects;
};

struct Preset {
    std::string name;
    std::vector<NodePreset> nodes;
};

inline std::string Presets(const std::vector<Preset>& presets)
{
    std::string x = "<TonvelMixPresets><mPresets>";
    for (const Preset& p : presets) {
        x += "<TonvelMixPreset><mName>" + TestXml::Escape(p.name) + "</mName><mNodes>";
        for (const NodePreset& n : p.nodes) {
            x += "<TonvelMixNodePresets><mName>" + TestXml::Escape(n.node) + "</mName><mVolume>" +
                 std::to_string(n.volume) + "</mVolume>";
            if (!n.effects.empty()) {
                x += "<mEffects>";
                for (const EffectPreset& e : n.effects) {
                    x += "<" + e.type + "><mName>" + TestXml::Escape(e.name) + "</mName>";
                    for (const auto& [field, value] : e.fields)
                        x += "<" + field + ">" + std::to_string(value) + "</" + field + ">";
                    x += "</" + e.type + ">";
                }
                x += "</mEffects>";
            }
            x += "</TonvelMixNodePresets>";
        }
        x += "</mNodes></TonvelMixPreset>";
    }
    return x + "</mPresets></TonvelMixPresets>";
}

// Presets that set every named leaf to one volume.
inline Preset AllAt(const std::string& name, const std::vector<std::string>& leaves, float volume)
{
    Preset p{name, {}};
    for (const std::string& leaf : leaves)
        p.nodes.push_back({leaf, volume, {}});
    return p;
}

// The master over the one leaf "Default", and presets of those names that
// hold the leaf at 0 dB ("Silence" at -50 dB).
inline std::string LeastMixer() { return Mixer({{"Master", "Master", {1}, {}}, {"Default", "Leaf", {}, {}}}); }
inline std::string PresetsNamed(const std::vector<std::string>& names)
{
    std::vector<Preset> presets = {AllAt("Silence", {"Default"}, -50.0f)};
    for (const std::string& name : names)
        presets.push_back(AllAt(name, {"Default"}, 0.0f));
    return Presets(presets);
}

// A mixer and presets read as definitions (the audio definition types
// registered beforehand), deleted with the holder.
class Definitions {
public:
    Definitions(const std::string& mixerText, const std::string& presetsText)
    {
        mMixer = Def::ConvertXmlTextToDefinition(mixerText.c_str(), Def::DefTypeFromName("DT_TONVEL_MIXER"));
        mPresets = Def::ConvertXmlTextToDefinition(presetsText.c_str(), Def::DefTypeFromName("DT_TONVEL_MIX_PRESETS"));
    }
    ~Definitions()
    {
        if (mMixer)
            Def::DefinitionDelete(mMixer);
        if (mPresets)
            Def::DefinitionDelete(mPresets);
    }
    Definitions(const Definitions&) = delete;
    Definitions& operator=(const Definitions&) = delete;

    const DefTonvelMixer* Mixer() const { return mMixer ? static_cast<const DefTonvelMixer*>(mMixer->mData) : nullptr; }
    const DefTonvelMixPresets* Presets() const
    {
        return mPresets ? static_cast<const DefTonvelMixPresets*>(mPresets->mData) : nullptr;
    }

private:
    Def::Definition* mMixer = nullptr;
    Def::Definition* mPresets = nullptr;
};

} // namespace MixerWrite
