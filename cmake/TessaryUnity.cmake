# Unity builds of the module libraries and the precompiled header of the test programs.
#
# A clean build spends most of its time parsing the same headers again for every source file.
# Each library's sources are therefore compiled a few at a time as one translation unit
# ("unity batch"). cmake/unity_exclusions.py chooses the batches when the project is configured:
#   * a file joins a batch only if none of its file-local names (anonymous namespace, static,
#     const/constexpr variables, types, aliases, macros left defined) is used by another member
#     and it uses none of theirs, so merging can neither clash nor pick a different overload;
#   * files with a using-directive at namespace scope are only merged with files that have the
#     same directives;
#   * a file that switches code generation for the rest of the file (#pragma GCC target,
#     optimize or push_options) or defines a macro before including a header compiles alone;
#   * so does any file with its own compile options, definitions, flags or include directories
#     (e.g. the -ffp-contract=off kernels): those never leak into a batch.
# To keep a file out of the batches by hand, put this comment anywhere in it:
#     // build: own translation unit
# or list it in TESSARY_UNITY_SKIP (paths relative to the source tree) below.
# The batches are chosen again whenever cmake runs (a new or removed file re-runs it by itself).
# If an edit in an incremental build makes two merged files clash, re-run cmake; a clean build
# always starts from fresh batches. Configure with -DTESSARY_UNITY_BUILD=OFF to compile every
# library source on its own (for instance to find which pair of files clashes).

option(TESSARY_UNITY_BUILD "Compile library sources in unity batches" ON)
set(TESSARY_UNITY_BATCH_SIZE 8 CACHE STRING "Most library sources merged into one translation unit")
# Test files per translation unit. At -O0 a test batch spends most of its time generating code,
# much of it the same inline and template functions (the test framework's, the standard
# library's, our headers') that every batch emits again: sixteen files of the document tests as
# one batch took 20 s of CPU against 25 s as two batches of eight. Test files are batched in
# order, so two of them in one program must not share a file-local name.
set(TESSARY_TEST_BATCH_SIZE 16 CACHE STRING "Most test sources merged into one translation unit (0: the whole program)")
set(TESSARY_UNITY_SKIP
  # src/<module>/<file>.cpp
)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(TESSARY_UNITY_BUILD AND NOT Python3_Interpreter_FOUND)
  message(STATUS "No Python 3: library sources compile one by one")
endif()

# Chooses the batches of one library once the whole top-level list has run, so per-file
# properties set after the module's own call are seen.
function(tessary_unity_library target)
  if(TESSARY_UNITY_BUILD AND Python3_Interpreter_FOUND)
    # Deferred arguments are expanded when the call runs: pass the name as a literal.
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _tessary_unity_batches [[${target}]])")
  endif()
endfunction()

function(_tessary_unity_batches target)
  get_target_property(sources ${target} SOURCES)
  set(candidates)
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${path}")
    set(own FALSE)
    foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES SKIP_UNITY_BUILD_INCLUSION)
      get_source_file_property(value "${path}" ${property})
      if(value)
        set(own TRUE)
      endif()
    endforeach()
    if(NOT own AND NOT relative IN_LIST TESSARY_UNITY_SKIP AND path MATCHES "\\.cpp$")
      list(APPEND candidates "${path}")
    endif()
  endforeach()
  execute_process(
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/cmake/unity_exclusions.py"
      ${TESSARY_UNITY_BATCH_SIZE} ${candidates}
    OUTPUT_VARIABLE batches ERROR_VARIABLE alone RESULT_VARIABLE failed)
  if(failed)
    message(WARNING "${target}: no unity batches (${alone})")
    return()
  endif()
  file(WRITE "${CMAKE_BINARY_DIR}/unity/${target}-alone.txt" "${alone}")
  string(REPLACE "\n" ";" lines "${batches}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([0-9]+) (.+)$")
      set_source_files_properties("${CMAKE_MATCH_2}" PROPERTIES UNITY_GROUP "${target}_${CMAKE_MATCH_1}")
    endif()
  endforeach()
  # Files without a group compile on their own.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# Test programs share one precompiled header of the test framework and the standard headers
# they use most; it is built once, with the test code's options, and reused by every program.
# With the test code at -O0, parsing these headers is a large share of each batch's compile:
# measured over all test programs, the shared header cut their CPU time by about a sixth
# (-DTESSARY_TEST_PCH=OFF to compare).
option(TESSARY_TEST_PCH "Share one precompiled header among the test programs" ON)
function(tessary_test_precompiled_header target)
  if(NOT TESSARY_TEST_PCH)
    return()
  endif()
  if(NOT TARGET tessary_test_pch)
    # An executable like the test programs, so the header is compiled with the same
    # position-independence flag (-fPIE); a header built with other flags would be ignored.
    file(WRITE "${CMAKE_BINARY_DIR}/tessary_test_pch.cpp" "// The precompiled header's own program.\n")
    add_executable(tessary_test_pch "${CMAKE_BINARY_DIR}/tessary_test_pch.cpp")
    target_link_libraries(tessary_test_pch PRIVATE GTest::gtest GTest::gtest_main OpenMP::OpenMP_CXX)
    target_compile_options(tessary_test_pch PRIVATE ${TESSARY_TEST_CODE_OPTIONS})
    target_precompile_headers(tessary_test_pch PRIVATE
      <gtest/gtest.h>
      <algorithm> <array> <cmath> <cstdint> <cstdlib> <cstring> <filesystem> <fstream> <functional>
      <map> <memory> <optional> <random> <set> <sstream> <string> <string_view> <vector>)
  endif()
  target_precompile_headers(${target} REUSE_FROM tessary_test_pch)
endfunction()

# Test programs compile in unity batches of UNITY_BUILD_BATCH_SIZE files (set on the target by
# tessary_module). A test file with a using-directive at file scope (other than std or testing)
# would reach into the files merged after it, so such files are batched only among themselves,
# by cmake/unity_exclusions.py: files with the very same directives and no clashing file-local
# names. With a batch size of 0 (the whole program as one translation unit) they compile on their
# own, as they do without Python 3.
function(tessary_test_batches target)
  get_target_property(batch ${target} UNITY_BUILD_BATCH_SIZE)
  get_target_property(sources ${target} SOURCES)
  set(plain)
  set(directed)
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" directives REGEX "^using namespace ")
    list(FILTER directives EXCLUDE REGEX "^using namespace (std|testing)[:;]")
    if(directives)
      list(APPEND directed "${source}")
      set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    else()
      list(APPEND plain "${source}")
    endif()
  endforeach()
  if(batch EQUAL 0 OR NOT directed OR NOT TESSARY_UNITY_BUILD OR NOT Python3_Interpreter_FOUND)
    return()
  endif()
  execute_process(
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/cmake/unity_exclusions.py" ${batch} ${directed}
    OUTPUT_VARIABLE batches ERROR_VARIABLE alone RESULT_VARIABLE failed)
  if(failed)
    return()
  endif()
  # The plain files keep their batches of ${batch}, in order; the directed ones get the groups
  # the script chose; a file in no group compiles on its own.
  set(n 0)
  set(group 0)
  foreach(source IN LISTS plain)
    if(n EQUAL batch)
      set(n 0)
      math(EXPR group "${group} + 1")
    endif()
    math(EXPR n "${n} + 1")
    set_source_files_properties("${source}" PROPERTIES UNITY_GROUP "${target}_plain_${group}")
  endforeach()
  string(REPLACE "\n" ";" lines "${batches}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([0-9]+) (.+)$")
      set_source_files_properties("${CMAKE_MATCH_2}" PROPERTIES
        UNITY_GROUP "${target}_directed_${CMAKE_MATCH_1}" SKIP_UNITY_BUILD_INCLUSION OFF)
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
endfunction()
