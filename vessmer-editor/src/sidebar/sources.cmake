# The workspace sidebar's view, its small widgets and the rows of a comparison's changes.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/change_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pieces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sidebar_view.cpp)
# The sidebar draws the shared line icons.
target_link_libraries(vessmer_editor PUBLIC zqm_ui)

tollix_tests(NAME vessmer_editor_sidebar_tests LABEL gui DEPS vessmer_editor toolkit_testing SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/sidebar/change_rows_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/sidebar/pieces_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/sidebar/sidebar_view_test.cpp)
