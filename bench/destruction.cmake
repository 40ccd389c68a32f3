# Destruction: the destructible-object spatial index, three hundred objects
# re-sorted and walked by a thousand box queries a frame; and the destruction
# frame of twenty awake objects (step, think, tet textures) on a device.
qo_add_benchmark(bench_destruction SOURCES ${CMAKE_CURRENT_LIST_DIR}/destruction.cpp LIBS simulation morvek_renderer)
target_include_directories(bench_destruction PRIVATE ${PROJECT_SOURCE_DIR})
