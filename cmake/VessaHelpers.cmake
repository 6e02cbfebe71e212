# vessa_add_test(NAME SOURCES... [LIBS ...]): one GoogleTest program registered with ctest.
function(vessa_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE VessaOpenApiCommon VessaTestSupport GTest::gtest GTest::gmock GTest::gtest_main ${ARG_LIBS})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# vessa_add_test_folder(DIR): every *Test.cpp file under DIR becomes its own test program,
# named after the folder and the file, so a new test file needs no CMake change.
function(vessa_add_test_folder dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*Test.cpp)
  string(REPLACE "/" "_" prefix ${dir})
  foreach(source ${sources})
    get_filename_component(stem ${source} NAME_WE)
    vessa_add_test(${prefix}_${stem} SOURCES ${source} ${ARGN})
  endforeach()
endfunction()
