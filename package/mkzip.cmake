# mkzip, the host tool that writes the release archives (package/dos/mkzip.cpp says how),
# over the build machine's libzip: ${MKZIP} is the program, made by the target mkzip_tool.
# Through pkg-config: Debian's CMake file for libzip also wants its command-line tools.
include(${CMAKE_SOURCE_DIR}/cmake/host-tool.cmake)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED libzip>=1.6)  # zip_file_set_dostime
add_host_tool(mkzip SOURCES ${CMAKE_SOURCE_DIR}/package/dos/mkzip.cpp ${CMAKE_SOURCE_DIR}/common/stamp.cpp
              FLAGS -I${CMAKE_SOURCE_DIR}/common ${LIBZIP_CFLAGS} LIBS ${LIBZIP_LDFLAGS})
set(MKZIP ${CMAKE_CURRENT_BINARY_DIR}/mkzip)
