# The Vim key grammar of the focused pane and the mode switches and typing keys it shares with
# the dispatcher (the sources themselves are in the editor's own list).
tollix_tests(NAME vessmer_editor_vim_tests LABEL unit DEPS vessmer_editor SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/vim_keys/editor_commands_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/vim_keys/grammar_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/vim_keys/modes_test.cpp)
