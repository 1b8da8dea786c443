#include "tollix/src/samples.hpp"

namespace samples {

// The sample projects arrive with the project templates; none is shipped yet.
std::span<const Sample> shipped() {
  return {};
}

}  // namespace samples
