# SPDX-License-Identifier: MIT
# Installs the built library to a scratch prefix and builds and runs both
# examples against that install only: the C one through pkg-config, the C++
# one through find_package(zep CONFIG).
#   cmake -DBINARY_DIR=<build> -DWORK_DIR=<scratch> [-DLANGS=c;cpp] -P examples/check.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  message("${out}")
endfunction()

get_filename_component(examples ${CMAKE_CURRENT_LIST_DIR} ABSOLUTE)
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix})
file(GLOB_RECURSE pc ${prefix}/*/zep.pc)
get_filename_component(pc_dir "${pc}" DIRECTORY)
file(GLOB_RECURSE so ${prefix}/*/libzep.so.1)
get_filename_component(lib_dir "${so}" DIRECTORY)

# Only the scratch prefix may satisfy the examples, never a system install.
set(ENV{PKG_CONFIG_LIBDIR} ${pc_dir})
unset(ENV{PKG_CONFIG_PATH})
if(NOT LANGS)
  set(LANGS c cpp)
endif()
foreach(lang IN LISTS LANGS)
  run(${CMAKE_COMMAND} -S ${examples}/${lang} -B ${WORK_DIR}/${lang}
      -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF
      -DCMAKE_BUILD_TYPE=Release)
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/${lang})
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${lib_dir} ${WORK_DIR}/${lang}/zep_example_${lang})
endforeach()
