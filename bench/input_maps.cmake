# Input-map queries whose conditionals name their own actions.
qo_add_benchmark(bench_input_maps SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_maps.cpp LIBS morvek_input GTest::gtest)
