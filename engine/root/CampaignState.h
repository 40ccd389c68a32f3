// The campaign: ordered lists of level entries (state machines), the current
// one and its current entry; picks the start level and counts down to an
// auto-save once per frame.
#pragma once

#include <string>
#include <vector>

namespace Morvek {

class CampaignState {
public:
    struct StateMachine {
        std::string name;
        std::vector<std::string> entries;   // entry 0 the boot entry, entry 1 the front end
    };

    void AddStateMachine(StateMachine machine);
    void Clear();
    int GetStateMachineCount() const { return int(m_machines.size()); }

    // The machine named `name` (case-insensitive) at entry 0, else the first
    // machine with an entry of that name at that entry. Makes it current and
    // returns the current entry's name; null when nothing matches.
    const char* SelectStateMachineForLevel(const char* name);
    const char* GetCurrentEntryName() const; // "" without a current machine
    int GetCurrentIndex() const { return m_currentIndex; }
    void MarkStarted() { m_started = true; }
    bool IsStarted() const { return m_started; }
    void AutoSaveTick();                    // once per frame
    int autoSaveCountdown = 0;

private:
    std::vector<StateMachine> m_machines;
    int m_current = -1;
    int m_currentIndex = 0;
    bool m_started = false;
};

} // namespace Morvek
