/*
 * Builds the starting run state and defines RunBlock's special members where RunExecutor is a
 * complete type, as destroying the unique_ptr to it requires.
 */
#include "vessmer-file-manager/src/run/run_block.hpp"

#include <cstdlib>

#include "vessmer-run/src/execute/run_executor.hpp"

namespace fm_state {

RunBlock::RunBlock() = default;
RunBlock::RunBlock(RunBlock&&) noexcept = default;
RunBlock& RunBlock::operator=(RunBlock&&) noexcept = default;
RunBlock::~RunBlock() = default;

RunBlock new_with_opener(bool own_window) {
  RunBlock block;
  if (own_window) block.run_executor = std::make_unique<run::RunExecutor>();
  // With HOME unset, home_dir stays without a value.
  if (const char* home = std::getenv("HOME")) block.home_dir = home;
  return block;
}

}  // namespace fm_state
