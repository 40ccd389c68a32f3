# The game camera: one frame's update, smart follow in a walled room, and
# fitting the field of view to 48 spheres; shakes and the faded-Ren pass.
qo_add_benchmark(bench_camera SOURCES ${CMAKE_CURRENT_LIST_DIR}/camera.cpp LIBS game_systems engine_root morvek_physics)
target_include_directories(bench_camera PRIVATE ${PROJECT_SOURCE_DIR})
