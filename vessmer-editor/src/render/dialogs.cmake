# The editor's modal layer with the dialogs it draws, and their offscreen tests.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dialog_layer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/legal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pickers.cpp)

tollix_tests(NAME vessmer_editor_dialog_tests LABEL gui DEPS vessmer_editor toolkit_testing
  SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/render/dialog_layer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/render/legal_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/render/pickers_test.cpp)

tollix_benchmark(NAME vessmer_legal_scroll_bench DEPS vessmer_editor toolkit_qt SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../bench/legal_scroll_bench.cpp)

tollix_tests(NAME vessmer_editor_window_tests LABEL gui DEPS vessmer_editor toolkit_testing
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../../tests/render/window_test.cpp)
