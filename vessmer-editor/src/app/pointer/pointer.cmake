# Pointer, wheel and window events; the find bar, fold, hunk, paste and syntax messages. The
# pointer's header stays in app/, where the window's view reaches it.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/find.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pointer.cpp)

tollix_tests(NAME vessmer_editor_pointer_tests LABEL unit DEPS vessmer_editor SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/pointer/drag_scroll_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/pointer/find_messages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../tests/pointer/pointer_test.cpp)
