# The engine root: one engine frame with every manager made and nothing to do.
qo_add_benchmark(engine_frame_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_frame.cpp
  LIBS engine_root)
