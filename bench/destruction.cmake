# Destruction: the destructible-object spatial index, three hundred objects
# re-sorted and walked by a thousand box queries a frame.
qo_add_benchmark(bench_destruction SOURCES ${CMAKE_CURRENT_LIST_DIR}/destruction.cpp LIBS simulation)
target_include_directories(bench_destruction PRIVATE ${PROJECT_SOURCE_DIR})
