# Debian packages, built with `cpack -G DEB` in a configured build directory: libzeltoc1 (the
# library), libzeltoc-dev (headers, CMake package, pkg-config file) and zeltoc (the tool, its
# man page and bash completion). Configure with -DCMAKE_INSTALL_PREFIX=/usr for them.
set(CPACK_PACKAGE_NAME zeltoc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The zeltoc developers <zeltoc@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/zeltoc")

set(CPACK_COMPONENTS_ALL runtime dev)
if(ZELTOC_TOOLS)
  list(APPEND CPACK_COMPONENTS_ALL tool)
endif()

set(_deb_version ${PROJECT_VERSION})
set(_deb_dir ${CMAKE_CURRENT_BINARY_DIR}/packaging)

# The library, with its symbols and shlibs files and the ldconfig trigger in its control area.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libzeltoc1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "installation tables of contents - shared library
Reads and maintains the tables of contents of installations and media:
plans installations, answers their levels and verifies their files.")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/libzeltoc1.symbols
  ${_deb_dir}/runtime/symbols COPYONLY)
file(WRITE ${_deb_dir}/runtime/shlibs "libzeltoc ${PROJECT_VERSION_MAJOR} libzeltoc1 (>= ${_deb_version})\n")
file(WRITE ${_deb_dir}/runtime/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  "${_deb_dir}/runtime/symbols;${_deb_dir}/runtime/shlibs;${_deb_dir}/runtime/triggers")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libzeltoc-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libzeltoc1 (= ${_deb_version})")
set(CPACK_COMPONENT_DEV_DESCRIPTION "installation tables of contents - development files
Headers, CMake package and pkg-config file of libzeltoc, for C and C++
programs that plan installations, answer their levels and verify their files.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME zeltoc)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION admin)
set(CPACK_COMPONENT_TOOL_DESCRIPTION "installation tables of contents - command-line tool
Lists, plans, checks and maintains installations described by tables of
contents: levels, plans with their sizes, integrity checks with checksums.")
# dpkg-shlibdeps finds libzeltoc.so.1 in the build tree; the dependency on the package that
# holds it comes from its shlibs file.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_CURRENT_BINARY_DIR})
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "libzeltoc1 (>= ${_deb_version})")

# Each package's copyright and changelog, where Debian looks for them.
execute_process(COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/changelog
  OUTPUT_FILE ${_deb_dir}/changelog.gz)
foreach(_component runtime dev tool)
  string(TOUPPER ${_component} _upper)
  set(_doc ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${_upper}_PACKAGE_NAME})
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/copyright ${_deb_dir}/changelog.gz
    DESTINATION ${_doc} COMPONENT ${_component} EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
