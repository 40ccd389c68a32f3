# The collision system's deferred queries: one processing pass over 200
# single rays, and over 20 chains of ten rays each.
qo_add_benchmark(bench_physics_deferred_queries SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics_deferred_queries.cpp LIBS morvek_physics)
