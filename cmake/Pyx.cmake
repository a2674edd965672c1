# Build speed: ccache when present, a faster linker when present, and
# precompiled headers for every folder library and test (see pyx_pch).
# None of it is needed: without ccache, mold or lld the build is the same,
# only slower. -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON turns the headers off.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # A precompiled header is newer than the sources that use it and carries
  # the macros of its own compile; without these ccache would never hit.
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CCACHE_PROGRAM})
endif()

option(PYX_FAST_LINKER "Link with mold or lld when one is installed" ON)
if(PYX_FAST_LINKER AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  include(CheckLinkerFlag)
  foreach(ld mold lld)
    check_linker_flag(CXX -fuse-ld=${ld} PYX_HAS_LD_${ld})
    if(PYX_HAS_LD_${ld})
      add_link_options(-fuse-ld=${ld})
      message(STATUS "Linking with ${ld}")
      break()
    endif()
  endforeach()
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

# pyx_pch(<target> [TEST] DEPS ...): the precompiled headers of a target. A
# target whose folder runs moc or whose libraries reach Qt gets the Qt
# headers; a test gets the test framework's; every target the standard ones.
function(pyx_pch name)
  cmake_parse_arguments(A "TEST" "" "DEPS" ${ARGN})
  _pyx_links_qt(qt ${A_DEPS})
  if(CMAKE_AUTOMOC)
    set(qt TRUE)
  endif()
  set_target_properties(${name} PROPERTIES PYX_USES_QT ${qt})
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  set(headers ${PYX_PCH_STD})
  if(qt)
    list(APPEND headers ${PYX_PCH_QT})
  endif()
  if(A_TEST)
    list(APPEND headers ${PYX_PCH_TEST})
    if("Qt6::Test" IN_LIST A_DEPS)
      list(APPEND headers ${PYX_PCH_QTEST})
    endif()
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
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

# pyx_test(<name> SOURCES ... [DEPS ...])
#   One test executable per folder; cases are found by gtest_discover_tests.
function(pyx_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    PYX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PYX_BINARY_DIR="${PROJECT_BINARY_DIR}")
  pyx_pch(${name} TEST DEPS ${A_DEPS})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    # Parameterised cases keep their index: printed values make names of hundreds of characters.
    NO_PRETTY_VALUES NO_PRETTY_TYPES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 300)
endfunction()

# pyx_folder_library(<name> [DEPS ...]): a library of every .cpp in the folder.
function(pyx_folder_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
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

# pyx_folder_test(<name> [DEPS ...]): one test executable of every .cpp in the folder.
function(pyx_folder_test name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  pyx_test(${name} SOURCES ${srcs} DEPS ${A_DEPS})
endfunction()
