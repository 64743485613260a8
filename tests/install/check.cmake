# Installs the built library to a scratch prefix and builds two consumers
# against it: one through find_package(zep CONFIG), one through pkg-config with
# a strict C11 compile of all four headers. Also checks that libzep.so needs
# nothing but libc.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_out "${out}" PARENT_SCOPE)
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
message(STATUS "install tree, CMake package and pkg-config file work")
