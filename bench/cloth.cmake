# Cloth: eight hanging capes of 32 x 32 particles stepped through the
# manager, their frame tasks on one and on four workers; the main thread's
# time per frame and the wall time from the kick to the end of the wait.
qo_add_benchmark(bench_cloth SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloth.cpp
  LIBS simulation jov_schemas morvek_display morvek_renderer platform_win32 qo::bullet)
target_include_directories(bench_cloth PRIVATE ${PROJECT_SOURCE_DIR})
