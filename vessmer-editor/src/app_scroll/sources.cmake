# Scrolling the focused pane by wheel and by pixel, the wheel wrapper around text panes, the
# measuring operations of the laid-out view, and the start page's changelog summary (which
# sits with the start page in render/).
target_sources(vessmer_editor PRIVATE
  src/render/changelog.cpp
  src/app_scroll/measure.cpp
  src/app_scroll/pane_wheel_capture.cpp
  src/app_scroll/wheel_scroll.cpp)
tollix_embed(TARGET vessmer_editor NAMESPACE vessmer_editor::embedded
  HEADER vessmer-editor/embedded_changelog.hpp FILES changelog=CHANGELOG.md)

tollix_tests(NAME vessmer_app_scroll_tests LABEL unit DEPS vessmer_editor SOURCES
  tests/app_scroll/changelog_test.cpp
  tests/app_scroll/measure_test.cpp
  tests/app_scroll/wheel_scroll_test.cpp)
