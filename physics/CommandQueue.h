// The deferred-command queue: commands posted during the frame run together
// after the move pass, sorted by priority (higher first; equal priorities in
// the order they were posted).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Morvek {

class CommandQueue {
public:
    using Command = std::function<void()>;

    static CommandQueue& Get();

    void Init(const char* name);
    void Post(int priority, Command command);
    void Flush();          // runs and removes every queued command; commands posted while it runs wait for the next flush
    void Clear();
    size_t GetCount() const { return m_commands.size(); }
    const std::string& GetName() const { return m_name; }

private:
    struct Entry {
        int priority;
        uint64_t order;
        Command command;
    };
    std::string m_name;
    std::vector<Entry> m_commands;
    uint64_t m_nextOrder = 0;
};

} // namespace Morvek
