// Multiprocessing Services: tasks, events, semaphores, message queues, critical regions and task storage
// (stand-in over POSIX threads).
#pragma once

#include <CoreServices/DriverServices.h>
#include <CoreServices/MacErrors.h>
#include <CoreServices/MacTypes.h>

typedef struct OpaqueMPTaskID* MPTaskID;
typedef struct OpaqueMPQueueID* MPQueueID;
typedef struct OpaqueMPEventID* MPEventID;
typedef struct OpaqueMPSemaphoreID* MPSemaphoreID;
typedef struct OpaqueMPCriticalRegionID* MPCriticalRegionID;
typedef UInt32 MPEventFlags;
typedef ItemCount MPSemaphoreCount;
typedef ItemCount TaskStorageIndex;
typedef void* TaskStorageValue;
typedef OptionBits MPTaskOptions;
typedef OSStatus (*TaskProc)(void* parameter);

Boolean MPLibraryIsLoaded();
ItemCount MPProcessors();                                            // processors of the process's machine: those of its affinity mask
ItemCount MPProcessorsScheduled();                                   // processors this process may run on

// Tasks start at once on their own thread; a stack size of 0 takes the
// system default. Returning from the entry ends the task like MPExit.
OSStatus MPCreateTask(TaskProc entryPoint, void* parameter, ByteCount stackSize, MPQueueID notifyQueue,
                      void* terminationParameter1, void* terminationParameter2, MPTaskOptions options,
                      MPTaskID* task);
MPTaskID MPCurrentTaskID();                                          // also for threads not made by MPCreateTask
void MPExit(OSStatus status);                                        // ends the calling task; never returns
void MPYield();
OSStatus MPDelayUntil(AbsoluteTime* expirationTime);

// Message queues: each message carries three values, received in the order
// sent. A wait takes the first message; any of the three pointers may be null.
OSStatus MPCreateQueue(MPQueueID* queue);
OSStatus MPDeleteQueue(MPQueueID queue);                             // drops pending messages; waiters return kMPDeletedErr
OSStatus MPNotifyQueue(MPQueueID queue, void* param1, void* param2, void* param3);   // memFullErr without memory
OSStatus MPWaitOnQueue(MPQueueID queue, void** param1, void** param2, void** param3, Duration timeout);

// Events: a set of 32 flags. MPSetEvent adds flags; a wait returns and clears all of them.
OSStatus MPCreateEvent(MPEventID* event);
OSStatus MPDeleteEvent(MPEventID event);                             // waiters return kMPDeletedErr
OSStatus MPSetEvent(MPEventID event, MPEventFlags flags);
OSStatus MPWaitForEvent(MPEventID event, MPEventFlags* flags, Duration timeout);

// Counting semaphores; signalling one at its maximum gives kMPInsufficientResourcesErr.
OSStatus MPCreateSemaphore(MPSemaphoreCount maximumValue, MPSemaphoreCount initialValue, MPSemaphoreID* semaphore);
OSStatus MPDeleteSemaphore(MPSemaphoreID semaphore);
OSStatus MPSignalSemaphore(MPSemaphoreID semaphore);
OSStatus MPWaitOnSemaphore(MPSemaphoreID semaphore, Duration timeout);

// Critical regions may be entered again by the task that holds them.
OSStatus MPCreateCriticalRegion(MPCriticalRegionID* criticalRegion);
OSStatus MPDeleteCriticalRegion(MPCriticalRegionID criticalRegion);
OSStatus MPEnterCriticalRegion(MPCriticalRegionID criticalRegion, Duration timeout);
// Leaving a region nobody holds gives kMPInsufficientResourcesErr; leaving one
// another task holds gives kMPInvalidIDErr and leaves it held.
OSStatus MPExitCriticalRegion(MPCriticalRegionID criticalRegion);

// Task storage: one pointer-sized value per index and thread, null until set.
OSStatus MPAllocateTaskStorageIndex(TaskStorageIndex* index);
OSStatus MPDeallocateTaskStorageIndex(TaskStorageIndex index);
OSStatus MPSetTaskStorageValue(TaskStorageIndex index, TaskStorageValue value);
TaskStorageValue MPGetTaskStorageValue(TaskStorageIndex index);
