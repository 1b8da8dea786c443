// The large file the open benchmarks read: 100 MB of assembly, about 3 million short lines.
#pragma once

#include <string>

#include "vessmer-text/bench/file_shapes.hpp"

namespace bench_files {

// Writes big.asm into the folder; its path.
inline std::string make_big_assembly_file(const std::string& folder) {
  return make_shape_file(folder, Shape::Labelled, "big.asm");
}

}  // namespace bench_files
