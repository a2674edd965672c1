# Build speed: ccache when present, and precompiled headers for the Qt
# libraries and every test (see pyx_pch). Without ccache the build is the
# same, only slower; -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON turns the headers
# off. (lld links faster but its executables here abort when an exception
# leaves some functions, so the system linker stays.)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # A precompiled header is newer than the sources that use it and carries
  # the macros of its own compile; without these ccache would never hit.
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CCACHE_PROGRAM})
endif()

# Headers parsed once per target instead of once per source file. Only
# system, Qt and test-framework headers: a change to the system's own
# headers rebuilds what includes them, as without.
set(PYX_PCH_STD
  <algorithm> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <deque>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set>
  <sstream> <string> <string_view> <thread> <utility> <vector>)
set(PYX_PCH_QT
  <QApplication> <QWidget> <QDialog> <QLabel> <QLineEdit> <QPushButton>
  <QAbstractButton> <QMessageBox> <QMenuBar> <QPainter> <QPixmap> <QImage>
  <QScreen> <QTimer> <QPointer> <QKeyEvent> <QMouseEvent> <QString> <QObject>)
set(PYX_PCH_TEST <gtest/gtest.h>)
set(PYX_PCH_QTEST <QTest>)

# True in <out> when one of the libraries reaches Qt Widgets, directly or
# through a library of this project that does.
function(_pyx_links_qt out)
  set(found FALSE)
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^Qt6?::(Widgets|Gui|PrintSupport|Test)$")
      set(found TRUE)
    elseif(TARGET ${dep})
      get_target_property(marked ${dep} PYX_USES_QT)
      if(marked)
        set(found TRUE)
      else()
        get_target_property(type ${dep} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
          get_target_property(more ${dep} INTERFACE_LINK_LIBRARIES)
        else()
          get_target_property(more ${dep} LINK_LIBRARIES)
        endif()
        if(more)
          _pyx_links_qt(sub ${more})
          if(sub)
            set(found TRUE)
          endif()
        endif()
      endif()
    endif()
    if(found)
      break()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# One precompiled header per kind of target (Qt library, test without Qt,
# test with Qt), built once by a host target of its own and reused by every
# target of that kind: one header each would be regenerated for every target
# on every build, at about 200 MB a piece. A reusing target must compile with
# the host's macros, so the hosts are set up like the targets they serve.
function(_pyx_pch_host kind)
  if(TARGET pyx_pch_${kind})
    return()
  endif()
  set(src ${PROJECT_BINARY_DIR}/pyx_pch_host.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// Host of the shared precompiled headers.\n")
  endif()
  set(headers ${PYX_PCH_STD})
  if(kind STREQUAL "qt" OR kind STREQUAL "qttest")
    list(APPEND headers ${PYX_PCH_QT})
  endif()
  if(kind STREQUAL "test" OR kind STREQUAL "qttest")
    list(APPEND headers ${PYX_PCH_TEST})
  endif()
  if(kind STREQUAL "qttest")
    list(APPEND headers ${PYX_PCH_QTEST})
  endif()
  add_library(pyx_pch_${kind} STATIC ${src})
  if(kind STREQUAL "qt")
    target_compile_options(pyx_pch_${kind} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    target_link_libraries(pyx_pch_${kind} PRIVATE Qt6::Widgets Qt6::PrintSupport)
  else()
    target_compile_definitions(pyx_pch_${kind} PRIVATE
      PYX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PYX_BINARY_DIR="${PROJECT_BINARY_DIR}")
    target_link_libraries(pyx_pch_${kind} PRIVATE GTest::gtest GTest::gmock)
  endif()
  if(kind STREQUAL "qttest")
    find_package(Qt6 REQUIRED COMPONENTS Test)
    target_link_libraries(pyx_pch_${kind} PRIVATE Qt6::Widgets Qt6::PrintSupport Qt6::Test)
    _pyx_pch_qttest_flags(pyx_pch_${kind})
  endif()
  target_precompile_headers(pyx_pch_${kind} PRIVATE ${headers})
  if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(pyx_pch_${kind} PRIVATE -fpch-preprocess)
  endif()
endfunction()

# The Qt test framework's macros name each target's own folders; the system's
# tests use none of them, so every Qt test compiles with the same ones.
function(_pyx_pch_qttest_flags name)
  find_package(Qt6 REQUIRED COMPONENTS Test PrintSupport)
  target_link_libraries(${name} PRIVATE Qt6::Test Qt6::PrintSupport)
  set_target_properties(${name} PROPERTIES QT_TESTCASE_BUILDDIR ${PROJECT_BINARY_DIR})
  target_compile_options(${name} PRIVATE -UQT_TESTCASE_SOURCEDIR)
endfunction()

# pyx_pch(<target> [TEST] DEPS ...): the precompiled headers of a target. A
# target whose folder runs moc or whose libraries reach Qt gets the Qt
# headers, a test the test framework's, both the standard ones. A library
# without Qt gets none: loading the header costs it more than it saves.
function(pyx_pch name)
  cmake_parse_arguments(A "TEST" "" "DEPS" ${ARGN})
  _pyx_links_qt(qt ${A_DEPS})
  if(CMAKE_AUTOMOC)
    set(qt TRUE)
  endif()
  set_target_properties(${name} PROPERTIES PYX_USES_QT ${qt})
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY" OR NOT (qt OR A_TEST))
    return()
  endif()
  if(qt AND A_TEST)
    set(kind qttest)
  elseif(qt)
    set(kind qt)
  else()
    set(kind test)
  endif()
  _pyx_pch_host(${kind})
  if(kind STREQUAL "qttest")
    _pyx_pch_qttest_flags(${name})
  endif()
  target_precompile_headers(${name} REUSE_FROM pyx_pch_${kind})
  if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Lets ccache see the header in its preprocessor mode as well.
    target_compile_options(${name} PRIVATE -fpch-preprocess)
  endif()
endfunction()

# pyx_library(<name> SOURCES ... [DEPS ...])
#   One static library per source folder; its public headers are included as
#   "<folder>/<header>.h" relative to src/.
function(pyx_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  pyx_pch(${name} DEPS ${A_DEPS})
endfunction()

# Test sources compiled alone, not in a batch (relative to tests/): helpers
# of the same name as those of another file of their folder, or a
# using-directive that would reach the files after them, or none where
# their neighbours have one.
set(PYX_TESTS_ALONE
  users/lookups_test.cpp users/subjects_test.cpp platform/dbe/locate_test.cpp
  platform/dbe/booking_index_program_test.cpp
  app/rights_permissions_test.cpp appointments/window_test.cpp attendance/rows_test.cpp
  attendance/window_test.cpp bookings/splitdlg_test.cpp clock/commands_test.cpp
  common/texthelp_test.cpp common/timecalc_test.cpp e2e/clock_e2e_test.cpp e2e/labels_e2e_test.cpp
  e2e/workflow_road_e2e_test.cpp reports/project/output_test.cpp subjects/tools_test.cpp
  tables/index_test.cpp users/rights_tab_test.cpp users/userform_keys_test.cpp users/workplaces_test.cpp
  workflow/mailbox_test.cpp workflow/receive_test.cpp workflow/send_test.cpp)

# pyx_test_batches(<target>): the target's sources compiled in batches of
# eight, one compile each. Most of a test file's compile goes to the
# templates and inline functions of the headers it shares with the others of
# its folder; a batch instantiates and compiles them once.
function(pyx_test_batches name)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  foreach(alone IN LISTS PYX_TESTS_ALONE)
    set(file ${PROJECT_SOURCE_DIR}/tests/${alone})
    get_filename_component(dir ${file} DIRECTORY)
    if(dir STREQUAL CMAKE_CURRENT_SOURCE_DIR OR dir MATCHES "^${CMAKE_CURRENT_SOURCE_DIR}/")
      set_source_files_properties(${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# pyx_test(<name> SOURCES ... [DEPS ...])
#   One test executable per folder; cases are found by gtest_discover_tests.
function(pyx_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  pyx_test_batches(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} pyx_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    PYX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PYX_BINARY_DIR="${PROJECT_BINARY_DIR}")
  pyx_pch(${name} TEST DEPS ${A_DEPS})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    # Parameterised cases keep their index: printed values make names of hundreds of characters.
    NO_PRETTY_VALUES NO_PRETTY_TYPES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 300)
endfunction()

# The .cpp files of the folder in <out>, but those named in the remaining
# arguments (relative to the folder): these belong to a library of their own.
function(_pyx_folder_sources out)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(apart IN LISTS ARGN)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${apart})
  endforeach()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# pyx_folder_library(<name> [APART files...] [DEPS ...]): a library of every
# .cpp in the folder but those APART.
function(pyx_folder_library name)
  cmake_parse_arguments(A "" "" "APART;DEPS" ${ARGN})
  _pyx_folder_sources(srcs ${A_APART})
  if(NOT srcs)
    # Header-only until its first source lands.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    if(A_DEPS)
      target_link_libraries(${name} INTERFACE ${A_DEPS})
    endif()
    pyx_pch(${name} DEPS ${A_DEPS})
    return()
  endif()
  pyx_library(${name} SOURCES ${srcs} DEPS ${A_DEPS})
endfunction()

# pyx_folder_test(<name> [APART files...] [DEPS ...]): one test executable of
# every .cpp in the folder but those APART.
function(pyx_folder_test name)
  cmake_parse_arguments(A "" "" "APART;DEPS" ${ARGN})
  _pyx_folder_sources(srcs ${A_APART})
  if(NOT srcs)
    return()
  endif()
  pyx_test(${name} SOURCES ${srcs} DEPS ${A_DEPS})
endfunction()

# True in <out> when one of the libraries is a Qt module or reaches one
# through a library of this project (or runs moc itself).
function(_pyx_reaches_any_qt out)
  set(found FALSE)
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^Qt6?::")
      set(found TRUE)
    elseif(TARGET ${dep})
      get_target_property(moc ${dep} AUTOMOC)
      get_target_property(type ${dep} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(more ${dep} INTERFACE_LINK_LIBRARIES)
      else()
        get_target_property(more ${dep} LINK_LIBRARIES)
      endif()
      if(moc)
        set(found TRUE)
      elseif(more)
        _pyx_reaches_any_qt(found ${more})
      endif()
    endif()
    if(found)
      break()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# pyx_window_free(<target>): the library shows no window and no box, so it
# links no Qt module at all, not even through the libraries under it; the
# configure stops when one creeps in.
function(pyx_window_free name)
  _pyx_reaches_any_qt(qt ${name})
  if(qt)
    message(FATAL_ERROR "${name} is window-free but reaches Qt")
  endif()
endfunction()

# pyx_xserver_test(<name> PROGRAM <target> TIMEOUT <seconds> [FILTER <gtest filter>] [COST <seconds>]):
# a test entry that runs the program's cases on a real X server with a window
# manager (tests/e2e/xserver.sh), labelled xserver. FILTER narrows the cases
# to one table; COST, roughly its seconds, starts the longest ones first.
function(pyx_xserver_test name)
  cmake_parse_arguments(A "" "PROGRAM;TIMEOUT;FILTER;COST" "" ${ARGN})
  add_test(NAME ${name} COMMAND bash ${PROJECT_SOURCE_DIR}/tests/e2e/xserver.sh $<TARGET_FILE:${A_PROGRAM}>)
  set(env "LC_ALL=C.UTF-8")
  if(A_FILTER)
    list(APPEND env "PYX_XSERVER_FILTER=${A_FILTER}")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS xserver ENVIRONMENT "${env}")
  if(A_COST)
    set_tests_properties(${name} PROPERTIES COST ${A_COST})
  endif()
endfunction()
