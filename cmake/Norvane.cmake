# Build conventions shared by every subsystem folder.
#
#   nv_library(NAME SOURCES ... [DEPS ...])        core library, never links Qt
#   nv_gui_library(NAME SOURCES ... [DEPS ...])    Qt library of one GUI subsystem
#   nv_test(NAME SOURCES ... [DEPS ...])           GoogleTest executable run by CTest
#   nv_gui_test(NAME SOURCES ... [DEPS ...])       Qt Test executable, offscreen platform
#
# Include roots keep the layers apart (docs/architecture.md): no target sees the top of the
# repository. A core library's root links to the folders of its sources, a GUI library's root to
# the headers listed in its SOURCES; a header is found only through a library that the including
# target links, so an include against the layers fails to compile.
#   nv_fuzz(NAME SOURCES ... [DEPS ...] CORPUS dir) libFuzzer target; replay test without NV_FUZZ
#   nv_bench(NAME SOURCES ... [DEPS ...])          Google Benchmark executable, never a test

if(NV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(NV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "NV_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
add_compile_options(-Wall -Wextra)

set(NV_TEST_ENV "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
                "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
                "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
                "NV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")

# Makes the include root of `name` hold a link to each folder that holds one of `sources`.
function(nv_export_folders name)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  set(dirs "")
  foreach(source ${ARGN})
    get_filename_component(path ${source} ABSOLUTE)
    get_filename_component(dir ${path} DIRECTORY)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
    list(APPEND dirs ${rel})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  list(SORT dirs)  # a folder before the folders inside it
  foreach(rel ${dirs})
    if(NOT EXISTS ${root}/${rel})
      get_filename_component(parent ${root}/${rel} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${rel} ${root}/${rel} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} INTERFACE ${root})
  else()
    target_include_directories(${name} PUBLIC ${root})
  endif()
endfunction()

function(nv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  nv_export_folders(${name} ${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

function(nv_gui_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  foreach(source ${A_SOURCES})
    if(source MATCHES "\\.h$")
      get_filename_component(path ${source} ABSOLUTE)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${path})
      get_filename_component(dir ${root}/${rel} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${path} ${root}/${rel} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC Qt6::Widgets ${A_DEPS})
endfunction()

function(nv_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} nv_testing GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${NV_TEST_ENV}" TIMEOUT 600)
endfunction()

function(nv_gui_test name)
  if(NOT NV_GUI)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  target_link_libraries(${name} PRIVATE ${A_DEPS} nv_testing Qt6::Test)
  add_test(NAME ${name} COMMAND ${name})
  # Settings and the recently-used list of each test stay in its own folder of the build tree.
  set(home ${CMAKE_CURRENT_BINARY_DIR}/${name}.home)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;${NV_TEST_ENV}"
    TIMEOUT 600)
endfunction()

# A fuzz target defines LLVMFuzzerTestOneInput. With NV_FUZZ it becomes a libFuzzer
# program and a short run of it a test; otherwise a replay program runs the corpus once.
function(nv_fuzz name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  if(NV_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
        ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> -DSEEDS=${A_CORPUS} -DWORK=${work}
          -DSECONDS=${NV_FUZZ_SECONDS} -P ${PROJECT_SOURCE_DIR}/cmake/RunFuzzer.cmake)
    set_tests_properties(${name} PROPERTIES TIMEOUT 900)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    add_test(NAME ${name}_replay COMMAND ${name} ${A_CORPUS})
    set_tests_properties(${name}_replay PROPERTIES ENVIRONMENT "${NV_TEST_ENV}" TIMEOUT 600)
  endif()
endfunction()

function(nv_bench name)
  if(NOT NV_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
