# The key-binding table and the keyboard-help overlay built from it.
target_sources(vessmer_editor PRIVATE
  src/keyhelp/help_overlay.cpp
  src/keyhelp/key_bindings.cpp)

tollix_tests(NAME vessmer_keyhelp_tests LABEL unit DEPS vessmer_editor SOURCES
  tests/keyhelp/keyhelp_test.cpp)
