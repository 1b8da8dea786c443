# The menu and pane commands, caret jumps and folds, Revert Change, and the small document
# and pane operations the other flows share. The menu commands' source is in the editor's own
# list; its header and the jumps' stay in app/, where the core and the views reach them.
include_guard(GLOBAL)
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/jumps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pane_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/revert.cpp)

tollix_tests(NAME vessmer_editor_menu_tests LABEL unit DEPS vessmer_editor SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/menu/jumps_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/menu/menu_commands_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/menu/menu_entries_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/menu/menu_rules_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/menu/pane_ops_test.cpp)
