# Core runtime, each beside the reference libraries for the same work.
qo_add_benchmark(name_crc_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/name_crc.cpp
  LIBS jov_core qo::zlib)
qo_add_benchmark(task_scheduler_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/task_scheduler.cpp
  LIBS jov_core qo::tbb)
qo_add_benchmark(pool_heap_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pool_heap.cpp
  LIBS jov_core)
qo_add_benchmark(lz_decode_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lz_decode.cpp
  LIBS jov_assets qo::zlib qo::lz4)
