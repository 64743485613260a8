# SPDX-License-Identifier: MIT
# zep built by a parent project with link-time optimisation and zep's install
# rules (tests/install/parent), with the static library as zep::zep or, for
# each ON in SHARED, the shared one: the parent's position-independent and
# fixed-address programs, linked statically and dynamically, get every slot
# right; its install holds the headers, the library it built, the CMake
# package and zep.pc; and a consumer of that install, itself optimised at
# link time, builds and runs.
#   cmake -DSOURCE_DIR=.. -DWORK_DIR=.. -DC_COMPILER=.. -DCXX_COMPILER=..
#         -DSHARED="OFF;ON" -P parent.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(common -DCMAKE_BUILD_TYPE=Release -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
foreach(shared ${SHARED})
  set(build ${WORK_DIR}/shared-${shared})
  set(prefix ${WORK_DIR}/prefix-${shared})
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/parent -B ${build}
      -DZEP_SOURCE_DIR=${SOURCE_DIR} -DZEP_INSTALL=ON -DBUILD_SHARED_LIBS=${shared} ${common})
  run(${CMAKE_COMMAND} --build ${build} -j 4)
  foreach(program static_pie_ON static_pie_OFF shared_pie_ON shared_pie_OFF)
    set(exe ${build}/slots_${program})
    run(${exe})
    if(NOT run_out MATCHES "slots ok")
      message(FATAL_ERROR "${exe}: ${run_out}")
    endif()
    # The programs are what they say: a position-independent one is a
    # shared object to the loader, a fixed-address one an executable.
    run(readelf -h ${exe})
    if(program MATCHES "_ON$")
      set(type DYN)
    else()
      set(type EXEC)
    endif()
    if(NOT run_out MATCHES "Type: +${type} ")
      message(FATAL_ERROR "${exe} is not of type ${type}:\n${run_out}")
    endif()
    run(ldd ${exe})
    if(program MATCHES "^shared" AND NOT run_out MATCHES "libzep\\.so\\.1 => ")
      message(FATAL_ERROR "${exe} does not load libzep.so.1:\n${run_out}")
    elseif(program MATCHES "^static" AND run_out MATCHES "libzep")
      message(FATAL_ERROR "${exe} loads libzep although it links the static library:\n${run_out}")
    endif()
  endforeach()

  run(${CMAKE_COMMAND} --install ${build} --prefix ${prefix})
  file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
  if(shared)
    set(library "lib[^/]*/libzep\\.so(\\.1(\\.[0-9]+\\.[0-9]+)?)?")
  else()
    set(library "lib[^/]*/libzep\\.a")
  endif()
  foreach(want "include/zepmem\\.h" "include/zeptool\\.h" "include/zepbits\\.h"
          "include/zeptypes\\.h" "${library}" "lib[^/]*/cmake/zep/zepConfig\\.cmake"
          "lib[^/]*/cmake/zep/zepTargets\\.cmake" "lib[^/]*/pkgconfig/zep\\.pc")
    list(FILTER installed EXCLUDE REGEX "^${want}$")
    # What is left must not be another library kind.
  endforeach()
  list(FILTER installed EXCLUDE REGEX "^lib[^/]*/cmake/zep/zep(ConfigVersion|Targets-release)\\.cmake$")
  list(FILTER installed EXCLUDE REGEX "^share/doc/zep/LICENSE$")
  if(installed)
    message(FATAL_ERROR "the parent's install holds what it should not:\n${installed}")
  endif()
  foreach(want include/zepmem.h lib/cmake/zep/zepConfig.cmake lib/pkgconfig/zep.pc)
    if(NOT EXISTS ${prefix}/${want})
      message(FATAL_ERROR "the parent's install lacks ${want}")
    endif()
  endforeach()
  file(GLOB lib_files ${prefix}/lib/libzep.*)
  if(NOT lib_files)
    message(FATAL_ERROR "the parent's install holds no library")
  endif()

  set(consumer ${WORK_DIR}/consumer-${shared})
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/consumer -B ${consumer}
      -DCMAKE_PREFIX_PATH=${prefix} ${common})
  run(${CMAKE_COMMAND} --build ${consumer})
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib ${consumer}/consumer)
  if(NOT run_out MATCHES "consumer ok")
    message(FATAL_ERROR "the installed consumer does not run:\n${run_out}")
  endif()
endforeach()
message(STATUS "a parent's LTO build of zep, its programs (PIE and not, static and shared) and its install work")
