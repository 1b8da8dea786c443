// The Docs catalogue of a target: its built-in documents, then on an Amiga target the autodoc
// files of the NDK configured for it.
#pragma once

#include "tollix/src/catalog/doc_entry.hpp"
#include "tollix/src/project/active_target.hpp"

namespace autodocs {

// Never fails: what cannot be read is listed in the "NDK Autodoc read errors" document, last.
[[nodiscard]] docs::Catalogue load_catalogue(const project::ActiveTarget& context);

}  // namespace autodocs
