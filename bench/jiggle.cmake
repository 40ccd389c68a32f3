# Jiggle bones: one frame of 64 components of six bones (two ellipsoids and
# a spring each) on the main thread, the same after a prime (six updates),
# and the task-program form of the frame on four workers.
qo_add_benchmark(bench_jiggle SOURCES ${CMAKE_CURRENT_LIST_DIR}/jiggle.cpp LIBS simulation anim_core jov_core)
target_include_directories(bench_jiggle PRIVATE ${PROJECT_SOURCE_DIR})
