# Library sources may be merged into unity batches (see cmake/TessaryUnity.cmake); test programs
# into unity batches of TESSARY_TEST_BATCH_SIZE files (see cmake/TessaryUnity.cmake), with one
# shared precompiled header.
include("${CMAKE_CURRENT_LIST_DIR}/TessaryUnity.cmake")

# tessary_module(<name> DEPS <targets...>)
#
# Builds src/<name> as the static library tessary_<name>. Public headers live in
# src/<name>/include/<name>/ and are included as "<name>/header.h"; sources are the
# .cpp files directly in src/<name>/. Tests in src/<name>/tests/*.cpp form one
# GoogleTest executable, tessary_<name>_tests, registered with CTest.
#
# A folder that does not exist yet is skipped, so later modules can be listed
# before their first file lands; a dependency on such a module is left out.
function(tessary_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(dir "${CMAKE_SOURCE_DIR}/src/${name}")
  if(NOT EXISTS "${dir}")
    return()
  endif()
  set(target tessary_${name})
  # A project module named as a dependency whose folder has not landed yet is left out until it
  # does; anything else unknown still fails at link time as it should.
  set(deps)
  foreach(dep IN LISTS ARG_DEPS)
    if(dep MATCHES "^tessary_" AND NOT TARGET ${dep})
      string(REPLACE "tessary_" "" missing_dir "${dep}")
      if(NOT EXISTS "${CMAKE_SOURCE_DIR}/src/${missing_dir}")
        continue()
      endif()
    endif()
    list(APPEND deps ${dep})
  endforeach()
  set(ARG_DEPS ${deps})
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${dir}/include" PRIVATE "${dir}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    tessary_unity_library(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${dir}/include")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()

  if(TESSARY_BUILD_TESTS)
    file(GLOB test_sources CONFIGURE_DEPENDS "${dir}/tests/*.cpp")
    if(test_sources)
      add_executable(${target}_tests ${test_sources})
      target_include_directories(${target}_tests PRIVATE "${dir}" "${dir}/tests")
      target_link_libraries(${target}_tests PRIVATE ${target} GTest::gtest GTest::gmock GTest::gtest_main)
      target_compile_definitions(${target}_tests PRIVATE
        TESSARY_RESOURCE_DIR="${TESSARY_RESOURCE_DIR}"
        TESSARY_TEST_DATA_DIR="${dir}/tests/data")
      # Test code is glue around the library, which keeps its own optimisation: compiling it
      # lighter makes a clean build cheaper.
      target_compile_options(${target}_tests PRIVATE ${TESSARY_TEST_CODE_OPTIONS})
      tessary_test_precompiled_header(${target}_tests)
      # Test files are merged a few at a time into one translation unit: parsing the test
      # framework's and our headers once per batch instead of once per file is most of a clean
      # build's saving. Files with a file-scope using-directive are batched only with files of
      # the same directives (tessary_test_batches in cmake/TessaryUnity.cmake).
      set_target_properties(${target}_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TESSARY_TEST_BATCH_SIZE})
      tessary_test_batches(${target}_tests)
      add_test(NAME ${name} COMMAND ${target}_tests --gtest_brief=1)
      set_tests_properties(${name} PROPERTIES TIMEOUT 900
        ENVIRONMENT "TZ=UTC;LC_ALL=C.UTF-8")
    endif()
  endif()
endfunction()
