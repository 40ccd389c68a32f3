#pragma once
// Cue definitions for tests, written as the definition text a ".cue.xml"
// file holds: one line gives a cue its waves or silence, its 3-D settings
// and whether it loops. What is left at its default is not written, so the
// definition system's defaults apply.

#include "tests/support/XmlEscape.h"

#include <string>
#include <vector>

namespace CueWrite {

struct Cue {
    std::vector<std::string> waves;   // one sample node each, summed when there are several
    float silence = 0.0f;             // seconds of a NoSound node instead, when there are no waves
    bool loop = false;                // a Loop node above the rest
    int threeD = -1;                  // 0 or 1; -1 leaves the default (3-D)
    float minDistance = -1.0f;        // negative: the default
    float maxDistance = -1.0f;
    int priority = -1;
    int maxInstances = -1;            // negative: the default (3 playing at once); 0: no limit
    std::string submix;               // empty: the default ("Default")
    bool autoPlay = false;
};

// A 2-D cue of one second of silence: what a test plays when only the
// cue's existence matters.
inline Cue Plain2D(float seconds = 1.0f)
{
    Cue c;
    c.silence = seconds;
    c.threeD = 0;
    return c;
}

inline std::string Text(const Cue& cue)
{
    std::string x = "<TonvelCue>";
    std::vector<std::string> nodes;   // each node's inner text, in order
    std::vector<int> leaves;
    if (!cue.waves.empty()) {
        x += "<mSamples>";
        for (size_t i = 0; i < cue.waves.size(); ++i) {
            x += "<E><mWav>" + TestXml::Escape(cue.waves[i]) + "</mWav></E>";
            nodes.push_back("<mNodeType>Sample</mNodeType><mTypeIndex>" + std::to_string(i) + "</mTypeIndex>");
            leaves.push_back(int(nodes.size()) - 1);
        }
        x += "</mSamples>";
    } else {
        x += "<mNoSounds><E><mDuration><mValue>" + std::to_string(cue.silence) + "</mValue></mDuration></E></mNoSounds>";
        nodes.push_back("<mNodeType>NoSound</mNodeType><mTypeIndex>0</mTypeIndex>");
        leaves.push_back(0);
    }
    auto inputs = [](const std::vector<int>& of) {
        std::string s = "<mInputs>";
        for (const int i : of)
            s += "<E>" + std::to_string(i) + "</E>";
        return s + "</mInputs>";
    };
    int top = leaves.front();
    if (leaves.size() > 1) {
        nodes.push_back(inputs(leaves) + "<mNodeType>Sum</mNodeType>");
        top = int(nodes.size()) - 1;
    }
    if (cue.loop)
        nodes.push_back(inputs({top}) + "<mNodeType>Loop</mNodeType>");
    x += "<mNodes>";
    for (const std::string& n : nodes)
        x += "<E>" + n + "</E>";
    x += "</mNodes>";
    if (cue.priority >= 0)
        x += "<mPriority>" + std::to_string(cue.priority) + "</mPriority>";
    if (cue.maxInstances >= 0)
        x += "<mMaxNumInstances>" + std::to_string(cue.maxInstances) + "</mMaxNumInstances>";
    if (!cue.submix.empty())
        x += "<mSubmix>" + TestXml::Escape(cue.submix) + "</mSubmix>";
    if (cue.autoPlay)
        x += "<autoPlayFlag>1</autoPlayFlag>";
    if (cue.threeD >= 0)
        x += "<threeDFlag>" + std::to_string(cue.threeD) + "</threeDFlag>";
    if (cue.minDistance >= 0.0f)
        x += "<minDistance>" + std::to_string(cue.minDistance) + "</minDistance>";
    if (cue.maxDistance >= 0.0f)
        x += "<maxDistance>" + std::to_string(cue.maxDistance) + "</maxDistance>";
    return x + "</TonvelCue>";
}

} // namespace CueWrite
