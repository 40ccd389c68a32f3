# Characters: one frame of 500 characters' game and character component passes, and their vazid-lock step.
qo_add_benchmark(bench_characters SOURCES ${CMAKE_CURRENT_LIST_DIR}/characters.cpp LIBS game_systems engine_root)
target_include_directories(bench_characters PRIVATE ${PROJECT_SOURCE_DIR})
