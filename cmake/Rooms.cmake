# The rooms of the code, each a library from its own CMakeLists.txt, for
# every build (native, Windows, WebAssembly, the benchmarks): the one list
# of their sources. The caller first defines the interface libraries
# veltrask_libpng, veltrask_giflib and veltrask_libwebp: the PNG, GIF and
# WebP libraries as that build has them.
get_filename_component(veltrask_top "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
foreach(library veltrask_libpng veltrask_giflib veltrask_libwebp)
  if(NOT TARGET ${library})
    message(FATAL_ERROR "${library} is not defined: the build that includes Rooms.cmake defines it first")
  endif()
endforeach()

# The version's one home is the main project's project() call.
file(STRINGS ${veltrask_top}/CMakeLists.txt version_line REGEX "^project\\(veltrask VERSION ")
string(REGEX REPLACE "^project\\(veltrask VERSION ([0-9.]+).*" "\\1" VELTRASK_VERSION "${version_line}")
if(NOT VELTRASK_VERSION MATCHES "^[0-9.]+$")
  message(FATAL_ERROR "no project(veltrask VERSION ...) in ${veltrask_top}/CMakeLists.txt")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${veltrask_top}/CMakeLists.txt)

add_subdirectory(${veltrask_top}/image ${CMAKE_BINARY_DIR}/rooms/image)
add_subdirectory(${veltrask_top}/list ${CMAKE_BINARY_DIR}/rooms/list)
add_subdirectory(${veltrask_top}/app ${CMAKE_BINARY_DIR}/rooms/app)
add_subdirectory(${veltrask_top}/search ${CMAKE_BINARY_DIR}/rooms/search)
