#pragma once
// A recording chore player for the movement actions: blocks of given lengths
// (seconds) and root displacements, played by name CRCs; Advance lets game
// time pass for the blocks. Every start is recorded with its parameters.

#include "game/locomotion/ActionChores.h"

#include "animation/core/Params.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <map>
#include <utility>
#include <vector>

namespace ActionChoreFakes {

struct BlockInfo {
    float length = 1.0f;       // seconds
    float root = 0.0f;         // how far it carries the root
    bool restartable = false;
    bool speedAngle = false;   // takes speed-and-angle parameters while it plays
};

class RecordingChores : public Morvek::ActionChores {
public:
    struct Start {
        uint32_t chore = 0;
        uint32_t block = 0;
        int paramCount = 0;   // 0 without parameters
        float params[2] = {};
        int avoid = -2;       // the index to avoid of a random start; -2 for a named one
    };

    RecordingChores() { previous = Morvek::SetActionChores(this); }
    ~RecordingChores() override { Morvek::SetActionChores(previous); }

    // A block of the chore; random starts draw among a chore's blocks in the order added.
    void AddBlock(const char* chore, const char* block, BlockInfo info = {})
    {
        const auto key = std::make_pair(NameCrc(chore), NameCrc(block));
        blocks[key] = info;
        choreBlocks[key.first].push_back(key.second);
    }
    void Advance(float dt)
    {
        for (auto& [serial, left] : remaining)
            left -= dt;
    }
    void EndAll() { remaining.clear(); }
    int CountOf(const char* chore, const char* block) const
    {
        int n = 0;
        for (const Start& s : starts)
            n += s.chore == NameCrc(chore) && s.block == NameCrc(block);
        return n;
    }
    const Start* Last() const { return starts.empty() ? nullptr : &starts.back(); }
    bool LastIs(const char* chore, const char* block) const
    {
        return !starts.empty() && starts.back().chore == NameCrc(chore) && starts.back().block == NameCrc(block);
    }

    Morvek::Animation::PlaybackHandle Play(Morvek::RenID, uint32_t chore, uint32_t block, const Morvek::Animation::Params* params,
                                           bool) override
    {
        const auto it = blocks.find({chore, block});
        if (it == blocks.end())
            return {};
        Start s{chore, block};
        if (params) {
            s.paramCount = params->GetCount();
            for (int i = 0; i < 2 && i < s.paramCount; ++i)
                s.params[i] = params->GetValue(i);
        }
        return Begin(s, it->second);
    }
    Morvek::Animation::PlaybackHandle PlayRandom(Morvek::RenID, uint32_t chore, int avoid, int& index) override
    {
        const auto it = choreBlocks.find(chore);
        if (it == choreBlocks.end())
            return {};
        const int n = int(it->second.size());
        int pick = nextRandom % n;
        ++nextRandom;
        if (n > 1 && pick == avoid)
            pick = (pick + 1) % n;
        index = pick;
        Start s{chore, it->second[pick]};
        s.avoid = avoid;
        return Begin(s, blocks[{chore, it->second[pick]}]);
    }
    bool IsPlaying(Morvek::RenID, const Morvek::Animation::PlaybackHandle& handle) override
    {
        const auto it = remaining.find(handle.mSerial);
        return handle.IsValid() && it != remaining.end() && it->second > 0.0f;
    }
    void FadeOut(Morvek::RenID, const Morvek::Animation::PlaybackHandle& handle, bool immediate) override
    {
        fadeOuts.push_back({handle.mSerial, immediate});
    }
    bool HasChore(Morvek::RenID, uint32_t chore) override { return choreBlocks.count(chore) != 0; }
    bool GetActiveBlock(Morvek::RenID, ActiveBlock& out) override
    {
        if (starts.empty() || !activePresent)
            return false;
        out.choreCrc = starts.back().chore;
        out.blockCrc = starts.back().block;
        out.restartable = blocks[{out.choreCrc, out.blockCrc}].restartable;
        return true;
    }
    Morvek::Animation::Params* GetActiveParams(Morvek::RenID) override
    {
        if (starts.empty() || !blocks[{starts.back().chore, starts.back().block}].speedAngle)
            return nullptr;
        return &activeParams;
    }
    void SetActiveParams(Morvek::RenID, const Morvek::Animation::Params& params) override
    {
        activeParams.CopyValuesFrom(params);
        ++paramUpdates;
    }
    float GetRootDisplacement(Morvek::RenID, uint32_t chore, uint32_t block) override
    {
        const auto it = blocks.find({chore, block});
        return it == blocks.end() ? 0.0f : it->second.root;
    }

    std::vector<Start> starts;
    std::vector<std::pair<int32_t, bool>> fadeOuts;
    Morvek::Animation::SpeedAngleParams activeParams;
    int paramUpdates = 0;
    int nextRandom = 0;            // the next random start takes this index (modulo the count)
    bool activePresent = true;     // the last block started counts as the active one

private:
    Morvek::Animation::PlaybackHandle Begin(const Start& s, const BlockInfo& info)
    {
        starts.push_back(s);
        Morvek::Animation::PlaybackHandle handle;
        handle.mSerial = ++serial;
        handle.mChoreCrc = s.chore;
        handle.mBlockCrc = s.block;
        remaining[handle.mSerial] = info.length;
        // The block's parameters start from what it was started with.
        activeParams.SetValue(0, s.params[0]);
        activeParams.SetValue(1, s.params[1]);
        return handle;
    }

    Morvek::ActionChores* previous = nullptr;
    std::map<std::pair<uint32_t, uint32_t>, BlockInfo> blocks;
    std::map<uint32_t, std::vector<uint32_t>> choreBlocks;
    std::map<int32_t, float> remaining;
    int32_t serial = 0;
};

} // namespace ActionChoreFakes
