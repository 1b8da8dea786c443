# The status bar and the start page, and their offscreen tests.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/start_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_bar.cpp)

tollix_tests(NAME vessmer_editor_bars_tests LABEL gui DEPS vessmer_editor toolkit_testing SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/render/status_bar_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/render/start_page_test.cpp)
