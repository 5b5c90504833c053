# Helpers shared by every folder's CMakeLists.txt.

# Leaks that Qt and fontconfig keep on purpose until exit; the gui tests name this file.
set(SUITE_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/lsan-suppressions.txt)

# suite_library(<target> [LIBS ...]) builds every .cpp/.c file of the current folder
# (not of its sub-folders) into one static library. Includes name their folder from the
# repository root ("platform/kit/KitImage.h"), the one include root of the project.
function(suite_library target)
  cmake_parse_arguments(L "" "" "LIBS;PRIVATE_LIBS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(ex IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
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

# suite_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [ENV ...]) builds one GoogleTest
# executable and registers it with CTest (label "unit" when none is given).
function(suite_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  # Where the test finds its scripts and data (not __FILE__, which a compiler cache may
  # make relative).
  set(test_dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    set(test_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  target_compile_definitions(${name} PRIVATE SUITE_TEST_SOURCE_DIR="${test_dir}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "SUITE_PYTHON=${SUITE_PYTHON};${T_ENV}")
endfunction()

# suite_glob_tests(LIBS ...) makes one test executable of every tests/*_test.cpp of the
# current folder; files named *_slow_test.cpp are labelled "slow", *_e2e_test.cpp "e2e",
# *_gui_test.cpp "gui" (run with the offscreen Qt platform).
function(suite_glob_tests)
  cmake_parse_arguments(G "" "PREFIX" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  # The shared helpers are compiled once and their objects linked into every test.
  set(support)
  if(helpers)
    set(support ${G_PREFIX}test_support)
    add_library(${support} OBJECT ${helpers})
    target_link_libraries(${support} PUBLIC ${G_LIBS} GTest::gtest GTest::gmock)
    target_include_directories(${support} PUBLIC ${PROJECT_SOURCE_DIR})
  endif()
  foreach(file IN LISTS tests)
    get_filename_component(stem ${file} NAME_WE)
    set(label unit)
    set(env)
    if(stem MATCHES "_slow_test$")
      set(label slow)
    elseif(stem MATCHES "_e2e_test$")
      set(label e2e)
    elseif(stem MATCHES "_gui_test$")
      # Windows are driven offscreen; Qt's and fontconfig's own leaks are suppressed.
      set(label gui)
      set(env "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${SUITE_LSAN_SUPPRESSIONS}")
    endif()
    suite_test(${G_PREFIX}${stem} SOURCES ${file} LIBS ${support} ${G_LIBS} LABELS ${label}
               ENV ${env})
    target_include_directories(${G_PREFIX}${stem} PRIVATE ${PROJECT_SOURCE_DIR})
  endforeach()
endfunction()

# suite_python_test(<name> SCRIPT <file> [ARGS ...] [DEPENDS targets] [LABELS ...]) runs a
# check written in Python with /usr/bin/python3 (numpy, tifffile, PIL).
function(suite_python_test name)
  cmake_parse_arguments(P "" "SCRIPT" "ARGS;LABELS" ${ARGN})
  if(NOT P_LABELS)
    set(P_LABELS unit)
  endif()
  add_test(NAME ${name} COMMAND ${SUITE_PYTHON} ${P_SCRIPT} ${P_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS "${P_LABELS}" TIMEOUT 600)
endfunction()
