# Particle drawing: 20,000 camera-facing particles simulated, sorted and
# submitted into immediate-mode batches in one frame.
qo_add_benchmark(bench_particles SOURCES ${CMAKE_CURRENT_LIST_DIR}/particles.cpp LIBS fx qo_test_gl_support)
target_include_directories(bench_particles PRIVATE ${PROJECT_SOURCE_DIR})
