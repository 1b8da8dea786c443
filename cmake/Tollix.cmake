# Helpers shared by every folder's CMakeLists.txt.

# tollix_unity(<target> [BATCH])
# Compiles the target's sources BATCH (TOLLIX_UNITY_BATCH unless given) at a time, in the order
# listed, as one translation unit each: most of a source's compile time is what it shares with
# its neighbours (headers, and the templates and inline functions they all instantiate). A source
# that must stand alone sets SKIP_UNITY_BUILD_INCLUSION; names private to a source (an anonymous
# namespace's) must not meet those of another source of the library.
function(tollix_unity target)
  set(batch ${TOLLIX_UNITY_BATCH})
  if(ARGC GREATER 1)
    set(batch ${ARGV1})
  endif()
  if(batch GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  endif()
endfunction()

# tollix_unity_batch(<target> <batch>)
# A program whose units are light (or heavy) takes a batch size of its own; nothing changes where
# the target is not built or not compiled in batches (a batch size of 1 asked for).
function(tollix_unity_batch target batch)
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(unity ${target} UNITY_BUILD)
  if(unity)
    set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${batch})
  endif()
endfunction()

# tollix_unity_from(<target> <source> <batch>)
# The target's sources from <source> on, in the order listed, are compiled <batch> at a time;
# those before it keep the target's own batch size. Most of a test unit's time is what its
# sources share (the templates they all instantiate and the code generated for them): three
# light units of the workbench's unit tests took 30 s, the same eighteen sources as one 22 s.
# A program lists its heavy sources first, in small units that keep every step short, and its
# light ones after, in large units. Sources that stand alone stay alone.
function(tollix_unity_from target first batch)
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(unity ${target} UNITY_BUILD)
  if(NOT unity)
    return()
  endif()
  get_target_property(size ${target} UNITY_BUILD_BATCH_SIZE)
  get_target_property(sources ${target} SOURCES)
  if(NOT first IN_LIST sources)
    message(FATAL_ERROR "tollix_unity_from(${target}): ${first} is not one of its sources")
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
  set(group 0)
  set(count 0)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(alone ${source} TARGET_DIRECTORY ${target}
      SKIP_UNITY_BUILD_INCLUSION)
    if(alone)
      continue()
    endif()
    if(source STREQUAL first)
      set(size ${batch})
      if(count GREATER 0)
        math(EXPR group "${group} + 1")
        set(count 0)
      endif()
    endif()
    if(count EQUAL size)
      math(EXPR group "${group} + 1")
      set(count 0)
    endif()
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES
      UNITY_GROUP ${target}_${group})
    math(EXPR count "${count} + 1")
  endforeach()
endfunction()

# The standard library headers our sources include most, precompiled once for the libraries and
# benchmarks (tollix_library_pch) and with GoogleTest for the tests (tollix_test_pch).
set(TOLLIX_STD_PCH_HEADERS
  <algorithm> <array> <chrono> <cstddef> <cstdint> <expected> <filesystem> <fstream> <functional>
  <map> <memory> <mutex> <optional> <set> <span> <string> <string_view> <system_error> <thread>
  <unordered_map> <unordered_set> <utility> <variant> <vector>)

# tollix_library_pch()
# The standard library headers precompiled with the libraries' own flags, which spares each
# library unit about a second of parsing. Called once, before the folders. Not in the fuzz build,
# whose libraries are built for the fuzz targets alone.
function(tollix_library_pch)
  if(TOLLIX_FUZZ)
    return()
  endif()
  add_library(tollix_library_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_compile_options(tollix_library_pch PRIVATE ${TOLLIX_WARNINGS} ${TOLLIX_PCH_FLAGS})
  target_precompile_headers(tollix_library_pch PRIVATE ${TOLLIX_STD_PCH_HEADERS})
endfunction()

# tollix_use_library_pch(<target> [DEPS ...])
# The target reuses the libraries' precompiled headers, unless it links Qt: Qt's targets make
# their users position-independent, and a header precompiled otherwise does not serve them.
function(tollix_use_library_pch target)
  if(NOT TARGET tollix_library_pch)
    return()
  endif()
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^Qt6::|^toolkit_qt$|^toolkit_testing$")
      return()
    endif()
  endforeach()
  target_compile_options(${target} PRIVATE ${TOLLIX_PCH_FLAGS})
  target_precompile_headers(${target} REUSE_FROM tollix_library_pch)
endfunction()

# tollix_library(NAME <target> SOURCES ... [DEPS ...])
# A library of our own code, warnings on: static, or shared with TOLLIX_SHARED_LIBS.
function(tollix_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  if(TOLLIX_SHARED_LIBS)
    add_library(${ARG_NAME} SHARED ${ARG_SOURCES})
  else()
    add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  endif()
  target_compile_options(${ARG_NAME} PRIVATE ${TOLLIX_WARNINGS})
  tollix_unity(${ARG_NAME})
  tollix_use_library_pch(${ARG_NAME} ${ARG_DEPS})
  if(ARG_DEPS)
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# tollix_tests(NAME <target> LABEL unit|peer|gui SOURCES ... [DEPS ...] [TIMEOUT <seconds>])
# One GoogleTest executable; every test in it carries the label. Tests are listed when
# ctest runs, so building stays quick.
# A folder that sets TOLLIX_TEST_GROUP to a program's name before its tollix_tests calls has
# those of LABEL unit without a TIMEOUT of their own built into that one program instead of one
# each: every test keeps its name and label, and the small programs share their units (each of
# which first loads the precompiled headers and instantiates what its sources share) and one link.
# TOLLIX_VIEW_TEST_GROUP does the same for those of LABEL gui (offscreen views): they keep their
# working folder, so a failing view test still saves its picture beside its log.
# After each call TOLLIX_TEST_PROGRAM names the program its sources went into.
function(tollix_tests)
  if(NOT TOLLIX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME;LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_LABEL MATCHES "^(unit|peer|gui)$")
    message(FATAL_ERROR "tollix_tests(${ARG_NAME}): LABEL must be unit, peer or gui")
  endif()
  set(program ${ARG_NAME})
  if(TOLLIX_TEST_GROUP AND ARG_LABEL STREQUAL "unit" AND NOT ARG_TIMEOUT)
    set(program ${TOLLIX_TEST_GROUP})
  elseif(TOLLIX_VIEW_TEST_GROUP AND ARG_LABEL STREQUAL "gui" AND NOT ARG_TIMEOUT)
    set(program ${TOLLIX_VIEW_TEST_GROUP})
  endif()
  set(TOLLIX_TEST_PROGRAM ${program} PARENT_SCOPE)
  if(TARGET ${program})
    target_sources(${program} PRIVATE ${ARG_SOURCES})
    target_link_libraries(${program} PRIVATE ${ARG_DEPS})
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${program} ${ARG_SOURCES})
  target_compile_options(${program} PRIVATE ${TOLLIX_WARNINGS} ${TOLLIX_TEST_FLAGS})
  target_link_libraries(${program} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  tollix_unity(${program} ${TOLLIX_TEST_UNITY_BATCH})
  # The folder's precompiled headers (tollix_test_pch) when it has them, else the common ones.
  if(TOLLIX_TEST_PCH)
    target_precompile_headers(${program} REUSE_FROM ${TOLLIX_TEST_PCH})
  elseif(TARGET tollix_common_test_pch)
    target_precompile_headers(${program} REUSE_FROM tollix_common_test_pch)
  endif()
  gtest_discover_tests(${program}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
    # A test that boots the workbench starts its update check; its curl meets a proxy nobody
    # listens on and fails at once, so no test reaches the maker's server.
    ENVIRONMENT "https_proxy=http://127.0.0.1:9")
endfunction()

# tollix_test_pch(NAME <target> [HEADERS ...] [DEPS ...])
# Precompiled headers for test programs: GoogleTest, GoogleMock and the standard library, plus
# HEADERS, compiled once with the tests' own flags. A folder that sets TOLLIX_TEST_PCH to the
# target's name before its tollix_tests calls has its tests reuse it; other folders reuse
# tollix_common_test_pch. Parsing those headers is a third of a test file's compile time.
# HEADERS are named in quotes from the repository root ([["tollix/src/app/workbench.hpp"]]).
# A precompiled header of the project's own headers is never taken from ccache: the cache
# handed one clone the header another clone had built from its own (different) sources, which
# then met each of those headers twice. GCC writes a different file every time, so the units
# that use it are cached within a build folder only.
function(tollix_test_pch)
  if(NOT TOLLIX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME" "HEADERS;DEPS" ${ARGN})
  add_library(${ARG_NAME} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_compile_options(${ARG_NAME} PRIVATE ${TOLLIX_WARNINGS} ${TOLLIX_TEST_FLAGS})
  if(ARG_HEADERS)
    set_target_properties(${ARG_NAME} PROPERTIES CXX_COMPILER_LAUNCHER "")
  endif()
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest)
  target_precompile_headers(${ARG_NAME} PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> ${TOLLIX_STD_PCH_HEADERS} ${ARG_HEADERS})
endfunction()

# tollix_allocator(<target>): the program's allocator for an executable, named before every
# other library so that its malloc is the one the whole process (Qt included) calls.
function(tollix_allocator target)
  if(TOLLIX_MIMALLOC)
    target_link_libraries(${target} PRIVATE ${TOLLIX_MIMALLOC})
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/allocator.cpp)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/cmake/allocator.cpp TARGET_DIRECTORY
      ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# tollix_benchmark(NAME <target> SOURCES ... [DEPS ...])
# A Google Benchmark executable; built with everything, run by hand.
function(tollix_benchmark)
  if(NOT TOLLIX_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_compile_options(${ARG_NAME} PRIVATE ${TOLLIX_WARNINGS})
  tollix_use_library_pch(${ARG_NAME} ${ARG_DEPS})
  # Measured with the allocator the program runs with.
  tollix_allocator(${ARG_NAME})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
endfunction()

# tollix_third_party([LINKED <file>...] [COMPILED <file>...] [EMBEDDED <file>...]
#                    [PACKAGES <Debian package>...])
# Records what the build takes from outside, for the licence document: shared libraries it
# links (files, or imported library targets), sources and headers it compiles, files it
# embeds, and Debian packages named outright. Files of our own tree are left out by the
# generator.
function(tollix_third_party)
  cmake_parse_arguments(ARG "" "" "LINKED;COMPILED;EMBEDDED;PACKAGES" ${ARGN})
  # Imported targets are seen only in the folder that found them: take their files now.
  set(linked "")
  foreach(item IN LISTS ARG_LINKED)
    if(TARGET ${item})
      get_target_property(configs ${item} IMPORTED_CONFIGURATIONS)
      set(location "")
      foreach(config IN LISTS configs)
        get_target_property(location ${item} IMPORTED_LOCATION_${config})
        if(location)
          break()
        endif()
      endforeach()
      if(NOT location)
        get_target_property(location ${item} IMPORTED_LOCATION)
      endif()
      if(NOT location)
        message(FATAL_ERROR "tollix_third_party: ${item} names no library file")
      endif()
      set(item ${location})
    endif()
    list(APPEND linked ${item})
  endforeach()
  set(ARG_LINKED ${linked})
  set(args "")
  foreach(kind IN ITEMS LINKED COMPILED EMBEDDED PACKAGES)
    string(TOLOWER "${kind}" flag)
    if(kind STREQUAL "PACKAGES")
      set(flag package)
    endif()
    foreach(item IN LISTS ARG_${kind})
      list(APPEND args "--${flag}" "${item}")
    endforeach()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TOLLIX_THIRD_PARTY ${args})
endfunction()

# tollix_embed(TARGET <library> NAMESPACE <ns> HEADER <generated/relative/name.hpp>
#              [GENERATED] FILES <symbol>=<path> ...)
# Embeds files into a library at build time with the assembler's .incbin, so large files
# cost no compile time. The header declares, in namespace <ns>, one
#   std::span<const unsigned char> <symbol>();
# per file. Include it as "<HEADER>". GENERATED files are made by the build: they need not
# exist yet, and a custom command must name them as its output.
function(tollix_embed)
  cmake_parse_arguments(ARG "GENERATED" "TARGET;NAMESPACE;HEADER" "FILES" ${ARGN})
  set(header_path ${PROJECT_BINARY_DIR}/generated/${ARG_HEADER})
  string(MAKE_C_IDENTIFIER "${ARG_TARGET}_${ARG_HEADER}" stem)
  set(asm_path ${CMAKE_CURRENT_BINARY_DIR}/${stem}.S)
  set(cpp_path ${CMAKE_CURRENT_BINARY_DIR}/${stem}.cpp)
  set(asm "    .section .rodata\n")
  set(decls "")
  set(defs "")
  set(inputs "")
  foreach(entry IN LISTS ARG_FILES)
    string(FIND "${entry}" "=" eq)
    string(SUBSTRING "${entry}" 0 ${eq} symbol)
    math(EXPR from "${eq} + 1")
    string(SUBSTRING "${entry}" ${from} -1 path)
    if(NOT IS_ABSOLUTE "${path}")
      set(path ${CMAKE_CURRENT_SOURCE_DIR}/${path})
    endif()
    if(NOT ARG_GENERATED AND NOT EXISTS "${path}")
      message(FATAL_ERROR "tollix_embed: ${path} does not exist (run scripts/setup)")
    endif()
    list(APPEND inputs ${path})
    set(label "${stem}_${symbol}")
    string(APPEND asm "    .balign 16\n    .globl ${label}_begin\n${label}_begin:\n    .incbin \"${path}\"\n    .globl ${label}_end\n${label}_end:\n    .byte 0\n")
    string(APPEND decls "std::span<const unsigned char> ${symbol}();\n")
    string(APPEND defs "extern \"C\" const unsigned char ${label}_begin[];\nextern \"C\" const unsigned char ${label}_end[];\n")
    string(APPEND defs "std::span<const unsigned char> ${ARG_NAMESPACE}::${symbol}() {\n  return {${label}_begin, static_cast<std::size_t>(${label}_end - ${label}_begin)};\n}\n")
  endforeach()
  string(APPEND asm "    .section .note.GNU-stack,\"\",@progbits\n")
  file(CONFIGURE OUTPUT ${asm_path} CONTENT "${asm}" @ONLY)
  file(CONFIGURE OUTPUT ${header_path} CONTENT
    "// Generated by the build: embedded files.\n#pragma once\n#include <cstddef>\n#include <span>\nnamespace ${ARG_NAMESPACE} {\n${decls}}\n" @ONLY)
  file(CONFIGURE OUTPUT ${cpp_path} CONTENT
    "#include \"${ARG_HEADER}\"\n${defs}" @ONLY)
  set_source_files_properties(${asm_path} TARGET_DIRECTORY ${ARG_TARGET}
    PROPERTIES OBJECT_DEPENDS "${inputs}")
  target_sources(${ARG_TARGET} PRIVATE ${asm_path} ${cpp_path})
  if(NOT ARG_GENERATED)
    tollix_third_party(EMBEDDED ${inputs})
  endif()
endfunction()

# tollix_licence_document(TARGET <library> NAMESPACE <ns> HEADER <generated/relative/name.hpp>
#                         [GROUPED_TARGET <library> GROUPED_NAMESPACE <ns>
#                          GROUPED_HEADER <generated/relative/name.hpp>])
# Call after every folder is added: writes the licence document of everything recorded by
# tollix_third_party and tollix_embed, and embeds it into the library as <ns>::document().
# With GROUPED_TARGET the same inputs also make the File Manager's page (its terms, the font
# and icons, the libraries grouped by identical licence text), embedded into that library.
function(tollix_licence_document)
  cmake_parse_arguments(ARG ""
    "TARGET;NAMESPACE;HEADER;GROUPED_TARGET;GROUPED_NAMESPACE;GROUPED_HEADER" "" ${ARGN})
  find_program(TOLLIX_PYTHON python3 REQUIRED)
  get_property(recorded GLOBAL PROPERTY TOLLIX_THIRD_PARTY)
  set(dir ${PROJECT_BINARY_DIR}/licences)
  set(out ${dir}/third-party-licences.md)
  set(grouped ${dir}/file-manager-licences.md)
  set(script ${PROJECT_SOURCE_DIR}/scripts/licences.py)
  list(JOIN recorded "\n" lines)
  set(outputs ${out})
  set(grouped_arg "")
  if(ARG_GROUPED_TARGET)
    list(APPEND outputs ${grouped})
    set(grouped_arg "--grouped-out\n${grouped}\n")
  endif()
  # One argument a line; generator expressions are resolved when the build is generated, and
  # the file changes, remaking the document, only when the inputs do.
  file(GENERATE OUTPUT ${dir}/inputs.txt CONTENT "--out\n${out}\n${grouped_arg}--source-root\n${PROJECT_SOURCE_DIR}\n--npm-root\n${TOLLIX_NPM_DIR}\n${lines}\n")
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${TOLLIX_PYTHON} ${script} @${dir}/inputs.txt
    DEPENDS ${script} ${dir}/inputs.txt
    COMMENT "Writing the third-party licence documents"
    VERBATIM)
  add_custom_target(tollix_licences DEPENDS ${outputs})
  add_dependencies(${ARG_TARGET} tollix_licences)
  tollix_embed(TARGET ${ARG_TARGET} NAMESPACE ${ARG_NAMESPACE} HEADER ${ARG_HEADER} GENERATED
    FILES document=${out})
  if(ARG_GROUPED_TARGET)
    add_dependencies(${ARG_GROUPED_TARGET} tollix_licences)
    tollix_embed(TARGET ${ARG_GROUPED_TARGET} NAMESPACE ${ARG_GROUPED_NAMESPACE}
      HEADER ${ARG_GROUPED_HEADER} GENERATED FILES document=${grouped})
  endif()
endfunction()
