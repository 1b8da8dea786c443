# The Vim engine of the editor's command layer and the bracket matcher of the pane view.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/basic_numbers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/brackets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/caret.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/marks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/motions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/operators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prompts.cpp)

tollix_tests(NAME vessmer_vim_tests LABEL unit DEPS vessmer_editor SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/vim/motions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/vim/operators_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/vim/visual_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/vim/ex_test.cpp)
