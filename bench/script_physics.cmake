# "physics" from scripts: 1,000 closest-hit ray casts through physics.RayCast
# against a world of 200 bodies, beside the same 1,000 casts made directly
# through the collision system.
qo_add_benchmark(bench_script_physics SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_physics.cpp
  LIBS engine_script_modules engine_root game_hooks)
target_include_directories(bench_script_physics PRIVATE ${PROJECT_SOURCE_DIR})
