# The social system: relation-filtered radius queries over 850 members with the grid.
qo_add_benchmark(bench_social SOURCES ${CMAKE_CURRENT_LIST_DIR}/social.cpp LIBS game_systems engine_root)
target_include_directories(bench_social PRIVATE ${PROJECT_SOURCE_DIR})
