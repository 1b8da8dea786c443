# The views of the interface core on the GUI layer: style helpers, the looks every view shares,
# icons, the menu bar with its drop-downs, context menus, the input-method anchor and the
# command text guard.
tollix_library(NAME zqm_ui DEPS zqm_core toolkit SOURCES
  src/ui/style.cpp
  src/ui/view_styles.cpp
  src/ui/icons.cpp
  src/ui/menu_view.cpp
  src/ui/context_menu.cpp
  src/ui/ime_anchor.cpp
  src/ui/command_text_guard.cpp)

set(ZQM_LUCIDE_DIR ${TOLLIX_NPM_DIR}/lucide-static/icons)
set(zqm_icon_files "")
foreach(name IN ITEMS
    arrow-left arrow-right arrow-up eye eye-off list bookmark bookmark-check network
    arrow-right-left file-plus folder-plus file-input file-output move-right move-left file-pen
    trash-2 refresh-cw folder-input folder-minus square-plus chevron-right chevron-down folder
    folder-open file-code list-ordered braces binary save cpu cassette-tape music image
    file-text file-cog terminal file joystick crosshair move-up move-down plus pencil x
    circle-stop circle circle-check circle-alert)
  string(MAKE_C_IDENTIFIER "${name}" symbol)
  list(APPEND zqm_icon_files "${symbol}=${ZQM_LUCIDE_DIR}/${name}.svg")
endforeach()
tollix_embed(TARGET zqm_ui NAMESPACE zqm::embedded_icons HEADER zqm-core/embedded_icons.hpp
  FILES ${zqm_icon_files})

tollix_tests(NAME zqm_ui_tests LABEL gui DEPS zqm_ui toolkit_testing SOURCES
  tests/ui/style_test.cpp
  tests/ui/view_styles_test.cpp
  tests/ui/icons_test.cpp
  tests/ui/menu_view_test.cpp
  tests/ui/context_menu_test.cpp
  tests/ui/ime_anchor_test.cpp
  tests/ui/command_text_guard_test.cpp)
# Its sources are light (its two units took 5 s as one): twelve to a unit.
tollix_unity_batch(zqm_ui_tests 12)
if(TARGET zqm_ui_tests)
  target_compile_definitions(zqm_ui_tests PRIVATE ZQM_UI_SHOTS="${CMAKE_BINARY_DIR}/shots")
endif()

tollix_benchmark(NAME zqm_ui_bench DEPS zqm_ui toolkit_qt SOURCES
  bench/views_bench.cpp)
