# Dependencies, all from Debian's packages (scripts/setup installs them),
# exposed as imported targets named qo::<name>.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)

pkg_check_modules(QO_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(QO_OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(QO_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(QO_EXPAT REQUIRED IMPORTED_TARGET expat)
pkg_check_modules(QO_TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(QO_BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(QO_JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(QO_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)
pkg_check_modules(QO_IMGUI REQUIRED IMPORTED_TARGET imgui)

add_library(qo::sdl2 ALIAS PkgConfig::QO_SDL2)
add_library(qo::openal ALIAS PkgConfig::QO_OPENAL)
add_library(qo::zlib ALIAS PkgConfig::QO_ZLIB)
add_library(qo::expat ALIAS PkgConfig::QO_EXPAT)
add_library(qo::tinyxml ALIAS PkgConfig::QO_TINYXML)
add_library(qo::bullet ALIAS PkgConfig::QO_BULLET)
add_library(qo::jpeg ALIAS PkgConfig::QO_JPEG)
add_library(qo::ffmpeg ALIAS PkgConfig::QO_FFMPEG)
add_library(qo::imgui ALIAS PkgConfig::QO_IMGUI)

# Reference libraries the benchmarks under bench/ measure our code against;
# nothing else links them.
if(QO_BUILD_BENCHMARKS)
  find_package(TBB REQUIRED)
  pkg_check_modules(QO_LZ4 REQUIRED IMPORTED_TARGET liblz4)
  add_library(qo::tbb ALIAS TBB::tbb)
  add_library(qo::lz4 ALIAS PkgConfig::QO_LZ4)
endif()

add_library(qo_gl INTERFACE)
target_link_libraries(qo_gl INTERFACE OpenGL::OpenGL OpenGL::EGL)
add_library(qo::gl ALIAS qo_gl)

# Lua 5.1 with the game's settings, built once into a cache (deps/lua).
execute_process(
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/deps/lua/build-lua.sh
  OUTPUT_VARIABLE QO_LUA_PREFIX
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _qo_lua_result)
if(NOT _qo_lua_result EQUAL 0 OR NOT EXISTS "${QO_LUA_PREFIX}/lib/liblua5.1-qo.a")
  message(FATAL_ERROR "Lua 5.1 could not be built (deps/lua/build-lua.sh); run scripts/setup")
endif()
message(STATUS "Lua 5.1 (game settings): ${QO_LUA_PREFIX}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/deps/lua/build-lua.sh
  ${CMAKE_CURRENT_SOURCE_DIR}/deps/lua/settings.sed
  ${CMAKE_CURRENT_SOURCE_DIR}/deps/lua/qo_dump.c)
add_library(qo_lua51 STATIC IMPORTED GLOBAL)
set_target_properties(qo_lua51 PROPERTIES IMPORTED_LOCATION "${QO_LUA_PREFIX}/lib/liblua5.1-qo.a")
# Our wrapper headers come first so that lua.h declares the five-argument lua_dump.
target_include_directories(qo_lua51 SYSTEM INTERFACE
  ${CMAKE_CURRENT_SOURCE_DIR}/deps/lua/include
  ${QO_LUA_PREFIX}/include)
target_link_libraries(qo_lua51 INTERFACE m ${CMAKE_DL_LIBS})
add_library(qo::lua51 ALIAS qo_lua51)
