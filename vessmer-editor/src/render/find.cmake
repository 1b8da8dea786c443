# The find and replace bar, its offscreen tests and the benchmarks of its search and of the
# panes' match wash.
target_sources(vessmer_editor PRIVATE ${CMAKE_CURRENT_LIST_DIR}/find_bar.cpp)

tollix_tests(NAME vessmer_editor_find_bar_tests LABEL gui DEPS vessmer_editor toolkit_testing
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../../tests/render/find_bar_test.cpp)

tollix_benchmark(NAME vessmer_find_search_bench DEPS vessmer_editor SOURCES
  bench/find_search_bench.cpp)
tollix_benchmark(NAME vessmer_find_wash_bench DEPS vessmer_editor SOURCES bench/find_wash_bench.cpp)
