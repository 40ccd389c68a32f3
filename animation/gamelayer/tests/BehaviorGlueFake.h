/*
 * Keeps behaviour parameters and character parts in plain arrays and vectors, so that a test can
 * read back what the animation layer stored. The block holds a value together with a set mark, and
 * its getters answer only where that mark stands. The character passes an event on to the
 * receivers registered with it, and its public fields are open to tests and to the glue's
 * functions. The closing namespace names both classes as Character and Block; it has to stand
 * before the last include, whose functions create and cast to those types.
 */
#pragma once
// The behaviour glue's stand-in for the animation layer's own tests, over
// doubles of the glue's character and override block: the character keeps
// the parts and receivers a test gives it and hands events to them; the
// block keeps the entries the layer sets and reads.

#include "animation/gamelayer/BehaviorGlue.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

// An index outside its bank makes a setter or getter return false and leaves the block and the out
// value untouched. A getter also returns false where the set mark is down, so a stored 0 can be
// told from no value at all.
class FakeBehaviorParams final : public BehaviorParams {
public:
    static constexpr int kBankSize = 24;
    static constexpr int kNameCount = 2;

    void Clear() override { *this = FakeBehaviorParams(); }
    bool SetVector(int i, float x, float y, float z) override
    {
        if (!In(i))
            return false;
        mVectors[i][0] = x, mVectors[i][1] = y, mVectors[i][2] = z;
        mHasVector[i] = true;
        return true;
    }
    bool GetVector(int i, float out[3]) const override
    {
        if (!In(i) || !mHasVector[i])
            return false;
        std::copy(mVectors[i], mVectors[i] + 3, out);
        return true;
    }
    bool SetParamA(int i, float value) override { return Put(mHasFloat, mFloats, i, value); }
    bool GetParamA(int i, float& out) const override { return Take(mHasFloat, mFloats, i, out); }
    bool SetParamC(int i, int32_t value) override { return Put(mHasInt, mInts, i, value); }
    bool GetParamC(int i, int32_t& out) const override { return Take(mHasInt, mInts, i, out); }
    bool SetFlagParam(int i, bool value) override { return Put(mHasFlag, mFlags, i, value); }
    bool GetFlagParam(int i, bool& out) const override { return Take(mHasFlag, mFlags, i, out); }
    bool SetName(int i, const char* text) override
    {
        if (i < 0 || i >= kNameCount)
            return false;
        // The text is cut to 63 characters plus the terminator. A null text is stored as an empty
        // name and still counts as set.
        std::snprintf(mNames[i], sizeof mNames[i], "%s", text ? text : "");
        mHasName[i] = true;
        return true;
    }
    bool GetName(int i, const char*& out) const override
    {
        if (i < 0 || i >= kNameCount || !mHasName[i])
            return false;
        // The pointer leads into this block's own storage: it holds while the block lives, and the
        // text under it changes with the next SetName or Clear.
        out = mNames[i];
        return true;
    }
    bool SetParamB(int i, uint32_t nameCrc) override { return Put(mHasPart, mParts, i, nameCrc); }
    bool GetParamB(int i, uint32_t& out) const override { return Take(mHasPart, mParts, i, out); }
    void CopyFrom(BehaviorParams const& source) override
    {
        // The cast gives null for a block of another class, whose values can't be read from here;
        // the result is then a cleared block, not the old contents.
        auto const* same = dynamic_cast<FakeBehaviorParams const*>(&source);
        *this = same ? *same : FakeBehaviorParams();
    }

private:
    static bool In(int i) { return i >= 0 && i < kBankSize; }
    template <class T>
    bool Put(bool* has, T* values, int i, T value)
    {
        if (!In(i))
            return false;
        values[i] = value;
        has[i] = true;
        return true;
    }
    template <class T>
    bool Take(bool const* has, T const* values, int i, T& out) const
    {
        if (!In(i) || !has[i])
            return false;
        out = values[i];
        return true;
    }

    bool mHasVector[kBankSize] = {}, mHasFloat[kBankSize] = {}, mHasInt[kBankSize] = {}, mHasFlag[kBankSize] = {},
         mHasPart[kBankSize] = {}, mHasName[kNameCount] = {};
    float mVectors[kBankSize][3] = {};
    float mFloats[kBankSize] = {};
    int32_t mInts[kBankSize] = {};
    bool mFlags[kBankSize] = {};
    uint32_t mParts[kBankSize] = {};
    char mNames[kNameCount][64] = {};
};

class FakeBehaviorCharacter final : public BehaviorCharacter {
public:
    int GetPartCount() const override { return int(mParts.size()); }
    MorvekPhysicsEntity_Base* GetPartEntity(int i) const override
    {
        return i >= 0 && i < GetPartCount() ? mParts[size_t(i)].second : nullptr;
    }
    MorvekPhysicsEntity_Base* GetEntityForPart(uint32_t boneCrc) const override
    {
        // Parts are searched in the order they were added, so of two parts with the same bone the
        // first one answers.
        for (auto const& [bone, entity] : mParts)
            if (bone == boneCrc)
                return entity;
        return nullptr;
    }
    uint32_t GetBoneCrcForEntity(MorvekPhysicsEntity_Base const* entity) const override
    {
        // The test on entity keeps a null argument from matching a part that was added with a null
        // entity; it gives 0, as an unknown entity does.
        for (auto const& [bone, part] : mParts)
            if (entity && part == entity)
                return bone;
        return 0;
    }
    bool IsPartIntact(int) const override { return true; }
    bool AddFeedback(BehaviorFeedback* receiver) override
    {
        if (!receiver || std::find(mReceivers.begin(), mReceivers.end(), receiver) != mReceivers.end())
            return false;
        mReceivers.push_back(receiver);
        return true;
    }
    bool RemoveFeedback(BehaviorFeedback* receiver) override
    {
        auto const it = std::find(mReceivers.begin(), mReceivers.end(), receiver);
        if (it == mReceivers.end())
            return false;
        mReceivers.erase(it);
        return true;
    }
    bool IsActive() const override { return active; }
    bool IsDrivingPosition() const override { return true; }
    bool IsDrivingRotation() const override { return true; }
    void SetDeformationEnabled(bool on) override { deformationEnabled = on; }
    float GetOverstretchTime() const override { return overstretchTime; }

    void AddPart(uint32_t boneCrc, MorvekPhysicsEntity_Base* entity) { mParts.emplace_back(boneCrc, entity); }
    // What the glue does with a report of the kit or a part's contact.
    void DeliverEvent(int index, BehaviorParams const& params, BehaviorContact const* contact = nullptr)
    {
        // A receiver may add or remove receivers while it handles the event, which would upset a
        // loop over mReceivers itself. With the copy, one added meanwhile waits for the next
        // event, and one removed meanwhile still gets this event.
        std::vector<BehaviorFeedback*> const receivers = mReceivers;
        for (BehaviorFeedback* receiver : receivers)
            receiver->OnBehaviorEvent(index, params, contact);
    }

    bool active = false;
    // Set to 1 by the glue's Init and independent of AddPart: GetPartCount counts mParts and
    // doesn't read this field.
    int32_t partCount = 0;
    bool deformationEnabled = true;
    float overstretchTime = 0.0f;

private:
    std::vector<std::pair<uint32_t, MorvekPhysicsEntity_Base*>> mParts;
    std::vector<BehaviorFeedback*> mReceivers;
};

namespace BehaviorGlueFake {
using Character = FakeBehaviorCharacter;
using Block = FakeBehaviorParams;
}

#include "animation/gamelayer/tests/BehaviorGlueFakeCore.h"
