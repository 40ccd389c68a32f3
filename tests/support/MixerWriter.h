#pragma once
// Mixer and mixer-presets definitions for tests, written as the text of a
// ".mixer.xml" and a ".presets.xml" file: nodes by name and type with the
// indices of their inputs and their effects; presets of node volumes and
// effect preset blocks.

#include "tests/support/XmlEscape.h"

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

} // namespace MixerWrite
