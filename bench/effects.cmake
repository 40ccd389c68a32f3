# Particle effects: the manager's update and submission over a full set of
# running effects.
qo_add_benchmark(bench_effects SOURCES ${CMAKE_CURRENT_LIST_DIR}/effects.cpp LIBS fx)
target_include_directories(bench_effects PRIVATE ${PROJECT_SOURCE_DIR})
