// Cue definitions built by hand for the audio library's tests, without the
// definition system: each owns the records its nodes name, and the last
// node added is the root.
#pragma once

#include "JovTech/System/Tonvel/TonvelDefinitions.h"

#include <deque>
#include <string>
#include <vector>

struct CueDef {
    CueDef() { def.playbackProbability = 255; }   // the definition system's default: always plays
    DefTonvelCue def{};
    std::deque<DefTonvelNode> nodes;
    std::deque<std::vector<int32_t>> inputs;
    std::deque<DefTonvelSample> samples;
    std::deque<DefTonvelCueSource> sources;
    std::deque<DefTonvelNoSound> silences;
    std::deque<DefTonvelRandomizer> randomizers;
    std::deque<std::vector<DefTonvelFloat>> weights;
    std::deque<DefTonvelVolumeAdjust> volumes;
    std::deque<DefTonvelPitchAdjust> pitches;
    std::deque<DefFloatRand> floatRands;
    std::deque<std::string> names;

    int Node(int32_t type, int32_t typeIndex, std::vector<int32_t> in = {})
    {
        inputs.push_back(std::move(in));
        DefTonvelNode n{};
        n.mNodeType = type;
        n.mTypeIndex = typeIndex;
        n.mInputsCount = uint32_t(inputs.back().size());
        n.mInputs = inputs.back().empty() ? nullptr : inputs.back().data();
        nodes.push_back(n);
        return int(nodes.size()) - 1;
    }
    char* Text(const std::string& s)
    {
        names.push_back(s);
        return names.back().data();
    }
    int Sample(const std::string& wave, const std::string& submix = "", float minDelay = 0.0f, float maxDelay = 0.0f)
    {
        DefTonvelSample s{};
        s.mWav = Text(wave);
        s.mSubmix = submix.empty() ? nullptr : Text(submix);
        if (minDelay != maxDelay) {
            floatRands.push_back({minDelay, maxDelay});
            s.mDelay = {0.0f, 3, int32_t(floatRands.size()) - 1};
        } else {
            s.mDelay = {minDelay, 0, -1};
        }
        samples.push_back(s);
        return Node(Tonvel::kNodeSample, int32_t(samples.size()) - 1);
    }
    int Silence(float seconds)
    {
        DefTonvelNoSound n{};
        n.mDuration = {seconds, 0, -1};
        silences.push_back(n);
        return Node(Tonvel::kNodeNoSound, int32_t(silences.size()) - 1);
    }
    int CueSource(uint32_t cue)
    {
        DefTonvelCueSource c{};
        c.mCue = cue;
        sources.push_back(c);
        return Node(Tonvel::kNodeCueSource, int32_t(sources.size()) - 1);
    }
    int Randomizer(std::vector<float> w, std::vector<int32_t> in)
    {
        weights.emplace_back();
        for (const float x : w)
            weights.back().push_back({x, 0, -1});
        DefTonvelRandomizer r{};
        r.mWeightsCount = uint32_t(weights.back().size());
        r.mWeights = weights.back().data();
        randomizers.push_back(r);
        return Node(Tonvel::kNodeRandomizer, int32_t(randomizers.size()) - 1, std::move(in));
    }
    int Volume(float db, std::vector<int32_t> in)
    {
        DefTonvelVolumeAdjust v{};
        v.mAmount = {db, 0, -1};
        volumes.push_back(v);
        return Node(Tonvel::kNodeVolumeAdjust, int32_t(volumes.size()) - 1, std::move(in));
    }
    int Pitch(int32_t cents, std::vector<int32_t> in)
    {
        DefTonvelPitchAdjust p{};
        p.mAmount = {cents, 0};
        pitches.push_back(p);
        return Node(Tonvel::kNodePitchAdjust, int32_t(pitches.size()) - 1, std::move(in));
    }
    // Points the definition at its records; the last node is the root.
    const DefTonvelCue* Finish()
    {
        auto point = [](auto& container, auto*& first, uint32_t& count) {
            count = uint32_t(container.size());
            first = container.empty() ? nullptr : &container[0];
        };
        // Deques keep their elements in place but not contiguous: copy into vectors.
        nodeArray.assign(nodes.begin(), nodes.end());
        sampleArray.assign(samples.begin(), samples.end());
        sourceArray.assign(sources.begin(), sources.end());
        silenceArray.assign(silences.begin(), silences.end());
        randomizerArray.assign(randomizers.begin(), randomizers.end());
        volumeArray.assign(volumes.begin(), volumes.end());
        pitchArray.assign(pitches.begin(), pitches.end());
        floatRandArray.assign(floatRands.begin(), floatRands.end());
        point(nodeArray, def.mNodes, def.mNodesCount);
        point(sampleArray, def.mSamples, def.mSamplesCount);
        point(sourceArray, def.mCueSources, def.mCueSourcesCount);
        point(silenceArray, def.mNoSounds, def.mNoSoundsCount);
        point(randomizerArray, def.mRandomizers, def.mRandomizersCount);
        point(volumeArray, def.mVolumeAdjusts, def.mVolumeAdjustsCount);
        point(pitchArray, def.mPitchAdjusts, def.mPitchAdjustsCount);
        point(floatRandArray, def.mFloatRands, def.mFloatRandsCount);
        return &def;
    }
    std::vector<DefTonvelNode> nodeArray;
    std::vector<DefTonvelSample> sampleArray;
    std::vector<DefTonvelCueSource> sourceArray;
    std::vector<DefTonvelNoSound> silenceArray;
    std::vector<DefTonvelRandomizer> randomizerArray;
    std::vector<DefTonvelVolumeAdjust> volumeArray;
    std::vector<DefTonvelPitchAdjust> pitchArray;
    std::vector<DefFloatRand> floatRandArray;
};

