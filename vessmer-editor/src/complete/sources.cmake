# Word completion and its tests.
include_guard(GLOBAL)
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/complete.cpp)

tollix_tests(NAME vessmer_complete_tests LABEL unit DEPS vessmer_editor SOURCES
  tests/complete/complete_test.cpp)

tollix_benchmark(NAME vessmer_complete_bench DEPS vessmer_editor SOURCES
  tests/complete/bench/complete_bench.cpp)
