# The rich views of the interface core on the GUI layer: the Markdown page, selectable text
# and help tips.
tollix_library(NAME zqm_ui_text DEPS zqm_core toolkit SOURCES
  src/ui/selectable_text.cpp
  src/ui/markdown_view.cpp
  src/ui/help_tip.cpp)

tollix_tests(NAME zqm_ui_text_tests LABEL gui DEPS zqm_ui_text toolkit_testing SOURCES
  tests/ui_text/selectable_text_test.cpp
  tests/ui_text/markdown_view_test.cpp
  tests/ui_text/help_tip_test.cpp)
if(TARGET zqm_ui_text_tests)
  target_compile_definitions(zqm_ui_text_tests PRIVATE ZQM_UI_TEXT_SHOTS="${CMAKE_BINARY_DIR}/shots")
endif()

# A preview's first page of hostile Markdown, built, laid out and drawn (run by hand).
tollix_benchmark(NAME zqm_markdown_page_bench DEPS zqm_ui_text SOURCES
  bench/markdown_page_bench.cpp)
