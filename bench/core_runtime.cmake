# Core runtime: name CRC throughput and the cost of scheduling tasks.
qo_add_benchmark(core_runtime_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/core_runtime.cpp
  LIBS jov_core)
