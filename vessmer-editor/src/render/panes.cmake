# The text pane: rows of cell spans, gutter, washes and a comparison's markers.
target_sources(vessmer_editor PRIVATE ${CMAKE_CURRENT_LIST_DIR}/text_pane.cpp)

tollix_tests(NAME vessmer_editor_text_pane_tests LABEL gui DEPS vessmer_editor toolkit_testing
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../../tests/render/text_pane_test.cpp)

tollix_benchmark(NAME vessmer_diff_pane_bench DEPS vessmer_editor SOURCES bench/diff_pane_bench.cpp)
