# The Win32 layer's synchronisation and thread-local access.
qo_add_benchmark(win32_sync_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/win32_sync.cpp
  LIBS platform_win32)
