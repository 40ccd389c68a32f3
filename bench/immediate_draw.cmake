# Immediate-mode batches: 10,000 screen-space quads per frame written and
# merged into one primitive, alone and with the primitive drawn.
qo_add_benchmark(bench_immediate_draw SOURCES ${CMAKE_CURRENT_LIST_DIR}/immediate_draw.cpp LIBS morvek_renderer qo_test_gl_support)
