# The shared page card, the choice and category lists, the settings rows and the settings
# page, and their offscreen tests.
target_sources(vessmer_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/page_card.cpp
  ${CMAKE_CURRENT_LIST_DIR}/choice_lists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_pieces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_page.cpp)

tollix_tests(NAME vessmer_editor_settings_page_tests LABEL gui DEPS vessmer_editor toolkit_testing
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../../tests/render/settings_page_test.cpp)
