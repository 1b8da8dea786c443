# The standard profile's editing keys and the typing services Insert mode shares.
include_guard(GLOBAL)
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/edit_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editing.cpp)

tollix_tests(NAME vessmer_typing_tests LABEL unit DEPS vessmer_editor SOURCES
  tests/typing/edit_keys_test.cpp)
