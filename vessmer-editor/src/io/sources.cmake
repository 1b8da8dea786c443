# Opening, loading and saving documents: the editor's side of the filesystem helper and of the
# save agent. The window's handlers among them sit in app/files/.
target_sources(vessmer_editor PRIVATE
  src/app/files/helper_answers.cpp
  src/app/files/load.cpp
  src/app/files/open.cpp
  src/app/files/save.cpp
  src/io/agent_bridge.cpp
  src/io/content.cpp
  src/io/load.cpp
  src/io/refusals.cpp
  src/io/save.cpp)

tollix_tests(NAME vessmer_io_tests LABEL unit DEPS vessmer_editor SOURCES
  tests/io/answers_test.cpp
  tests/io/load_test.cpp
  tests/io/open_test.cpp
  tests/io/save_test.cpp)

tollix_tests(NAME vessmer_io_peer_tests LABEL peer DEPS vessmer_editor SOURCES
  tests/io/peer_test.cpp)
if(TARGET vessmer_io_peer_tests)
  # The helper under test is the real program.
  target_compile_definitions(vessmer_io_peer_tests PRIVATE TOLLIX_EXE="$<TARGET_FILE:tollix>")
  add_dependencies(vessmer_io_peer_tests tollix)
endif()

tollix_benchmark(NAME vessmer_io_open_bench DEPS vessmer_editor SOURCES bench/open_bench.cpp)
if(TARGET vessmer_io_open_bench)
  target_compile_definitions(vessmer_io_open_bench PRIVATE TOLLIX_EXE="$<TARGET_FILE:tollix>")
  add_dependencies(vessmer_io_open_bench tollix)
endif()

# The editor's window (Qt host, offscreen) against vim on one large file; drives Debian's vim.
tollix_benchmark(NAME vessmer_window_vim_bench DEPS vessmer_editor toolkit_qt xcb xcb-xtest SOURCES
  bench/window_vim_bench.cpp)
if(TARGET vessmer_window_vim_bench)
  target_compile_definitions(vessmer_window_vim_bench PRIVATE TOLLIX_EXE="$<TARGET_FILE:tollix>")
  add_dependencies(vessmer_window_vim_bench tollix)
endif()
