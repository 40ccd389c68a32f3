# Hit reactions: one frame of 500 characters' reaction micro states (death,
# knockdown, get-up and the no-body fallback) over the behaviour glue's stand-in.
qo_add_benchmark(bench_reactions SOURCES ${CMAKE_CURRENT_LIST_DIR}/reactions.cpp LIBS game_systems engine_root)
target_include_directories(bench_reactions PRIVATE ${PROJECT_SOURCE_DIR})
