// The Docs catalogue's built-in documents: the reference pages a machine brings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace docs {

struct DocEntry {
  std::string title;
  std::string body;  // Markdown
};

// The reference pages for a target's machine and toolchain; an unknown machine has none.
[[nodiscard]] std::vector<DocEntry> builtin_documents(std::string_view machine,
                                                      std::string_view toolchain);

}  // namespace docs
