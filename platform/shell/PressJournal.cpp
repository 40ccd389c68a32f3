#include "platform/shell/PressJournal.h"

namespace QEL {

void PressJournal::Record(int key, bool down)
{
    if (key < 0 || key >= kKeys)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mWaiting.size() >= kMostWaiting)
        mWaiting.erase(mWaiting.begin());
    mWaiting.push_back({uint8_t(key), down});
}

void PressJournal::Read(const bool current[kKeys], bool shown[kKeys])
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::bitset<kKeys> changed, held;   // held: a later change of the key waits for the next read
    std::vector<Change> rest;
    for (const Change& c : mWaiting) {
        if (held[c.key]) {
            rest.push_back(c);
        } else if (c.down == mShown[c.key]) {
            continue;   // no change from what shows (a repeat, or the device's state already read)
        } else if (changed[c.key]) {
            held[c.key] = true;
            rest.push_back(c);
        } else {
            mShown[c.key] = c.down;
            changed[c.key] = true;
        }
    }
    mWaiting.swap(rest);
    for (int key = 0; key < kKeys; ++key) {
        // A key whose changes never reached the journal (one set directly,
        // or taken by a dialog's own handler) reads as the device has it.
        if (!changed[key] && !held[key])
            mShown[key] = current[key];
        shown[key] = mShown[key];
    }
}

void PressJournal::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mWaiting.clear();
    mShown.reset();
}

size_t PressJournal::Waiting() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mWaiting.size();
}

} // namespace QEL
