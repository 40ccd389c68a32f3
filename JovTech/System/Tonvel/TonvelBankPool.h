// The one block of memory every audio bank's tables and resident samples come
// from: a stack that gives back only its latest allocation at once; memory
// given back out of order is reused once every allocation is gone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tonvel {

constexpr size_t kBankPoolBytes = 104857600;   // 100 MiB
constexpr int kBankPoolMaxLive = 128;

class BankStackPool {
public:
    BankStackPool() = default;
    ~BankStackPool();
    BankStackPool(const BankStackPool&) = delete;
    BankStackPool& operator=(const BankStackPool&) = delete;

    // n bytes at the top, which moves on by n rounded up to 16: null when 128
    // allocations are live or the block has not n bytes left.
    void* Take(size_t n);
    void GiveBack(void* p);   // null is ignored
    size_t BytesInUse() const { return size_t(mTop - mStart); }
    int LiveCount() const { return mLive; }

private:
    bool Reserve();   // the block, on first use

    uint8_t* mTop = nullptr;
    uint8_t* mStart = nullptr;
    bool mHole = false;
    uint8_t mLive = 0;
    void* mRecent[kBankPoolMaxLive] = {};
};

BankStackPool& BankPool();   // the program's pool, kept to exit

} // namespace Tonvel
