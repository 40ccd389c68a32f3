# Lightning bolts: the displacement noise of a full set of bolts and their
# vertices, one frame.
qo_add_benchmark(bench_lightning SOURCES ${CMAKE_CURRENT_LIST_DIR}/lightning.cpp LIBS fx)
target_include_directories(bench_lightning PRIVATE ${PROJECT_SOURCE_DIR})
