# Key routing: the keys of held targets (host tabs and documents under a host operation).
target_sources(vessmer_editor PRIVATE
  src/app/held_keys.cpp)

tollix_tests(NAME vessmer_editor_keys_tests LABEL unit DEPS vessmer_editor SOURCES
  tests/keys/held_keys_test.cpp
  tests/keys/key_bindings_test.cpp
  tests/keys/routing_test.cpp)
