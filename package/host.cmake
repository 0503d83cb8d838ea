# Installing the host build, and the Debian package made from the same rules:
#   cmake --install build --prefix P   every recorded program (add_program: keepup,
#                                      redater) and the archiver's name of its
#                                      own (ARCHIVER_NAME) in P/bin, the archiver itself
#                                      as PKZIP.EXE in the private directory
#                                      (HOST_PRIVATE_DIR, P/libexec/keepup-redater),
#                                      every man page of man/ in P/share/man/man1, the
#                                      README, copyright and changelog in
#                                      P/share/doc/keepup-redater
#   cpack --config build/CPackConfig.cmake   build/keepup-redater_<version>_<arch>.deb
include(GNUInstallDirs)
set(PACKAGE_NAME keepup-redater)
set(PACKAGE_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PACKAGE_NAME})
set(PACKAGE_CONTACT "KEEPUP and REDATER maintainers <maintainers@keepup-redater.example>"
    CACHE STRING "Maintainer of the Debian package")

# Every program that add_program recorded.
get_property(programs GLOBAL PROPERTY CORE_PROGRAMS)
install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages and the changelog are installed compressed, as Debian keeps them.
set(package_out ${CMAKE_BINARY_DIR}/package)
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)
release_time(RELEASE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000")
configure_file(${CMAKE_CURRENT_LIST_DIR}/deb/changelog.in ${package_out}/changelog @ONLY)
# KEEPUP runs PKZIP.EXE, which the host view shows last on PATH from the private
# directory (the archiver's pkzip.exe, as in the build tree); users run the same file by
# a name no other package uses, a link to it. The host view takes a link for a system
# file and runs none, so the file itself lies in the private directory.
install(TARGETS pkzip RUNTIME DESTINATION ${HOST_PRIVATE_DIR})
get_target_property(archiver_file pkzip OUTPUT_NAME)
file(RELATIVE_PATH archiver_link /${CMAKE_INSTALL_BINDIR} /${HOST_PRIVATE_DIR}/${archiver_file})
file(CREATE_LINK ${archiver_link} ${package_out}/${ARCHIVER_NAME} SYMBOLIC)
install(FILES ${package_out}/${ARCHIVER_NAME} DESTINATION ${CMAKE_INSTALL_BINDIR})
file(GLOB MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
set(compressed_pages)
foreach(source ${MAN_PAGES} ${package_out}/changelog)
    get_filename_component(name ${source} NAME)
    set(out ${package_out}/${name}.gz)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${out}
                -P ${CMAKE_CURRENT_LIST_DIR}/gzip.cmake
        DEPENDS ${source} ${CMAKE_CURRENT_LIST_DIR}/gzip.cmake)
    if(source IN_LIST MAN_PAGES)
        list(APPEND compressed_pages ${out})
    endif()
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed_pages} ${package_out}/changelog.gz)
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/deb/copyright
              ${package_out}/changelog.gz
        DESTINATION ${PACKAGE_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "archive recently changed files and re-stamp files, DOS style")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "KEEPUP gathers the files changed since a date and time into an archive
through a PKZIP-compatible archiver; REDATER sets the date and time of the
files that match a mask. Both are DOS command-line utilities; this package
holds their Linux build, which shows the working directory (or the directory
named by DOSDRIVE) as DOS drive C: with 8.3 names and 2-second stamps.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are computed from the programs' shared libraries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)
