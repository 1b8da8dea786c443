// The Docs catalogue's built-in documents: the reference pages a machine brings.
#pragma once

#include <string_view>
#include <vector>

#include "tollix/src/catalog/doc_entry.hpp"

namespace docs {

// The reference pages for a target's machine and toolchain; an unknown machine has none.
[[nodiscard]] std::vector<DocEntry> builtin_documents(std::string_view machine,
                                                      std::string_view toolchain);

}  // namespace docs
