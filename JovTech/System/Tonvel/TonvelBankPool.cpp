/*
 * Hands out audio bank memory from one block by moving a top pointer up, and moves it back down
 * when the newest allocation is returned.
 */
#include "JovTech/System/Tonvel/TonvelBankPool.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

namespace Tonvel {

namespace {
constexpr jov::AllocCategory kAudioBankCategory = 11;
}

BankStackPool::~BankStackPool() { jov_free(mStart); }

bool BankStackPool::Reserve()
{
    if (!mStart) {
        // Untouched pages of the block cost nothing until a bank fills them.
        mStart = static_cast<uint8_t*>(jov_alloc(16, kBankPoolBytes, kAudioBankCategory, "AudioBankRAM", __FILE__, __LINE__));
        mTop = mStart;
    }
    return mStart != nullptr;
}

void* BankStackPool::Take(size_t n)
{
    if (!Reserve() || mLive >= kBankPoolMaxLive || n > kBankPoolBytes - BytesInUse())
        return nullptr;
    uint8_t* const result = mTop;
    // Taking 100 bytes moves the top by 112.
    const size_t rounded = (n + 15) & ~size_t(15);
    mTop = rounded > kBankPoolBytes - BytesInUse() ? mStart + kBankPoolBytes : result + rounded;
    mRecent[mLive++] = result;
    return result;
}

void BankStackPool::GiveBack(void* p)
{
    if (!p || mLive == 0)
        return;
    // After an out-of-order return the entries of mRecent no longer match what is live, so mHole
    // keeps them from being compared until the count reaches zero.
    if (!mHole && p == mRecent[mLive - 1])
        mTop = static_cast<uint8_t*>(p);
    else
        mHole = true;
    --mLive;
    if (mLive == 0) {
        mTop = mStart;
        mHole = false;
    }
}

BankStackPool& BankPool()
{
    static BankStackPool pool;
    return pool;
}

} // namespace Tonvel
