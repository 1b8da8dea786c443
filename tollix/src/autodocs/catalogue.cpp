/*
 * Assembles the document list in two stages: the built-in documents depend on the machine and
 * toolchain alone, and the NDK pages are appended to a copy of that list. Each result is a newly
 * shared catalogue, so a catalogue handed out earlier keeps its contents.
 */
#include "tollix/src/autodocs/catalogue.hpp"

#include <utility>
#include <vector>

#include "tollix/src/build/adapter_vbcc.hpp"
#include "tollix/src/docs/docs.hpp"

namespace autodocs {

docs::Catalogue builtin_catalogue(const project::ActiveTarget& context) {
  return docs::share(docs::builtin_documents(context.target.machine, context.target.toolchain));
}

std::optional<std::filesystem::path> ndk_folder(const project::ActiveTarget& context) {
  if (context.target.machine != "amiga") return std::nullopt;
  return vbcc::ndk_autodocs_dir(context);
}

docs::Catalogue with_ndk(const docs::Catalogue& catalogue, NdkAutodocs ndk) {
  std::vector<docs::DocEntry> documents;
  // A null catalogue counts as an empty one, so the NDK pages can stand alone.
  if (catalogue) documents = *catalogue;
  for (AutodocPage& page : ndk.pages) documents.push_back(page_document(std::move(page)));
  if (!ndk.errors.empty()) documents.push_back(errors_document(ndk.errors));
  return docs::share(std::move(documents));
}

docs::Catalogue load_catalogue(const project::ActiveTarget& context) {
  docs::Catalogue catalogue = builtin_catalogue(context);
  if (const auto folder = ndk_folder(context)) return with_ndk(catalogue, read_folder(*folder));
  return catalogue;
}

}  // namespace autodocs
