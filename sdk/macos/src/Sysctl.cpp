// sysctl's process list over Linux's /proc (the numeric folders and each
// one's stat line).
#include <sys/sysctl.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// How many records too few the next size query reports; that query sets it back to 0.
std::atomic<int> gShortfall{0};

// Every process /proc lists now; one that ends while it is read is left out.
std::vector<kinfo_proc> ReadProcesses()
{
    std::vector<kinfo_proc> list;
    DIR* folder = opendir("/proc");
    if (!folder)
        return list;
    while (const dirent* entry = readdir(folder)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Leaves out names that are not wholly a positive number: "self" converts to 0, and "12x"
        // stops before its end.
        if (pid <= 0 || *end != '\0')
            continue;
        const std::string path = std::string("/proc/") + entry->d_name + "/stat";
        std::FILE* stat = std::fopen(path.c_str(), "r");
        if (!stat)
            continue;
        char line[1024] = {};
        // One byte less than the buffer, so the zero fill leaves a terminator for the string
        // searches below.
        const size_t got = std::fread(line, 1, sizeof line - 1, stat);
        std::fclose(stat);
        // "pid (comm) state ppid …": the name runs to the last ')'.
        const char* open = std::strchr(line, '(');
        // The name may itself contain parentheses: in "7 (a) b) S 1" the last ')' ends the name
        // "a) b".
        const char* close = std::strrchr(line, ')');
        if (got == 0 || !open || !close || close < open)
            continue;
        kinfo_proc record;
        // Fields not set below read as zero, and a name shorter than MAXCOMLEN is followed by
        // zeros.
        std::memset(&record, 0, sizeof record);
        record.kp_proc.p_pid = pid_t(pid);
        const size_t length = std::min<size_t>(size_t(close - open - 1), MAXCOMLEN);
        std::memcpy(record.kp_proc.p_comm, open + 1, length);
        char state = 0;
        int parent = 0;
        // If this does not parse, the process stays in the list with parent 0.
        if (std::sscanf(close + 1, " %c %d", &state, &parent) == 2)
            record.kp_eproc.e_ppid = pid_t(parent);
        list.push_back(record);
    }
    closedir(folder);
    return list;
}

} // namespace

// Callers ask for the size with a null oldp, then fetch with a buffer. Each call reads /proc
// afresh, so the list may have grown in between.
int sysctl(int* name, u_int namelen, void* oldp, size_t* oldlenp, void* newp, size_t)
{
    if (!name || namelen != 3 || name[0] != CTL_KERN || name[1] != KERN_PROC || name[2] != KERN_PROC_ALL) {
        errno = ENOTSUP;
        return -1;
    }
    if (newp) {
        errno = EPERM;
        return -1;
    }
    if (!oldlenp) {
        errno = EINVAL;
        return -1;
    }
    const std::vector<kinfo_proc> list = ReadProcesses();
    const size_t bytes = list.size() * sizeof(kinfo_proc);
    if (!oldp) {
        // With a shortfall of 2 and 100 processes the answer is the size of 98 records; a negative
        // shortfall counts as 0.
        const size_t shortfall = size_t(std::max(gShortfall.exchange(0), 0)) * sizeof(kinfo_proc);
        *oldlenp = bytes > shortfall ? bytes - shortfall : 0;
        return 0;
    }
    // Nothing is copied and *oldlenp keeps the caller's value, so the caller has to ask for the
    // size again.
    if (*oldlenp < bytes) {
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(oldp, list.data(), bytes);
    *oldlenp = bytes;
    return 0;
}

namespace MacStandIn {

void SetProcessListShortfall(int count) { gShortfall.store(count); }

} // namespace MacStandIn
