# The VELTRASK library's CMake package:
#   find_package(veltrask 2.0 CONFIG REQUIRED)
#   target_link_libraries(program PRIVATE veltrask::veltrask)
# veltrask::veltrask is libveltrask.a with its headers and the libraries it
# calls: libpng, giflib and libwebp.
include(CMakeFindDependencyMacro)
find_dependency(PNG)
find_dependency(GIF)
# libwebp has no CMake package on every system (Debian's has none): its
# library is looked for as the build looked for it. The headers need none
# of its own.
if(NOT TARGET veltrask::libwebp)
  find_library(VELTRASK_WEBP_LIBRARY NAMES webp libwebp webpdecoder)
  if(NOT VELTRASK_WEBP_LIBRARY)
    set(veltrask_FOUND FALSE)
    set(veltrask_NOT_FOUND_MESSAGE "libwebp not found (Debian: libwebp-dev; elsewhere give its prefix in CMAKE_PREFIX_PATH)")
    return()
  endif()
  add_library(veltrask::libwebp UNKNOWN IMPORTED)
  set_target_properties(veltrask::libwebp PROPERTIES IMPORTED_LOCATION "${VELTRASK_WEBP_LIBRARY}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/veltraskTargets.cmake)
