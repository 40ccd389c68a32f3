# Physics kit stand-in: ropes of ball-and-socket chains swinging from anchors.
qo_add_benchmark(bench_physics_ropes SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics_ropes.cpp LIBS qo_havok qo::bullet)
