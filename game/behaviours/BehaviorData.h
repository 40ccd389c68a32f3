// The physical-behaviour glue's data: the size of each body type's pool of
// behaviour bodies, the override block a behaviour is started with and its
// reports fill, the registry of behaviour assets, the kit's feedback
// receiver, and the kit's start-up and steps in the frame.
#pragma once

#include <ARTFeedbackInterface.h>

#include "animation/gamelayer/BehaviorGlue.h"

#include <cstdint>
#include <vector>

class BehaviorSklMgr;
class VurizizeCollisionListener;
class MorvekPhysicsEntity_Base;
class MorvekPhysicsWorld_Havok;

class BehaviorData {
public:
    // How many simulated bodies each body type gets, in list order (defined
    // by the game's behaviour glue, which hashes the names). A new
    // list holds the eight defaults (MaleAverage 8, FemaleAverage 1,
    // MaleBrute 8, FemaleGorvath 2, Dwarf 1, Grahl 0, BigGrahl 0, Pellik 0).
    class AssetPoolSizes {
    public:
        struct PoolSize {
            uint32_t nameCrc;
            int32_t count;
        };

        AssetPoolSizes() { ResetToDefaults(); }
        void ResetToDefaults();
        // Replaces the count of the entry with that CRC, else appends one.
        void SetPoolSize(uint32_t bodyTypeCrc, int32_t count);
        // The first entry's count for the CRC, 0 without one.
        int32_t GetPoolSize(uint32_t bodyTypeCrc) const;
        const PoolSize* Find(uint32_t bodyTypeCrc) const;  // null without an entry
        const std::vector<PoolSize>& Entries() const { return mSizes; }
        void Clear() { mSizes.clear(); }

    private:
        std::vector<PoolSize> mSizes;
    };

    // The banks of an override block: presence flags, one per entry, bank by
    // bank, and the values behind them. Plain data, cleared and copied whole.
    struct OverrideBanks {
        static constexpr int kBankSize = 24;
        static constexpr int kNameCount = 2;
        static constexpr int kNameBytes = 64;  // at most 63 characters and the terminator

        bool mHasVector[kBankSize];
        bool mHasFloat[kBankSize];
        bool mHasInt[kBankSize];
        bool mHasBool[kBankSize];
        bool mHasBodyPart[kBankSize];
        bool mHasEntity[kBankSize];
        bool mHasDynamicBool[kBankSize];
        bool mHasDynamicInt[kBankSize];
        bool mHasDynamicFloat[kBankSize];
        bool mHasDynamicVector[kBankSize];
        bool mHasName[kNameCount];

        float mVectors[kBankSize][3];
        float mFloats[kBankSize];
        int32_t mInts[kBankSize];
        bool mBools[kBankSize];
        char mNames[kNameCount][kNameBytes];
        uint32_t mBodyParts[kBankSize];
        MorvekPhysicsEntity_Base* mEntities[kBankSize];
        bool* mDynamicBools[kBankSize];
        int32_t* mDynamicInts[kBankSize];
        float* mDynamicFloats[kBankSize];
        float* mDynamicVectors[kBankSize];

        bool mHasScale;
        float mScale;
    };

    // The run-time values a macro behaviour is started with, and the values
    // its feedback carries back. Every entry has a presence flag: a getter
    // answers false, leaving its output alone, while the flag is clear, and
    // Clear lowers the flags only (old values stay behind them). Indices
    // outside a bank are refused (false) by setters and getters alike.
    // Pointer entries are borrowed: what they point to must outlive the
    // behaviour that reads it.
    class ParameterOverrideData final : public BehaviorParams, private OverrideBanks {
    public:
        using OverrideBanks::kBankSize;
        using OverrideBanks::kNameBytes;
        using OverrideBanks::kNameCount;

        ParameterOverrideData();  // every value zero, every flag clear
        ParameterOverrideData(ParameterOverrideData const&) = default;
        ParameterOverrideData& operator=(ParameterOverrideData const&) = default;
        void Clear() override;

        bool SetVector(int i, float x, float y, float z) override;
        bool GetVector(int i, float out[3]) const override;
        bool GetVectorX(int i, float& out) const;
        bool GetVectorY(int i, float& out) const;
        bool GetVectorZ(int i, float& out) const;
        bool SetParamA(int i, float value) override;  // floats
        bool GetParamA(int i, float& out) const override;
        bool SetParamC(int i, int32_t value) override;  // ints
        bool GetParamC(int i, int32_t& out) const override;
        bool SetFlagParam(int i, bool value) override;  // bools
        bool GetFlagParam(int i, bool& out) const override;
        bool SetName(int i, const char* text) override;  // null stores ""; longer texts keep 63 characters
        bool GetName(int i, const char*& out) const override;  // points into the block
        bool SetParamB(int i, uint32_t nameCrc) override;  // body parts: a volume's or its bone's name CRC
        bool GetParamB(int i, uint32_t& out) const override;
        bool SetPointerC(int i, MorvekPhysicsEntity_Base* entity);  // physics entities
        bool GetPointerC(int i, MorvekPhysicsEntity_Base*& out) const;
        // Live values the behaviour reads while it runs. Nothing of the game
        // fills the bool and int banks; they read as absent unless a caller does.
        bool GetDynamicBoolPointer(int i, bool*& out) const;
        bool GetDynamicIntPointer(int i, int32_t*& out) const;
        bool SetPointerB(int i, float* value);  // dynamic floats
        bool GetPointerB(int i, float*& out) const;
        bool SetPointer(int i, float* xyz);  // dynamic vectors: three floats
        bool GetPointer(int i, float*& out) const;
        void SetScale(float multiplier);  // replaces the macro behaviour's buffered-velocity multiplier
        bool GetScale(float& out) const;
        void CopyFrom(ParameterOverrideData const& source);
        void CopyFrom(BehaviorParams const& source) override;
        // The glue's block behind a block pointer of the layers below; null
        // for null or a block of another kind.
        static ParameterOverrideData const* Of(BehaviorParams const* block);

    private:
        static bool In(int i) { return i >= 0 && i < kBankSize; }
        static bool InName(int i) { return i >= 0 && i < kNameCount; }
    };

    // One body type of the registry (defined with the manager, whose macro
    // behaviours it holds: BehaviorSklMgr.h).
    struct AssetInfo;
    // One pooled body of an asset: a kit agent and a physics entity with a
    // contact listener per volume (defined with the asset).
    struct BodyInstance;
    // Rebuilds the pools the list asks for: smaller ones first, then larger
    // ones; a type the list leaves out loses its pool. Pools in use wait.
    static void ApplyPoolSizes(const AssetPoolSizes& sizes);
    static void DestroyAllBodyPools();

    // The registry, read from the asset list and the files it names (by the
    // game's behaviour glue). What was read before a parse error stays.
    static bool LoadAssets(const char* fileName);
    static bool LoadAssetDefinition(AssetInfo& asset, const char* fileName);
    static bool LoadMacroBehaviors(AssetInfo& asset, const char* fileName, bool reload);
    static bool ReloadMacroBehaviors(uint32_t assetNameCrc, const char* fileName);  // false for an unknown asset
    static const std::vector<AssetInfo*>& GetAssets();  // in load order
    static AssetInfo* FindAssetByID(int32_t vurizizeAssetID);
    static AssetInfo* FindAssetByNameCrc(uint32_t nameCrc);
    static const char* GetLastLoadError();  // the last parse error's message, "" for none
    static void DestroyAssets();            // the whole registry, for a program or test that ends

    // The receiver of the kit's reports on one pooled body (defined by the
    // game's behaviour glue). Requests, successes, failures and finishes are
    // kept in their own blocks with the behaviour's name as text 0; events
    // go, as a small code with their block, to the listeners of the manager
    // that holds the body, under the feedback lock. A free body's events
    // reach nobody.
    class Feedback : public ART::ARTFeedbackInterface {
    public:
        static constexpr int kContactEvent = 13;  // raised by a part's contact listener, not by the kit

        // Clears the block and copies the kit's values into it: ints, floats
        // and bools to their next entries; an object at position 1 (a part's
        // rigid body) to the next physics entity, one at position 2 (a
        // point) to vector 0 and its |scalar| to float 0.
        void CopyData(ParameterOverrideData& block) const;
        // The code of an event by its name's CRC and its block's float 0.
        static int EventCode(uint32_t nameCrc, const ParameterOverrideData& block);

        int onBehaviourFailure() override;
        int onBehaviourSuccess() override;
        int onBehaviourFinish() override;
        int onBehaviourEvent() override;
        int onBehaviourRequest() override;

        bool succeeded = false, failed = false, finished = false, eventRaised = false, requested = false;
        ParameterOverrideData success, failure, finish, event, request;
        BehaviorSklMgr* owner = nullptr;  // the manager using the body; null while it is free
    };

    // The kit's start-up and its steps in the frame, defined by the game's
    // behaviour glue (game/behaviours); the layers below the game reach them
    // through the service slots the game binds at start-up.
    // Builds the kit once (a second call does nothing) over the world.
    static bool Initialize(MorvekPhysicsWorld_Havok* physicsWorld);
    // Before the world goes: ends the kit and its filter when they run over it.
    static void Shutdown(MorvekPhysicsWorld_Havok* physicsWorld);
    static void PreStep(float step);     // between the think and the move pass; 0 does nothing
    static void Step(float step);        // right after the physics step; 0 does nothing
    static void SetFrameTime(float seconds);
    static void SetDebugEnabled(bool on);
    static void SetDebugLevel(int level);

    AssetPoolSizes poolSizes;
};
