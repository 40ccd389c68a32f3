// The memory statistics scripts read through the module "ak_performance":
// snapshots of the pools' and the heap's statistics records and of the
// memory report, copied key by key into tables a script passes in, and the
// resets of those records. Only manager 0, the global pool manager, exists.
#pragma once

#include "ui_runtime/kernel/MemoryPool.h"

#include <lua.h>

namespace Kivra {

class CPerformance {
public:
    static constexpr int kManagerCount = 1;
    static constexpr int kPoolCount = CMemoryPoolManager::kPoolCount;

    struct SPoolStatisticsSnapshot {
        SPoolStatisticsSnapshot() = default;
        SPoolStatisticsSnapshot(const CMemoryPoolManager& manager, int pool);

        SMemoryStatistics statistics;   // the pool's own record
        long overhead = 0;              // live bytes of what the pool served
        long chunkSize = 0;
        long chunkCount = 0;
        long freeHoles = 0;             // the free list's length
        long freeTops = 0;              // elements never handed out
        long freeChunks = 0;
    };
    struct SPoolMgrStatisticsSnapshot {
        SPoolMgrStatisticsSnapshot();   // all zero
        explicit SPoolMgrStatisticsSnapshot(const CMemoryPoolManager& manager);

        SMemoryStatistics totals;   // the nine pools' records summed
        long heapOverflow = 0;      // live bytes of the oversized requests
        SPoolStatisticsSnapshot pools[kPoolCount];
    };

    // The keys of the sixteen counters, in record order.
    static const char* const kCounterKeys[16];

    // Fill operations on the table at the stack index (through settable, so
    // its metatable sees each field). manager null: there is no pool manager.
    static void FillPoolTable(lua_State* L, int table, const SPoolStatisticsSnapshot& snapshot);
    static void FillPoolMgrTable(lua_State* L, int table, const SPoolMgrStatisticsSnapshot& snapshot);
    static void GetPoolStatistics(lua_State* L, int table, int manager, int pool, const CMemoryPoolManager* pools);
    static void GetPoolMgrStatistics(lua_State* L, int table, int manager, const CMemoryPoolManager* pools);
    static void GetHeapStatistics(lua_State* L, int table);
    static void GetMiscStatistics(lua_State* L, int table);
    static void GetAllStatistics(lua_State* L, int misc, int heap, int managers, const CMemoryPoolManager* pools);
    // The heap, manager (under key 0, when there is a snapshot) and misc tables from snapshots taken before.
    static void FillAllTables(lua_State* L, int misc, int heap, int managers, const SMemoryStatistics& heapCopy,
                              const SPoolMgrStatisticsSnapshot* snapshot);
    static void ResetPoolStatistics(int manager, int pool, CMemoryPoolManager* pools);
    static void ResetPoolMgrStatistics(int manager, CMemoryPoolManager* pools);
    static void ResetHeapStatistics();
    static void ResetAllStatistics(CMemoryPoolManager* pools);
};

// Opens the module "ak_performance" over the global pool manager (built when the program loads).
void OpenPerformanceBinding(lua_State* L);

} // namespace Kivra
