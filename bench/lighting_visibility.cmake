# Image-based lighting and visibility: probe evaluation over a 2,000-probe
# level and the frustum box tests.
qo_add_benchmark(bench_lighting_visibility SOURCES ${CMAKE_CURRENT_LIST_DIR}/lighting_visibility.cpp
                 LIBS morvek_renderer qo_test_ibl_writer)
