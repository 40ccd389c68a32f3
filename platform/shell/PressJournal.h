// The presses and releases of a set of keys or buttons in the order they
// came, for a device that is read once a frame. Each read moves every key on
// by at most one change from what the read before it showed: a press let go
// again before the read reads as down once (and up at the next read), and a
// second press between two reads comes a read later as an edge of its own,
// so no press is lost to the frame rate. Keys with no change waiting read as
// the device's state of the moment.
#pragma once

#include <bitset>
#include <cstdint>
#include <mutex>
#include <vector>

namespace QEL {

class PressJournal {
public:
    static constexpr int kKeys = 128;
    static constexpr size_t kMostWaiting = 256;   // beyond, the oldest changes go

    void Record(int key, bool down);                 // a change as it arrives (any thread); keys outside 0..127 are ignored
    void Read(const bool current[kKeys], bool shown[kKeys]);   // what this read shows of every key
    void Clear();                                     // forgets what waits and what was shown
    size_t Waiting() const;                           // changes not yet read

private:
    struct Change {
        uint8_t key;
        bool down;
    };
    mutable std::mutex mMutex;
    std::vector<Change> mWaiting;   // in arrival order
    std::bitset<kKeys> mShown;      // what the last read showed
};

} // namespace QEL
