// The Docs catalogue's built-in documents: quick references and the machine's reference pages,
// the toolchain's pages, the C library pages of an Amiga vbcc target and the workbench's own
// three documents.
#pragma once

#include <string_view>
#include <vector>

#include "tollix/src/catalog/doc_entry.hpp"

namespace docs {

inline constexpr std::string_view kLicencesTitle = "Third-Party Licences";

// The documents for a target's machine and toolchain ids, both compared exactly; an unknown
// id adds nothing of its own. Never fails.
[[nodiscard]] std::vector<DocEntry> builtin_documents(std::string_view machine,
                                                      std::string_view toolchain);

// The reference pages the editor offers for a target: the catalogue when there is one, else
// the built-in documents for the target's machine and toolchain.
[[nodiscard]] Catalogue editor_pages_for_target(const Catalogue& catalogue,
                                                std::string_view machine,
                                                std::string_view toolchain);

// The licence notices indexed by their headings and "used by:" lines only, so that the
// notices' own prose, the same on many components, does not drown every search.
[[nodiscard]] DocEntry licence_entry(std::string body);

}  // namespace docs
