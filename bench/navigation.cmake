# The navigation graph: paths across a 100 × 100 grid of Nav Points and
# closest-node queries over it.
qo_add_benchmark(bench_navigation SOURCES ${CMAKE_CURRENT_LIST_DIR}/navigation.cpp LIBS game_systems engine_root)
target_include_directories(bench_navigation PRIVATE ${PROJECT_SOURCE_DIR})
