#include "physics/CommandQueue.h"

#include <algorithm>

namespace Morvek {

CommandQueue& CommandQueue::Get()
{
    static CommandQueue queue;
    return queue;
}

void CommandQueue::Init(const char* name)
{
    m_name = name ? name : "";
    Clear();
}

void CommandQueue::Post(int priority, Command command)
{
    if (command)
        m_commands.push_back({priority, m_nextOrder++, std::move(command)});
}

void CommandQueue::Flush()
{
    std::vector<Entry> running;
    running.swap(m_commands);
    std::stable_sort(running.begin(), running.end(), [](const Entry& a, const Entry& b) { return a.priority > b.priority; });
    for (Entry& entry : running)
        entry.command();
}

void CommandQueue::Clear()
{
    m_commands.clear();
}

} // namespace Morvek
