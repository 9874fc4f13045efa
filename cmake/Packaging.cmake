# The Debian package (cpack -G DEB in a build tree): the four programs, libkestrun.so with the
# private libkestrun-platform.so, the headers, the pkg-config and CMake files, the manual pages
# and the copyright and changelog, everything under /usr. Depends is computed by dpkg-shlibdeps
# from the shared libraries the programs and libraries actually link, and names libarchive,
# which they load.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kestrel Software")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-screen file tools: hex editor, archive viewer, date stamper, EOF filter")
set(CPACK_PACKAGE_DESCRIPTION
  "Kestrel is a suite of four terminal programs for working with files in the
spirit of an 80 x 25 text-screen PC: Hexcraft (hex editor, archive directory
viewer, file date and time editor), the Kestrel Control Center that launches
the tools, Clockset (stamps the date and time of matching files) and Tailwipe
(turns end-of-file marker bytes into blanks). It also holds the kestrun
library they share, with its header, pkg-config and CMake files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kestrel developers <kestrel@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libarchive is loaded on first use rather than linked, so dpkg-shlibdeps does not see it; this is
# the version it asked for when it was linked. The rest are added to this by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libarchive13 (>= 3.3.3)")
# The debugging information of a RelWithDebInfo build stays in the build tree.
set(CPACK_STRIP_FILES ON)
# The package's own libraries, for dpkg-shlibdeps, which looks for them in the staging tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# A shlibs file for libkestrun.so.1, and the ldconfig trigger that a package putting libraries in
# /usr/lib must activate so that the loader's cache is brought up to date. (CPack also writes a
# postinst and a postrm that call ldconfig themselves; the trigger does not mind them.)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# /usr/share/doc/kestrel, which Debian asks of every package: the copyright and licence, and the
# changelog of a package that is its own upstream (changelog.gz in Debian's changelog form, its
# first entry naming the version packaged). Compressed as the manual pages are.
set(KESTREL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrel)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/debian/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
  COMMENT "Compressing the package changelog" VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz
  DESTINATION ${KESTREL_DOC_DIR})
