# Shader translation: a corpus of vertex and pixel shaders translated to ARB
# programs and to GLSL; shaders per second.
qo_add_benchmark(bench_shaders SOURCES ${CMAKE_CURRENT_LIST_DIR}/shaders.cpp LIBS platform_shaders qo_test_graphics_support)
