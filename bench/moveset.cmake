# Move sets: one frame of 500 characters' move-set Think.
qo_add_benchmark(bench_moveset SOURCES ${CMAKE_CURRENT_LIST_DIR}/moveset.cpp LIBS game_systems engine_root)
target_include_directories(bench_moveset PRIVATE ${PROJECT_SOURCE_DIR})
