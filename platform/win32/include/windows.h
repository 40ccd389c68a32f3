// The Win32 interface of the platform layer, as game code includes it. The
// layer's own helpers (QEL::) have headers of their own in platform/win32,
// among them CRuntimeFiles.h with the file functions that take game paths.
#pragma once

#include "platform/win32/Clocks.h"
#include "platform/win32/CodePages.h"
#include "platform/win32/ComBase.h"
#include "platform/win32/CRuntime.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Interlocked.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/SystemInfo.h"
#include "platform/win32/Threads.h"
#include "platform/win32/WideStrings.h"
#include "platform/win32/WinTypes.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinUserApi.h"
