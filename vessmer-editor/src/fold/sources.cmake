# Code folding: the per-pane fold state, its commands, the walks over a tab's panes and the
# display-row stepping under wrap.
target_sources(vessmer_editor PRIVATE
  src/fold/display_rows.cpp
  src/fold/fold_map.cpp
  src/fold/panes.cpp)

tollix_tests(NAME vessmer_fold_tests LABEL unit DEPS vessmer_editor SOURCES
  tests/fold/fold_map_test.cpp
  tests/fold/panes_test.cpp)
