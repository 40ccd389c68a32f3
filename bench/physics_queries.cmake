# Physics kit queries: 1,000 rays against 1,000 bodies through the world's
# cast, a region-cache caster, and Bullet's own ray test underneath.
qo_add_benchmark(bench_physics_queries SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics_queries.cpp LIBS qo_havok qo::bullet)
target_include_directories(bench_physics_queries PRIVATE ${PROJECT_SOURCE_DIR}/sdk/havok/src)
