# Game visibility: a frame's visibility update over 20,000 render items seen
# by four views (item visibility and fades, levels of detail, the draw-list
# sort and light assignment).
qo_add_benchmark(bench_visibility SOURCES ${CMAKE_CURRENT_LIST_DIR}/visibility.cpp LIBS morvek_renderer)
