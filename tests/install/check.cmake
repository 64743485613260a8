# SPDX-License-Identifier: MIT
# Installs the built library to a scratch prefix and builds two consumers
# against it: one through find_package(zep CONFIG), one through pkg-config with
# a strict C11 compile of all four headers. Also checks that libzep.so needs
# nothing but libc, exports every symbol in the version node ZEP_1.0 and is
# linked with -z relro -z now; that a project adding zep with add_subdirectory
# gets the library alone, optimised, and installs a program that runs; that
# one fetching zep with FetchContent from a git URL and building shared
# libraries installs libzep.so.1 with its program; that zep builds and runs
# zepmem_test without GoogleTest and Google Benchmark; and that zep.pc
# installed for /usr names its directories plainly.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_out "${out}" PARENT_SCOPE)
  set(run_err "${err}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix})

file(GLOB_RECURSE so_files ${prefix}/*/libzep.so.1)
list(GET so_files 0 so)
run(readelf -d ${so})
string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${run_out}")
if(NOT needed STREQUAL "Shared library: [libc.so.6]")
  message(FATAL_ERROR "libzep.so needs more than libc: ${needed}")
endif()
string(FIND "${run_out}" "(SONAME)             Library soname: [libzep.so.1]" has_soname)
if(has_soname LESS 0)
  message(FATAL_ERROR "libzep.so lacks the SONAME libzep.so.1:\n${run_out}")
endif()

run(readelf --dyn-syms -W ${so})
string(REGEX MATCHALL "[^\n]*GLOBAL +DEFAULT +[0-9]+ [^\n]*" exported "${run_out}")
list(LENGTH exported n_exported)
list(FILTER exported EXCLUDE REGEX " [^ @]+@@ZEP_1\\.0$")
if(n_exported EQUAL 0 OR exported)
  list(JOIN exported "\n" exported)
  message(FATAL_ERROR "libzep.so exports symbols outside the version node ZEP_1.0:\n${exported}")
endif()

load_cache(${BINARY_DIR} READ_WITH_PREFIX zep_ ZEP_HARDEN CMAKE_C_COMPILER CMAKE_CXX_COMPILER)
# Hardened unless the build turned it off.
if("${zep_ZEP_HARDEN}" STREQUAL "" OR zep_ZEP_HARDEN)
  run(readelf -d -l -W ${so})
  if(NOT run_out MATCHES "GNU_RELRO" OR NOT run_out MATCHES "\\(FLAGS\\) +BIND_NOW")
    message(FATAL_ERROR "libzep.so is not linked with -z relro -z now:\n${run_out}")
  endif()
endif()

# CMake consumer.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/consumer -B ${WORK_DIR}/cmake-consumer
    -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-consumer)
run(${WORK_DIR}/cmake-consumer/consumer)

# pkg-config consumer, strict C11.
file(GLOB_RECURSE pc_files ${prefix}/*/zep.pc)
list(GET pc_files 0 pc)
get_filename_component(pc_dir ${pc} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run(pkg-config --cflags --libs zep)
string(STRIP "${run_out}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(gcc -std=c11 -Wall -Wextra -Werror -pedantic ${SOURCE_DIR}/tests/install/consumer/consumer.c
    -o ${WORK_DIR}/pc-consumer ${flags})
get_filename_component(so_dir ${so} DIRECTORY)
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${so_dir} ${WORK_DIR}/pc-consumer)

set(compilers -DCMAKE_C_COMPILER=${zep_CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${zep_CMAKE_CXX_COMPILER})
set(no_frameworks -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)

# Whether the installed program at exe runs with nothing but its install
# tree, and which libzep.so.1 it loads (empty when it links zep statically).
function(check_installed exe tree)
  run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${exe})
  if(NOT run_out MATCHES "consumer ok")
    message(FATAL_ERROR "${exe} does not run:\n${run_out}${run_err}")
  endif()
  run(ldd ${exe})
  set(loaded "")
  if(run_out MATCHES "libzep\\.so\\.1 => ([^ ]+)")
    get_filename_component(loaded ${CMAKE_MATCH_1} REALPATH)
  endif()
  set(loaded "${loaded}" PARENT_SCOPE)
endfunction()

# add_subdirectory(zep) in a project that names no build type, with the
# frameworks out of reach: zep's code is optimised all the same, the program
# links the static library, and the project's install is its program alone.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/subproject -B ${WORK_DIR}/subproject
    -DZEP_SOURCE_DIR=${SOURCE_DIR} -DCMAKE_EXPORT_COMPILE_COMMANDS=ON ${compilers} ${no_frameworks})
if("${run_out}${run_err}" MATCHES "GoogleTest|Google Benchmark")
  message(FATAL_ERROR "add_subdirectory(zep) looks for the test frameworks:\n${run_out}${run_err}")
endif()
file(READ ${WORK_DIR}/subproject/compile_commands.json commands)
string(REGEX MATCHALL "\"command\": \"[^\"]*src/zepmem/search\\.cpp\"" search_command "${commands}")
if(NOT search_command MATCHES " -O[23s]( |\")")
  message(FATAL_ERROR "add_subdirectory(zep) without a build type compiles zep unoptimised:\n"
                      "${search_command}")
endif()
run(${CMAKE_COMMAND} --build ${WORK_DIR}/subproject -j 4)
run(${WORK_DIR}/subproject/consumer)
run(${CMAKE_COMMAND} --install ${WORK_DIR}/subproject --prefix ${WORK_DIR}/subproject-prefix)
file(GLOB_RECURSE installed RELATIVE ${WORK_DIR}/subproject-prefix ${WORK_DIR}/subproject-prefix/*)
if(NOT installed STREQUAL "bin/consumer")
  message(FATAL_ERROR "add_subdirectory(zep) installs more than the program:\n${installed}")
endif()
check_installed(${WORK_DIR}/subproject-prefix/bin/consumer ${WORK_DIR}/subproject-prefix)
if(loaded)
  message(FATAL_ERROR "add_subdirectory(zep) links the shared library: ${loaded}")
endif()

# FetchContent from a git repository (a commit of a scratch copy of these
# sources, reached through a file:// URL), building shared libraries: the
# project's install carries libzep.so.1 and its program uses that copy.
set(repo ${WORK_DIR}/zep.git-src)
file(COPY ${SOURCE_DIR}/ DESTINATION ${repo} PATTERN .git EXCLUDE PATTERN build EXCLUDE)
set(git git -C ${repo} -c user.name=zep -c user.email=zep@zep.invalid -c commit.gpgsign=false)
run(${git} init -q)
run(${git} add -A)
run(${git} commit -q -m "zep sources under test")
run(${git} rev-parse HEAD)
string(STRIP "${run_out}" commit)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/fetchcontent -B ${WORK_DIR}/fetchcontent
    -DZEP_GIT_REPOSITORY=file://${repo} -DZEP_GIT_TAG=${commit} -DBUILD_SHARED_LIBS=ON
    -DCMAKE_BUILD_TYPE=Release ${compilers} ${no_frameworks})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/fetchcontent -j 4)
set(fc_prefix ${WORK_DIR}/fetchcontent-prefix)
run(${CMAKE_COMMAND} --install ${WORK_DIR}/fetchcontent --prefix ${fc_prefix})
file(GLOB_RECURSE installed RELATIVE ${fc_prefix} ${fc_prefix}/*)
list(FILTER installed EXCLUDE REGEX "^bin/consumer$|^lib[^/]*/libzep\\.so\\.1(\\.[0-9]+\\.[0-9]+)?$")
if(installed)
  message(FATAL_ERROR "FetchContent of zep installs more than program and libzep.so.1:\n${installed}")
endif()
check_installed(${fc_prefix}/bin/consumer ${fc_prefix})
file(GLOB_RECURSE fc_so ${fc_prefix}/*/libzep.so.1)
get_filename_component(fc_so "${fc_so}" REALPATH)
if(NOT loaded OR NOT loaded STREQUAL fc_so)
  message(FATAL_ERROR "the installed program does not load the installed libzep.so.1 (${fc_so}) "
                      "but \"${loaded}\"")
endif()

# zep on its own without the frameworks: it says once per framework what is
# missing and builds and runs zepmem_test.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/bare -DZEP_WERROR=ON
                        -DCMAKE_INSTALL_PREFIX=/usr ${compilers} ${no_frameworks}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zep does not configure without the frameworks:\n${out}\n${err}")
endif()
foreach(package libgtest-dev libbenchmark-dev)
  string(REGEX MATCHALL "${package}" said "${out}${err}")
  list(LENGTH said n_said)
  if(NOT n_said EQUAL 1)
    message(FATAL_ERROR "configuring names ${package} ${n_said} times, not once:\n${out}\n${err}")
  endif()
endforeach()
run(${CMAKE_COMMAND} --build ${WORK_DIR}/bare -j 4)
run(${WORK_DIR}/bare/zepmem_test)

# Installed for /usr (as a package is), zep.pc names its directories plainly,
# so pkg-config leaves the system's include and library directories out.
run(${CMAKE_COMMAND} -E env DESTDIR=${WORK_DIR}/bare-root
    ${CMAKE_COMMAND} --install ${WORK_DIR}/bare)
file(GLOB_RECURSE pc ${WORK_DIR}/bare-root/usr/*/zep.pc)
file(STRINGS "${pc}" pc_prefix REGEX "^prefix=")
if(NOT pc_prefix STREQUAL "prefix=/usr")
  message(FATAL_ERROR "zep.pc for /usr says \"${pc_prefix}\", not prefix=/usr")
endif()
get_filename_component(pc_dir "${pc}" DIRECTORY)
run(${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_PATH PKG_CONFIG_LIBDIR=${pc_dir}
    pkg-config --cflags --libs zep)
string(STRIP "${run_out}" flags)
if(NOT flags STREQUAL "-lzep")
  message(FATAL_ERROR "pkg-config gives \"${flags}\" for zep installed to /usr, not -lzep")
endif()
message(STATUS "install tree, CMake package, pkg-config file, add_subdirectory, FetchContent, "
               "the build without test frameworks and zep.pc for /usr work")
