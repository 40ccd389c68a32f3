# The Direct3D device: render-state changes through the GL state cache
# (redundant and changing), clear + present of a small back buffer, and
# frames of 1,000 small triangles each after a state change.
qo_add_benchmark(bench_d3d9_device SOURCES ${CMAKE_CURRENT_LIST_DIR}/d3d9_device.cpp LIBS platform_d3d9 qo_test_gl_support)
