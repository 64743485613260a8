# SPDX-License-Identifier: MIT
# Installs the built library to a scratch prefix and builds two consumers
# against it: one through find_package(zep CONFIG), one through pkg-config with
# a strict C11 compile of all four headers. Also checks that libzep.so needs
# nothing but libc, exports every symbol in the version node ZEP_1.0 and is
# linked with -z relro -z now; that a project adding zep with add_subdirectory
# gets the library alone; and that zep builds and runs zepmem_test without
# GoogleTest and Google Benchmark.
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

# add_subdirectory(zep) in another project, with the frameworks out of reach.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/subproject -B ${WORK_DIR}/subproject
    -DZEP_SOURCE_DIR=${SOURCE_DIR} ${compilers} ${no_frameworks})
if("${run_out}${run_err}" MATCHES "GoogleTest|Google Benchmark")
  message(FATAL_ERROR "add_subdirectory(zep) looks for the test frameworks:\n${run_out}${run_err}")
endif()
run(${CMAKE_COMMAND} --build ${WORK_DIR}/subproject -j 4)
run(${WORK_DIR}/subproject/consumer)
run(${CMAKE_COMMAND} --install ${WORK_DIR}/subproject --prefix ${WORK_DIR}/subproject-prefix)
file(GLOB_RECURSE leaked ${WORK_DIR}/subproject-prefix/*)
if(leaked)
  message(FATAL_ERROR "add_subdirectory(zep) installs zep's files:\n${leaked}")
endif()

# zep on its own without the frameworks: it says once per framework what is
# missing and builds and runs zepmem_test.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/bare -DZEP_WERROR=ON
                        ${compilers} ${no_frameworks}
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
message(STATUS "install tree, CMake package, pkg-config file, add_subdirectory and the build "
               "without test frameworks work")
