# Key routing: the keys of held targets (host tabs and documents under a host operation). The
# routing itself and the Vim grammar are in the editor's own list; the routing's header stays in
# app/, where the views read its profiles and chords.
target_sources(vessmer_editor PRIVATE
  src/app/keys/held_keys.cpp)

tollix_tests(NAME vessmer_editor_keys_tests LABEL unit DEPS vessmer_editor SOURCES
  tests/keys/held_keys_test.cpp
  tests/keys/key_bindings_test.cpp
  tests/keys/routing_test.cpp)
