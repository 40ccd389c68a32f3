# The definition reader: a visual script's XML text read into its block.
qo_add_benchmark(bench_definitions SOURCES ${CMAKE_CURRENT_LIST_DIR}/definitions.cpp LIBS jov_schemas)
target_include_directories(bench_definitions PRIVATE ${PROJECT_SOURCE_DIR})
