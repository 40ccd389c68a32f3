# Mobility: 100 AI movers following paths across a 20 × 20 navigation grid
# with local avoidance, one think pass a frame.
qo_add_benchmark(bench_mobility SOURCES ${CMAKE_CURRENT_LIST_DIR}/mobility.cpp LIBS game_systems engine_root)
target_include_directories(bench_mobility PRIVATE ${PROJECT_SOURCE_DIR})
