# Helpers shared by every folder's CMakeLists.txt.

# Leaks that Qt and fontconfig keep on purpose until exit; the gui tests name this file.
set(SUITE_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/lsan-suppressions.txt)
# The same path as a sanitizer option's value: quoted, since the options are split at blanks and
# colons, which a checkout's path may hold.
set(SUITE_LSAN_OPTION_PATH "\"${SUITE_LSAN_SUPPRESSIONS}\"")

# suite_included_headers(<out> <file> ...) lists the headers of the standard library, GoogleTest
# and Qt that the files include: what a target precompiles. Project headers and C headers are
# left to the sources, which include them themselves.
function(suite_included_headers out)
  set(headers)
  foreach(source IN LISTS ARGN)
    file(STRINGS ${source} lines REGEX "^#include <")
    foreach(line IN LISTS lines)
      if(line MATCHES "^#include <((gtest|gmock)/[a-z_-]+\\.h|[a-z_]+|Q[A-Z][A-Za-z]*)>")
        list(APPEND headers <${CMAKE_MATCH_1}>)
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES headers)
  list(SORT headers)
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# suite_precompile(<target> <units> <file> ...) gives a C++ target of <units> translation units
# a precompiled header of what the files include (suite_included_headers). It costs about what
# parsing its headers once does, so it pays for itself only where three translation units or more
# would parse them. Every translation unit of the target then includes all of these headers
# first, also those that its own files do not include.
function(suite_precompile target units)
  suite_included_headers(headers ${ARGN})
  if(units LESS 3 OR NOT headers)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  # The compiler cache takes compilations with a precompiled header only when told that the
  # header's macros and time stamps may be trusted.
  if(SUITE_CCACHE)
    set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
                 CCACHE_SLOPPINESS=pch_defines,time_macros ${SUITE_CCACHE})
  endif()
endfunction()

# Sources a library of the sanitizer build compiles in one translation unit.
set(SUITE_LIBRARY_UNITY_BATCH 16)

# suite_library(<target> [LIBS ...] [PRIVATE_LIBS ...] [EXCLUDE names] [UNITY_EXCLUDE names])
# builds every .cpp/.c file of the current folder (not of its sub-folders) but those in EXCLUDE
# into one static library. Includes name their folder from the repository root
# ("platform/kit/KitImage.h"), the one include root of the project. UNITY_EXCLUDE names (by path
# from the folder) the sources that the sanitizer build compiles alone, for instance one whose
# names in its anonymous namespace are also another file's; a name that is no file is an error,
# in every build, as it would leave its file in a batch unnoticed.
function(suite_library target)
  cmake_parse_arguments(L "" "" "LIBS;PRIVATE_LIBS;EXCLUDE;UNITY_EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(ex IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  foreach(name IN LISTS L_UNITY_EXCLUDE)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name})
      message(FATAL_ERROR "suite_library(${target}): UNITY_EXCLUDE names no file: ${name}")
    endif()
  endforeach()
  # The sanitizer build, which only the tests run, compiles a library's sources in batches, as
  # it does the tests'; the libraries of the other builds (the fuzzers' build too) keep one object
  # a source.
  if(SUITE_SANITIZER_BUILD AND NOT SUITE_FUZZERS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${SUITE_LIBRARY_UNITY_BATCH})
    foreach(name IN LISTS L_UNITY_EXCLUDE)
      set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/${name}
                   PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
  target_link_libraries(${target} PUBLIC ${L_LIBS} PRIVATE ${L_PRIVATE_LIBS})
endfunction()

# suite_folders(<target> SUBDIRS <sub> ... [LIBS ...]) builds each listed sub-folder, whose
# library is named after its path (demo/ui/app -> demo_ui_app), and makes <target> an interface
# library over all of them (and LIBS), for the users of the whole folder.
function(suite_folders target)
  cmake_parse_arguments(S "" "" "SUBDIRS;LIBS" ${ARGN})
  add_library(${target} INTERFACE)
  file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${here}")
  foreach(sub IN LISTS S_SUBDIRS)
    add_subdirectory(${sub})
    target_link_libraries(${target} INTERFACE ${prefix}_${sub})
  endforeach()
  target_link_libraries(${target} INTERFACE ${S_LIBS})
endfunction()

# The options of the tests' own code (test files, their shared helpers, the suite's main), after
# the build type's: the optimisations meant for debugging, which compile in about half the time
# of the build's own level and still keep the test code quick, and line tables only, which is what
# a failure's backtrace needs. The libraries and programs a test links keep the build's options.
# The exception is the header code of the libraries that the test code compiles too (inline
# functions, templates): a test program takes its copy from the test objects, which come first on
# its link line, also where the libraries' own code calls it without inlining it.
set(SUITE_TEST_CODE_OPTIONS -Og -g1)
# In the sanitizer build the test code keeps the address sanitizer, which guards the buffers it
# hands to the libraries; the undefined-behaviour checks, which cost a third of its compile time,
# are left to the libraries' code, but for that header code.
if(SUITE_SANITIZER_BUILD)
  list(APPEND SUITE_TEST_CODE_OPTIONS -fno-sanitize=undefined)
endif()

# The main of every test program: runs the tests of one source file when given --suite-file.
set(SUITE_TEST_MAIN_SOURCE ${CMAKE_CURRENT_LIST_DIR}/SuiteTestMain.cpp)

# A test file that changes the whole process when the program starts - a global test
# environment, a replaced operator new or delete, an environment variable set by a static
# initialiser, its own main - gets a test program of its own, so that its change reaches no
# other file's tests.
string(CONCAT SUITE_OWN_PROGRAM_REGEX "AddGlobalTestEnvironment|operator new|operator delete|"
       "[^A-Za-z_]main\\(|^[^ \t/].*[^A-Za-z_](setenv|putenv|unsetenv)\\(")

# Every test program that the build builds by default, and through their dependencies every
# program a test runs: the sanitizer build builds this target only (its build preset), as it runs
# nothing else.
add_custom_target(suite_tests)

# Test programs compile their sources in batches of this many files, one translation unit each
# (a unity build): GoogleTest's, Qt's and the project's headers are then read once a batch
# instead of once a file, and the functions they instantiate compiled once.
set(SUITE_TEST_UNITY_BATCH 8)

# suite_test_program(<target> SOURCES ... [LIBS ...] [DEFINITIONS ...] [UNITY_EXCLUDE names]
# [EXCLUDE_FROM_ALL]) builds one GoogleTest program with the suite's main. A program of several
# sources is a unity build, with precompiled headers once it has three translation units or more:
# a source named (file name) in UNITY_EXCLUDE is compiled alone, for instance one whose names in
# its anonymous namespace are also another file's. The libraries the program links keep their
# own options.
function(suite_test_program target)
  cmake_parse_arguments(T "EXCLUDE_FROM_ALL" "" "SOURCES;LIBS;DEFINITIONS;UNITY_EXCLUDE" ${ARGN})
  if(NOT TARGET suite_test_main)
    add_library(suite_test_main OBJECT ${SUITE_TEST_MAIN_SOURCE})
    target_link_libraries(suite_test_main PUBLIC GTest::gtest)
    target_compile_options(suite_test_main PRIVATE ${SUITE_TEST_CODE_OPTIONS})
  endif()
  set(exclude)
  if(T_EXCLUDE_FROM_ALL)
    set(exclude EXCLUDE_FROM_ALL)
  else()
    add_dependencies(suite_tests ${target})
  endif()
  add_executable(${target} ${exclude} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock suite_test_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  # Where the test finds its scripts and data (not __FILE__, which a compiler cache may
  # make relative).
  set(test_dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    set(test_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  target_compile_definitions(${target} PRIVATE SUITE_TEST_SOURCE_DIR="${test_dir}"
                             ${T_DEFINITIONS})
  target_compile_options(${target} PRIVATE ${SUITE_TEST_CODE_OPTIONS})
  # A program that the test runs, named by its path in a definition, is built before the test.
  foreach(definition IN LISTS T_DEFINITIONS)
    if(definition MATCHES "\\$<TARGET_FILE:([^>]+)>")
      add_dependencies(${target} ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(LENGTH T_SOURCES count)
  if(count LESS 2)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                        UNITY_BUILD_BATCH_SIZE ${SUITE_TEST_UNITY_BATCH})
  # In a batch the test files are included files, to which gcc applies its warning for headers
  # that give a class a base from an anonymous namespace (a fixture of the file's own).
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  set(alone 0)
  foreach(source IN LISTS T_SOURCES)
    get_filename_component(name ${source} NAME)
    if(name IN_LIST T_UNITY_EXCLUDE)
      set_property(SOURCE ${source} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                   PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
      math(EXPR alone "${alone} + 1")
    endif()
  endforeach()
  set(batch ${SUITE_TEST_UNITY_BATCH})
  math(EXPR units "(${count} - ${alone} + ${batch} - 1) / ${batch} + ${alone}")
  set(sources)
  foreach(source IN LISTS T_SOURCES)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${source})
  endforeach()
  suite_precompile(${target} ${units} ${sources})
endfunction()

# The temporary folder of every test: TMPDIR and XDG_RUNTIME_DIR (where Qt keeps its runtime
# files) name folders under the build tree, made empty before the first test of a run and
# removed after the last one by the fixture "suite_tmp", so that a run leaves nothing behind,
# not even the files of a test killed at its time-out.
set(SUITE_TEST_TMP_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/SuiteTestTmp.cmake)

# suite_add_test(<name> COMMAND ... [TIMEOUT s] [LABELS ...] [ENV ...]) registers a test with
# CTest (label "unit" when none is given, 600 s when no time-out is given).
function(suite_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "COMMAND;LABELS;ENV" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set(tmp ${CMAKE_BINARY_DIR}/test-tmp)
  get_property(fixture GLOBAL PROPERTY SUITE_TEST_TMP_FIXTURE)
  if(NOT fixture)
    set_property(GLOBAL PROPERTY SUITE_TEST_TMP_FIXTURE ON)
    add_test(NAME suite_tmp_setup COMMAND ${CMAKE_COMMAND} -DFOLDER=${tmp} -DMAKE=ON
             -P ${SUITE_TEST_TMP_SCRIPT})
    add_test(NAME suite_tmp_cleanup COMMAND ${CMAKE_COMMAND} -DFOLDER=${tmp} -DMAKE=OFF
             -P ${SUITE_TEST_TMP_SCRIPT})
    set_tests_properties(suite_tmp_setup PROPERTIES FIXTURES_SETUP suite_tmp)
    set_tests_properties(suite_tmp_cleanup PROPERTIES FIXTURES_CLEANUP suite_tmp)
  endif()
  add_test(NAME ${name} COMMAND ${T_COMMAND})
  set(env SUITE_PYTHON=${SUITE_PYTHON} TMPDIR=${tmp} XDG_RUNTIME_DIR=${tmp}/runtime ${T_ENV})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                       FIXTURES_REQUIRED suite_tmp ENVIRONMENT "${env}")
endfunction()

# suite_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [ENV ...] [TIMEOUT s]) builds one
# GoogleTest program and registers it with CTest (label "unit" when none is given).
function(suite_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  suite_test_program(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS})
  suite_add_test(${name} COMMAND ${name} TIMEOUT ${T_TIMEOUT} LABELS ${T_LABELS} ENV ${T_ENV})
endfunction()

# suite_glob_tests([PREFIX p] LIBS ... [DEFINITIONS ...] [UNITY_EXCLUDE names]) registers every
# tests/*_test.cpp of the current folder as a CTest test named <p><file name>: files named
# *_slow_test.cpp are labelled "slow", *_e2e_test.cpp "e2e", *_gui_test.cpp "gui" (run with the
# offscreen Qt platform), the others "unit". The files of one label are built into one program,
# <p><label>_tests, which each test runs for its own file's tests alone (--suite-file); a file
# that changes the whole process (SUITE_OWN_PROGRAM_REGEX) is a program of its own. A target
# named after each file builds its program. The sanitizer build builds the slow programs only
# when asked for by name, as its test presets never run them. The files named in UNITY_EXCLUDE
# are compiled alone (see suite_test_program).
function(suite_glob_tests)
  cmake_parse_arguments(G "" "PREFIX" "LIBS;DEFINITIONS;UNITY_EXCLUDE" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  # The shared helpers are compiled once and their objects linked into every program.
  set(support)
  if(helpers)
    set(support ${G_PREFIX}test_support)
    add_library(${support} OBJECT ${helpers})
    target_compile_options(${support} PRIVATE ${SUITE_TEST_CODE_OPTIONS})
    target_link_libraries(${support} PUBLIC ${G_LIBS} GTest::gtest GTest::gmock)
    target_include_directories(${support} PUBLIC ${PROJECT_SOURCE_DIR})
  endif()
  set(slow_exclude)
  if(SUITE_SANITIZER_BUILD)
    set(slow_exclude EXCLUDE_FROM_ALL)
  endif()
  set(labels)
  set(entries)
  foreach(file IN LISTS tests)
    get_filename_component(stem ${file} NAME_WE)
    set(label unit)
    if(stem MATCHES "_slow_test$")
      set(label slow)
    elseif(stem MATCHES "_e2e_test$")
      set(label e2e)
    elseif(stem MATCHES "_gui_test$")
      set(label gui)
    endif()
    file(STRINGS ${file} own REGEX "${SUITE_OWN_PROGRAM_REGEX}" LIMIT_COUNT 1)
    set(exclude)
    if(label STREQUAL "slow")
      set(exclude ${slow_exclude})
    endif()
    if(own)
      set(program ${G_PREFIX}${stem})
      suite_test_program(${program} SOURCES ${file} LIBS ${support} ${G_LIBS}
                         DEFINITIONS ${G_DEFINITIONS} ${exclude})
    else()
      set(program ${G_PREFIX}${label}_tests)
      list(APPEND labels ${label})
      list(APPEND ${label}_files ${file})
    endif()
    list(APPEND entries "${stem}|${label}|${program}")
  endforeach()
  list(REMOVE_DUPLICATES labels)
  foreach(label IN LISTS labels)
    set(exclude)
    if(label STREQUAL "slow")
      set(exclude ${slow_exclude})
    endif()
    suite_test_program(${G_PREFIX}${label}_tests SOURCES ${${label}_files}
                       LIBS ${support} ${G_LIBS} DEFINITIONS ${G_DEFINITIONS}
                       UNITY_EXCLUDE ${G_UNITY_EXCLUDE} ${exclude})
  endforeach()
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 stem)
    list(GET entry 1 label)
    list(GET entry 2 program)
    set(env)
    if(label STREQUAL "gui")
      # Windows are driven offscreen; Qt's and fontconfig's own leaks are suppressed.
      set(env "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${SUITE_LSAN_OPTION_PATH}")
    endif()
    suite_add_test(${G_PREFIX}${stem} COMMAND ${program} --suite-file=${stem} LABELS ${label}
                   ENV ${env})
    if(NOT program STREQUAL "${G_PREFIX}${stem}")
      add_custom_target(${G_PREFIX}${stem})
      add_dependencies(${G_PREFIX}${stem} ${program})
    endif()
  endforeach()
endfunction()

# suite_python_test(<name> SCRIPT <file> [ARGS ...] [DEPENDS targets] [LABELS ...]) runs a
# check written in Python with /usr/bin/python3 (numpy, tifffile, PIL).
function(suite_python_test name)
  cmake_parse_arguments(P "" "SCRIPT" "ARGS;LABELS" ${ARGN})
  suite_add_test(${name} COMMAND ${SUITE_PYTHON} ${P_SCRIPT} ${P_ARGS} LABELS ${P_LABELS})
endfunction()
