# The tab strip's messages, the window's own messages (settings, help, legal pages, menu bar)
# and the file dialogs. The settings' own source is in the editor's own list.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/strip_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_messages.cpp)
# The settings page's drop-downs take the shared form-row colours.
target_link_libraries(vessmer_editor PUBLIC zqm_ui)

tollix_tests(NAME vessmer_editor_messages_tests LABEL unit DEPS vessmer_editor SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/messages/dialogs_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/messages/settings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/messages/strip_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/messages/window_test.cpp)

tollix_tests(NAME vessmer_editor_settings_menu_tests LABEL gui DEPS vessmer_editor toolkit_testing
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../../../tests/messages/settings_menu_test.cpp)
