# jov_core: the core library's runtime (names, memory, pools, containers,
# hashtables, files, worker pool, task scheduler).
qo_add_library(jov_core
  SOURCES
    NameCrc.cpp
    JovLog.cpp
    JovMemory.cpp
    JovProfile.cpp
    JovMutex.cpp
    JovSystem.cpp
    JOVHeap.cpp
    JOVPoolAllocator.cpp
    StringSprintf.cpp
    ServiceSlots.cpp
    Hashtable.cpp
    JovRefHashtable.cpp
    JovFile.cpp
    JovPath.cpp
    JovTimer.cpp
    JovSemaphore.cpp
    JOVMultiproc.cpp
    JovTask.cpp
    TaskBuilder.cpp
    TaskList.cpp
    Scheduler.cpp
  PUBLIC_LIBS platform_win32 Threads::Threads)

qo_add_test(jov_core_tests
  SOURCES
    tests/NameCrcTest.cpp
    tests/MemoryTest.cpp
    tests/JOVHeapTest.cpp
    tests/PoolTest.cpp
    tests/ContainerTest.cpp
    tests/HashtableTest.cpp
    tests/FileTest.cpp
    tests/ServiceSlotsTest.cpp
    LIBS jov_core)

# The worker pool and the scheduler start threads of their own; their tests
# are a program of their own so that they also run under ThreadSanitizer.
qo_add_test(jov_core_task_tests
  SOURCES
    tests/WorkerPoolTest.cpp
    tests/TaskTest.cpp
    tests/SchedulerTest.cpp
  LIBS jov_core)
