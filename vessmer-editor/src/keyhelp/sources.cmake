# The menu registry with its key-binding table, the menus as the key routing navigates them,
# and the keyboard-help overlay built from the same registry.
target_sources(vessmer_editor PRIVATE
  src/keyhelp/help_overlay.cpp
  src/keyhelp/key_bindings.cpp
  src/keyhelp/menu_registry.cpp
  src/keyhelp/menus.cpp)

tollix_tests(NAME vessmer_keyhelp_tests LABEL unit DEPS vessmer_editor SOURCES
  tests/keyhelp/keyhelp_test.cpp)
