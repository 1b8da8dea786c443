# The sidebar tree model and the workspace Explorer over it. The listing answers act on the
# window and sit with the sidebar's messages in app/workspace/.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../app/workspace/answers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/explorer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/provider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reveal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tree_list.cpp)

tollix_tests(NAME vessmer_explorer_tests LABEL unit DEPS vessmer_editor SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/explorer/explorer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/explorer/listing_answers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/explorer/reveal_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/explorer/tree_list_test.cpp)
