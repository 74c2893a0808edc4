# Helpers shared by every folder.

# vesk2_library(<target> [SHARED] [DIR <dir>] [DEPS <libs>...])
# Builds every .cpp/.h directly in DIR (default: the current folder).
function(vesk2_library target)
  cmake_parse_arguments(ARG "SHARED" "DIR" "DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  file(GLOB cpps CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT cpps)
    # Headers only so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  if(ARG_SHARED)
    add_library(${target} SHARED ${srcs})
  else()
    add_library(${target} STATIC ${srcs})
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# vesk2_gtest(<name> SOURCES <files>... LIBS <libs>...)
# A GoogleTest executable; every case becomes a ctest test.
function(vesk2_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VESK2_BIN_DIR=${CMAKE_BINARY_DIR}/bin" TIMEOUT 300)
endfunction()

# vesk2_qtest(<name> SOURCES <files>... LIBS <libs>...)
# A QtTest executable for windows and dialogs, run offscreen.
function(vesk2_qtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test Qt6::Widgets)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VESK2_BIN_DIR=${CMAKE_BINARY_DIR}/bin" TIMEOUT 300)
endfunction()
