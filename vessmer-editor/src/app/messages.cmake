# The tab strip's messages, the window's own messages (settings, help, legal pages, menu bar)
# and the file dialogs.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/strip_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_messages.cpp)

tollix_tests(NAME vessmer_editor_messages_tests LABEL unit DEPS vessmer_editor SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/messages/dialogs_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/messages/settings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/messages/strip_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/messages/window_test.cpp)
