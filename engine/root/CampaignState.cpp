/*
 * Keeps the list of state machines and a position in it, made of a machine index (-1 for none) and
 * an entry index. Selecting by name moves both together, or leaves both alone when it fails.
 */
#include "engine/root/CampaignState.h"

#include <strings.h>

namespace Morvek {

void CampaignState::AddStateMachine(StateMachine machine)
{
    m_machines.push_back(std::move(machine));
}

void CampaignState::Clear()
{
    m_machines.clear();
    m_current = -1;
    m_currentIndex = 0;
    m_started = false;
    autoSaveCountdown = 0;
}

const char* CampaignState::SelectStateMachineForLevel(const char* name)
{
    if (!name)
        return nullptr;
    int chosen = -1, index = 0;
    for (size_t m = 0; m < m_machines.size() && chosen < 0; ++m)
        if (strcasecmp(m_machines[m].name.c_str(), name) == 0)
            chosen = int(m);
    // Reached with chosen still -1 only when no machine name matched. The break ends the inner
    // loop and the chosen test the outer one, so the first machine in list order wins.
    for (size_t m = 0; m < m_machines.size() && chosen < 0; ++m)
        for (size_t e = 0; e < m_machines[m].entries.size(); ++e)
            if (strcasecmp(m_machines[m].entries[e].c_str(), name) == 0) {
                chosen = int(m);
                index = int(e);
                break;
            }
    if (chosen < 0 || m_machines[chosen].entries.empty())
        return nullptr;
    m_current = chosen;
    m_currentIndex = index;
    return GetCurrentEntryName();
}

const char* CampaignState::GetCurrentEntryName() const
{
    if (m_current < 0)
        return "";
    const std::vector<std::string>& entries = m_machines[m_current].entries;
    return m_currentIndex < int(entries.size()) ? entries[m_currentIndex].c_str() : "";
}

void CampaignState::AutoSaveTick()
{
    if (autoSaveCountdown > 0)
        --autoSaveCountdown;
}

} // namespace Morvek
