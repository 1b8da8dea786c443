# The menu registry with its key-binding table, the menus as the key routing navigates them,
# the editor's own menu bar drawn from them, and the keyboard-help overlay built from the same
# registry. The bar and the overlay are views and sit with the others in render/; they stay in
# this list, which keeps the unity batches as they were.
target_sources(vessmer_editor PRIVATE
  src/render/help_overlay.cpp
  src/keyhelp/key_bindings.cpp
  src/render/menu_bar.cpp
  src/keyhelp/menu_registry.cpp
  src/keyhelp/menus.cpp)
# The menu bar is the shared menu bar view.
target_link_libraries(vessmer_editor PUBLIC zqm_ui)

tollix_tests(NAME vessmer_keyhelp_tests LABEL unit DEPS vessmer_editor SOURCES
  tests/keyhelp/keyhelp_test.cpp)

tollix_tests(NAME vessmer_editor_menu_bar_tests LABEL gui DEPS vessmer_editor toolkit_testing
  SOURCES tests/menu/menu_bar_test.cpp)
