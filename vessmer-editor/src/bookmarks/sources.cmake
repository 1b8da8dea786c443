# The bookmark store and its JSON form.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store_json.cpp)

tollix_tests(NAME vessmer_bookmarks_tests LABEL unit DEPS vessmer_editor SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/bookmarks/store_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/bookmarks/store_json_test.cpp)
