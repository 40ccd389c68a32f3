# Draw lists: the sort task over a full frame of submitted headers, and the
# scene and sweep orderings of a pass list.
qo_add_benchmark(bench_draw_lists SOURCES ${CMAKE_CURRENT_LIST_DIR}/draw_lists.cpp LIBS morvek_renderer)
