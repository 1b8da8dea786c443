# Fuzz targets: one executable per decoder of outside bytes, libFuzzer around a function
# `extern "C" int fuzz_one(const uint8_t*, size_t)` in its library's fuzz/ folder. They build
# with clang and the sanitizers in a folder of their own (the fuzz preset): `cmake --build
# --preset fuzz` builds all of them and only what they link. Executables land in <build>/fuzz/,
# their names and corpus folders in <build>/fuzz/targets.txt; scripts/fuzz runs them and keeps a
# fault's input in <build>/fuzz-crashes/.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT TOLLIX_SANITIZE)
  message(FATAL_ERROR "The fuzz targets build with clang, the sanitizers on: cmake --preset fuzz")
endif()

# libstdc++ 12's stable_sort calls its own deprecated get_temporary_buffer, which clang reports
# at every caller.
add_compile_options(-Wno-deprecated-declarations)
# Each function and object in a section of its own, so that a target's link keeps only what it
# calls of the libraries and unity batches it takes (a third of the executables' size).
add_compile_options(-ffunction-sections -fdata-sections)

# Only the decoder's own sources carry libFuzzer's coverage: its guidance follows their edges,
# not those of the platform layer or of the target around them.
set(TOLLIX_FUZZ_COVERAGE -fsanitize=fuzzer-no-link)
set(TOLLIX_FUZZ_DIR ${PROJECT_BINARY_DIR}/fuzz)
file(MAKE_DIRECTORY ${TOLLIX_FUZZ_DIR})
file(WRITE ${TOLLIX_FUZZ_DIR}/targets.txt "")
add_custom_target(fuzz)

# tollix_fuzz_sources(NAME <library> SOURCES ... [DEPS ...])
# A library's decoder sources compiled again, with coverage guidance, for its fuzz targets:
# linking the whole library would build far more than a decoder needs (the editor library pulls
# in the GUI layer, the text library every grammar). Paths are relative to the library folder.
function(tollix_fuzz_sources)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  set(sources "")
  foreach(source IN LISTS ARG_SOURCES)
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/../${source})
  endforeach()
  # In their own library they stay objects of their own, outside its unity batches, so that a
  # target linking both never takes a batch that defines them a second time.
  set_source_files_properties(${sources} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/..
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  add_library(${ARG_NAME} STATIC EXCLUDE_FROM_ALL ${sources})
  target_compile_options(${ARG_NAME} PRIVATE ${TOLLIX_WARNINGS} ${TOLLIX_FUZZ_COVERAGE})
  # Here they make batches of their own: a fifth less time for the fuzz build.
  tollix_unity(${ARG_NAME})
  if(ARG_DEPS)
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# tollix_fuzz_target(NAME <name> SOURCES <target>.cpp DEPS <libs> CORPUS <folder>)
# The executable fuzz_<name>, libFuzzer's main and the shim (platform/fuzz) that hands each
# input to fuzz_one. Its corpus folder (seed files, and regressions/ for inputs that once found a
# fault) is what scripts/fuzz starts from; targets.txt lists name and corpus, a tab apart.
function(tollix_fuzz_target)
  cmake_parse_arguments(ARG "" "NAME;CORPUS" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_CORPUS)
    message(FATAL_ERROR "tollix_fuzz_target(${ARG_NAME}): CORPUS is required")
  endif()
  set(exe fuzz_${ARG_NAME})
  get_filename_component(corpus ${ARG_CORPUS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  add_executable(${exe} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  target_compile_options(${exe} PRIVATE ${TOLLIX_WARNINGS})
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} tollix_fuzz_shim)
  target_link_options(${exe} PRIVATE -fsanitize=fuzzer -Wl,--gc-sections)
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TOLLIX_FUZZ_DIR})
  add_dependencies(fuzz ${exe})
  file(APPEND ${TOLLIX_FUZZ_DIR}/targets.txt "${ARG_NAME}\t${corpus}\n")
endfunction()
