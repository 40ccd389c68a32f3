// The Win32 interface of the platform layer, as game code includes it.
#pragma once

#include "platform/win32/FileApi.h"
#include "platform/win32/Interlocked.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"
#include "platform/win32/WideStrings.h"
#include "platform/win32/WinTypes.h"
