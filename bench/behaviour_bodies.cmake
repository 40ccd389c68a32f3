# Physical-behaviour glue: eight characters of sixty bones whose eleven-part
# bodies the kit holds, the glue's per-frame pose exchange for each.
qo_add_benchmark(bench_behaviour_bodies SOURCES ${CMAKE_CURRENT_LIST_DIR}/behaviour_bodies.cpp LIBS engine_root game_hooks)
target_include_directories(bench_behaviour_bodies PRIVATE ${PROJECT_SOURCE_DIR})
