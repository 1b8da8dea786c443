# The tab strip with its drag ghost, and the tab and group colour picker.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/color_picker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tab_strip.cpp)

tollix_tests(NAME vessmer_editor_strip_tests LABEL gui DEPS vessmer_editor toolkit_testing SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/render/tab_strip_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/render/color_picker_test.cpp)
