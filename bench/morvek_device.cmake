# The renderer's device: frames of draws, each with eight revertable render
# states set and reverted, beside the same frames without the tables.
qo_add_benchmark(bench_morvek_device SOURCES ${CMAKE_CURRENT_LIST_DIR}/morvek_device.cpp LIBS morvek_renderer qo_test_gl_support)
