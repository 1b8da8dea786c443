// The allocator's settings for a program that links mimalloc, made before main runs.
#include <mimalloc.h>

namespace tollix_allocator {
namespace {

// mimalloc hands the pages of freed memory back to the system 25 ms after they were freed. A
// window frees a frame's worth of small objects at every frame, and keys come a tenth of a
// second apart or more: the next key's frame then finds every such page gone and takes a fault
// for each one it touches again. Held a second, they stay for the typing that follows; the
// segments freed whole (a closed file's text) still go back on their own delay.
struct Settings {
  Settings() { mi_option_set(mi_option_decommit_delay, 1000); }
};
const Settings settings;

}  // namespace
}  // namespace tollix_allocator
