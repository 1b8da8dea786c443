# The sidebar's messages: workspaces, roots, the Explorer tree and the bookmark list. The
# Explorer's listing answers sit here too; they are listed with the Explorer.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/workspace_messages.cpp)

tollix_tests(NAME vessmer_editor_workspace_messages_tests LABEL unit DEPS vessmer_editor SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/workspace_messages/workspace_messages_test.cpp)
