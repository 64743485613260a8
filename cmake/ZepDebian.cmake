# SPDX-License-Identifier: MIT
# The Debian packages, built by cpack in a build of the deb preset (prefix
# /usr, multiarch library directory, ZEP_DEB=ON):
#   libzep1     the shared library, with its shlibs and symbols files and
#               dpkg's ldconfig trigger
#   libzep-dev  headers, static library, CMake package and pkg-config file
#   zep-tools   zepmem_test and its manual page
# Every package carries the DEP-5 copyright file made from LICENSE and the
# Debian changelog of packaging/debian/changelog.
set(zep_deb_src ${PROJECT_SOURCE_DIR}/packaging/debian)
set(zep_deb_bin ${PROJECT_BINARY_DIR}/debian)
set(zep_deb_packages libzep1 libzep-dev zep-tools)
set(zep_deb_components runtime dev tools)

# The changelog's newest entry names the version the packages carry: the
# project's version plus the Debian revision, so neither is stated twice.
file(STRINGS ${zep_deb_src}/changelog zep_deb_top LIMIT_COUNT 1)
if(NOT zep_deb_top MATCHES "^zep \\(([^)-]+)-([^)]+)\\) ")
  message(FATAL_ERROR "packaging/debian/changelog: cannot read the newest entry: ${zep_deb_top}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/debian/changelog starts at ${CMAKE_MATCH_1}, the project is "
                      "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
endif()
set(zep_deb_revision ${CMAKE_MATCH_2})

# The shlibs file asks for the oldest release that has every symbol: the
# newest minimum version in the symbols file, not the version being built.
set(zep_deb_symbols ${PROJECT_SOURCE_DIR}/abi/libzep1.symbols)
file(STRINGS ${zep_deb_symbols} zep_symbol_lines REGEX "^ ")
set(zep_abi_version 0)
foreach(line IN LISTS zep_symbol_lines)
  if(line MATCHES " ([0-9][^ ]*)$" AND CMAKE_MATCH_1 VERSION_GREATER zep_abi_version)
    set(zep_abi_version ${CMAKE_MATCH_1})
  endif()
endforeach()
file(WRITE ${zep_deb_bin}/shlibs "libzep ${PROJECT_VERSION_MAJOR} libzep1 (>= ${zep_abi_version})\n")
configure_file(${zep_deb_symbols} ${zep_deb_bin}/symbols COPYONLY)
configure_file(${zep_deb_src}/triggers ${zep_deb_bin}/triggers COPYONLY)

if(ZEP_DEB)
  # DEP-5 copyright: the licence text of LICENSE, indented, blank lines as " .".
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE zep_license_lines)
  set(zep_license_body "")
  set(zep_in_text OFF)
  foreach(line IN LISTS zep_license_lines)
    if(line MATCHES "^Permission is hereby granted")
      set(zep_in_text ON)
    endif()
    if(zep_in_text)
      if(line STREQUAL "")
        string(APPEND zep_license_body " .\n")
      else()
        string(APPEND zep_license_body " ${line}\n")
      endif()
    endif()
  endforeach()
  string(STRIP "${zep_license_body}" zep_license_body)
  set(zep_license_body " ${zep_license_body}")
  configure_file(${zep_deb_src}/copyright.in ${zep_deb_bin}/copyright @ONLY)

  set(zep_deb_changelog ${zep_deb_bin}/changelog.Debian.gz)
  add_custom_command(OUTPUT ${zep_deb_changelog}
    COMMAND gzip -9 -n -c ${zep_deb_src}/changelog > ${zep_deb_changelog}
    DEPENDS ${zep_deb_src}/changelog VERBATIM)
  add_custom_target(zep_deb_changelog ALL DEPENDS ${zep_deb_changelog})
  foreach(component package IN ZIP_LISTS zep_deb_components zep_deb_packages)
    install(FILES ${zep_deb_bin}/copyright ${zep_deb_changelog}
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  endforeach()
endif()

# Descriptions keep lines below 80 columns, as Debian's tools show them.
set(zep_deb_about "zep is a small library of low-level building blocks for Linux on x86-64:
fills, searches and checksums over arrays of 8- to 64-bit elements, each in
portable, scalar and SSE2 versions chosen by timing on first use; text, date,
number and system routines; and operations on bit strings.
.")

set(CPACK_PACKAGE_NAME zep)
set(CPACK_PACKAGE_VENDOR "zep developers")
set(CPACK_PACKAGE_CONTACT "${ZEP_MAINTAINER}")
# Each package has a synopsis of its own (the first line of its component's
# description); CPack would put a shared summary in front of all three.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${zep_deb_components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${zep_deb_revision})
set(CPACK_DEBIAN_PACKAGE_SOURCE zep)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libzep1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${zep_deb_bin}/shlibs ${zep_deb_bin}/symbols ${zep_deb_bin}/triggers)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "memory, text and bit primitives for x86-64 - shared library
${zep_deb_about}
This package contains the shared library libzep.so.1.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libzep-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libzep1 (= ${PROJECT_VERSION}-${zep_deb_revision})")
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "memory, text and bit primitives for x86-64 - development files
${zep_deb_about}
This package contains the C11 and C++ headers, the static library, the CMake
package zep and the pkg-config file zep.pc.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME zep-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "verification and benchmark program for the zep memory primitives
${zep_deb_about}
This package contains zepmem_test, which checks every search and checksum
implementation on a 32 KiB pattern and prints a table of their times and
throughputs.")
# CPack gives a package with a library in /usr/lib a postinst and postrm that
# run ldconfig; libzep1 uses dpkg's trigger instead, so they come out again.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebRemoveLdconfigScripts.cmake)
set(CPACK_ZEP_DEB ${ZEP_DEB})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake)
include(CPack)
