#include "tollix/src/docs/docs.hpp"

#include "vessmer-text/src/machine/machine.hpp"

namespace docs {

std::vector<DocEntry> builtin_documents(std::string_view machine, std::string_view) {
  std::vector<DocEntry> pages;
  const vessmer_text::MachineProfile* profile = vessmer_text::machine::by_id(machine);
  if (profile == nullptr) return pages;
  for (const auto& page : profile->reference_pages)
    pages.push_back(DocEntry{std::string(page.title), page.text()});
  return pages;
}

}  // namespace docs
