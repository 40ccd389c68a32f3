# Display components: the per-frame submit of 2,000 entities with three
# render items each, on the main-thread list path and on the task path.
qo_add_benchmark(bench_display SOURCES ${CMAKE_CURRENT_LIST_DIR}/display.cpp LIBS morvek_renderer engine_entity)
