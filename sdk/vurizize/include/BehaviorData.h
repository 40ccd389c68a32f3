// Behaviour kit (stand-in, plain C++ records): the kit's behaviour data, the
// size of each body type's pool of behaviour assets, and the parameter block
// a behaviour is started with.
#pragma once

#include <cstdint>
#include <map>

class BehaviorData {
public:
    class AssetPoolSizes {
    public:
        void SetPoolSize(uint32_t bodyTypeCrc, int32_t count) { mSizes[bodyTypeCrc] = count; }
        int32_t GetPoolSize(uint32_t bodyTypeCrc) const;  // 0 when never set
        void Clear() { mSizes.clear(); }

    private:
        std::map<uint32_t, int32_t> mSizes;
    };

    // Banks of eight values each: floats (A), two integer banks (B, C),
    // flags, names of up to 64 characters and vectors. Indices outside the
    // banks read 0 (null for a name) and write nothing.
    class ParameterOverrideData {
    public:
        static constexpr int kBankSize = 8;
        static constexpr int kMaxName = 64;

        ParameterOverrideData() { Clear(); }
        void Clear();
        void SetParamA(int i, float value);
        float GetParamA(int i) const;
        void SetParamB(int i, int32_t value);
        int32_t GetParamB(int i) const;
        void SetParamC(int i, int32_t value);
        int32_t GetParamC(int i) const;
        void SetFlagParam(int i, int32_t value);
        int32_t GetFlagParam(int i) const;
        void SetName(int i, const char* name);  // null clears; longer names are cut
        const char* GetName(int i) const;       // null when unset
        void SetVector(int i, float x, float y, float z);
        const float* GetVector(int i) const;    // three floats; zeros when unset

    private:
        static bool In(int i) { return i >= 0 && i < kBankSize; }

        float mA[kBankSize];
        int32_t mB[kBankSize];
        int32_t mC[kBankSize];
        int32_t mFlags[kBankSize];
        char mNames[kBankSize][kMaxName + 1];
        bool mNameSet[kBankSize];
        float mVectors[kBankSize][3];
    };

    AssetPoolSizes poolSizes;
};
