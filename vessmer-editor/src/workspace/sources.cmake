# The descriptions of comparison sides that are not text, the explorer look-ups and the
# scroll that keeps the active tab in view.
target_sources(vessmer_editor PRIVATE
  src/workspace/explorer_lookup.cpp
  src/workspace/scroll_into_view.cpp
  src/workspace/side_description.cpp)

tollix_tests(NAME vessmer_workspace_tests LABEL unit DEPS vessmer_editor SOURCES
  tests/workspace/workspace_test.cpp)
