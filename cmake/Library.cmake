# The search as a library for other programs: libveltrask.a, one archive of
# the image, list and search rooms' objects (compiled once, for the tools
# and for it), the public headers under include/veltrask with the paths
# they include each other by, a CMake package (veltrask::veltrask) and
# veltrask.pc.
include(CMakePackageConfigHelpers)

set(VELTRASK_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(VELTRASK_VERSION_MINOR ${PROJECT_VERSION_MINOR})
if(VELTRASK_VERSION_MINOR STREQUAL "")
  set(VELTRASK_VERSION_MINOR 0)
endif()
configure_file(${PROJECT_SOURCE_DIR}/include/veltrask/veltrask.h.in
  ${PROJECT_BINARY_DIR}/include/veltrask/veltrask.h @ONLY)

add_library(veltrask_library STATIC
  $<TARGET_OBJECTS:veltrask_image> $<TARGET_OBJECTS:veltrask_list> $<TARGET_OBJECTS:veltrask_search>)
# libveltrask.a, veltrask::veltrask for the programs that link it; the
# console tool has the name veltrask among the targets.
set_target_properties(veltrask_library PROPERTIES OUTPUT_NAME veltrask EXPORT_NAME veltrask LINKER_LANGUAGE CXX)
add_library(veltrask::veltrask ALIAS veltrask_library)
# <veltrask/veltrask.h> from the first folder; the headers' own includes
# ("image/Failure.h", "search/ListFinder.h") from the second.
target_include_directories(veltrask_library INTERFACE
  $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/veltrask>)
target_compile_features(veltrask_library INTERFACE cxx_std_17)
# Installed, libwebp is veltrask::libwebp, which veltraskConfig.cmake makes:
# it has no CMake package of its own.
target_link_libraries(veltrask_library INTERFACE PNG::PNG GIF::GIF
  $<BUILD_INTERFACE:${WEBP_LIBRARY}> $<INSTALL_INTERFACE:veltrask::libwebp>)
# Objects built with the sanitizers call their runtime: so must a program
# that links them, through either way of finding the library.
set(VELTRASK_PC_LINK_OPTIONS "")
if(VELTRASK_SANITIZE)
  target_link_options(veltrask_library INTERFACE -fsanitize=address,undefined)
  set(VELTRASK_PC_LINK_OPTIONS " -fsanitize=address,undefined")
endif()

set(veltrask_headers_dir ${CMAKE_INSTALL_INCLUDEDIR}/veltrask)
install(FILES ${PROJECT_BINARY_DIR}/include/veltrask/veltrask.h DESTINATION ${veltrask_headers_dir})
# The public headers, FindList.h and AnswerJson.h, and every header they
# include.
install(FILES search/FindList.h search/AnswerJson.h search/ListFinder.h search/Overview.h
  search/PictureKind.h search/PictureRows.h
  DESTINATION ${veltrask_headers_dir}/search)
install(FILES image/Failure.h image/ByteSource.h DESTINATION ${veltrask_headers_dir}/image)
install(FILES list/GrfidList.h DESTINATION ${veltrask_headers_dir}/list)

set(veltrask_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/veltrask)
install(TARGETS veltrask_library EXPORT veltraskTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT veltraskTargets NAMESPACE veltrask:: DESTINATION ${veltrask_cmake_dir})
# A request is met by this version or a later one of the same major
# number: a new major number may change the functions.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/veltraskConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES cmake/veltraskConfig.cmake ${PROJECT_BINARY_DIR}/veltraskConfigVersion.cmake
  DESTINATION ${veltrask_cmake_dir})

# veltrask.pc finds its prefix from where it lies, as the CMake package
# does, so that an installed tree can be moved (the tarball's, one
# installed with --prefix).
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(VELTRASK_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH veltrask_pc_to_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" veltrask_pc_to_prefix "${veltrask_pc_to_prefix}")
  set(VELTRASK_PC_PREFIX "\${pcfiledir}/${veltrask_pc_to_prefix}")
endif()
configure_file(cmake/veltrask.pc.in ${PROJECT_BINARY_DIR}/veltrask.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/veltrask.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# Where the README's link finds it.
install(FILES doc/library.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)
