# Hit reactions: one frame of 50 flung characters' airborne reactions with
# their probe rays in a room of 100 boxes, over the behaviour glue's stand-in.
qo_add_benchmark(bench_airborne SOURCES ${CMAKE_CURRENT_LIST_DIR}/airborne.cpp LIBS game_systems engine_root)
target_include_directories(bench_airborne PRIVATE ${PROJECT_SOURCE_DIR})
