# The run command's frame: the game on demo/'s training room, off-screen on
# llvmpipe at 1024 x 768, with the CPU time of the main thread and of the
# rest of the process (the GL driver's threads) per frame.
qo_add_benchmark(demo_frame_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_frame.cpp
  LIBS game_hooks)
target_compile_definitions(demo_frame_bench PRIVATE QO_DEMO_DIR="${PROJECT_SOURCE_DIR}/demo")
foreach(data demo_level_packs demo_loading_movie)
  if(TARGET ${data})
    add_dependencies(demo_frame_bench ${data})
  endif()
endforeach()
