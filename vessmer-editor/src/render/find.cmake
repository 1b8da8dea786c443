# The find and replace bar, its offscreen tests and the benchmarks of its search and of the
# panes' match wash.
tollix_benchmark(NAME vessmer_find_search_bench DEPS vessmer_editor SOURCES
  bench/find_search_bench.cpp)
tollix_benchmark(NAME vessmer_find_wash_bench DEPS vessmer_editor SOURCES bench/find_wash_bench.cpp)
