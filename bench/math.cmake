# Math library: matrix products and vector transforms, four-lane against
# plain scalar loops.
qo_add_benchmark(bench_math SOURCES ${CMAKE_CURRENT_LIST_DIR}/math.cpp LIBS jov_math)
