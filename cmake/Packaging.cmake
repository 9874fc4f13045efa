# The Debian packages (cpack -G DEB in a build tree), three from the one build, as Debian lays a
# program with a library out:
#   kestrel         the four programs and their manual pages
#   libkestrun1     libkestrun.so.1, with the private libkestrun-platform.so.1 in kestrun/ below
#                   the multiarch library folder (found through the run paths, not the loader's
#                   cache); its shlibs and symbols files and the ldconfig trigger
#   libkestrun-dev  the headers in /usr/include/kestrun, the libkestrun.so link, kestrun.pc, the
#                   CMake package and kestrun(3)
# Each carries the copyright and changelog in /usr/share/doc/<package>. Depends is computed by
# dpkg-shlibdeps from the libraries the binaries link; libkestrun1 also names libarchive, which
# the library loads on first use.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kestrel Software")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE kestrel)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kestrel developers <kestrel@localhost>")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The debugging information of a RelWithDebInfo build stays in the build tree.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(kestrel_description_tail
  "Kestrel is a suite of four terminal programs for working with files in the
spirit of an 80 x 25 text-screen PC: Hexcraft (hex editor, archive directory
viewer, file date and time editor), the Kestrel Control Center that launches
the tools, Clockset (stamps the date and time of matching files) and Tailwipe
(turns end-of-file marker bytes into blanks).")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME kestrel)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
  "text-screen file tools: hex editor, archive viewer, date stamper, EOF filter
${kestrel_description_tail}")
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
# The package's own libraries, for dpkg-shlibdeps; libkestrun1 is named through the component's
# dependency below, at this very version.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_COMPONENT_PROGRAMS_DEPENDS runtime)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libkestrun1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "file stamp, size, path and archive-listing services of Kestrel
${kestrel_description_tail}
.
This package holds the kestrun library the programs share.")
# CPack's own dpkg-shlibdeps run is left off for this package: with it CPack also writes a postinst
# and a postrm that call ldconfig, which the trigger does already. Its Depends is computed by the
# same dpkg-shlibdeps at packaging time instead (cmake/PackageDepends.cmake.in), and libarchive,
# loaded on first use rather than linked, is named at the version it asked for when it was linked.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS OFF)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/shlibs.in ${CMAKE_BINARY_DIR}/debian/shlibs @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/symbols.in ${CMAKE_BINARY_DIR}/debian/symbols @ONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${CMAKE_BINARY_DIR}/debian/shlibs ${CMAKE_BINARY_DIR}/debian/symbols ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(KESTREL_RUNTIME_FIXED_DEPENDS "libarchive13 (>= 3.3.3)")
set(KESTREL_RUNTIME_LIBRARIES
  ${CMAKE_BINARY_DIR}/bin/libkestrun.so.${PROJECT_VERSION} ${CMAKE_BINARY_DIR}/bin/libkestrun-platform.so.${PROJECT_VERSION})
configure_file(${CMAKE_CURRENT_LIST_DIR}/PackageDepends.cmake.in ${CMAKE_BINARY_DIR}/PackageDepends.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/PackageDepends.cmake)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkestrun-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "development files of the kestrun library of Kestrel
${kestrel_description_tail}
.
This package holds the headers of the kestrun library, its pkg-config and
CMake files and its manual page.")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
# kestrun(3) was in the kestrel package up to 1.20: this package takes it over from one of those.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_BREAKS "kestrel (<< 1.20.1)")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_REPLACES "kestrel (<< 1.20.1)")
# An installed tree finds its prefix from where kestrun.pc lies (${pcfiledir}/../../..), so it may
# be moved; the package's tree lies in /usr for good, and its kestrun.pc names /usr, so that
# pkg-config sees the system's library folder in -L and leaves it out.
configure_file(${CMAKE_CURRENT_LIST_DIR}/PackagePrefix.cmake.in ${CMAKE_BINARY_DIR}/PackagePrefix.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/PackagePrefix.cmake)
include(CPack)

# /usr/share/doc/<package>, which Debian asks of every package: the copyright and licence, and
# the changelog of a package that is its own upstream (changelog.gz in Debian's changelog form,
# its first entry naming the version packaged). Compressed as the manual pages are.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/debian/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
  COMMENT "Compressing the package changelog" VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
foreach(component_package IN ITEMS programs:kestrel runtime:libkestrun1 development:libkestrun-dev)
  string(REPLACE ":" ";" component_package ${component_package})
  list(GET component_package 0 component)
  list(GET component_package 1 package)
  install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()
