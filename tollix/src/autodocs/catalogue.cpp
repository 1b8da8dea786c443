#include "tollix/src/autodocs/catalogue.hpp"

#include <utility>
#include <vector>

#include "tollix/src/autodocs/ndk_autodocs.hpp"
#include "tollix/src/build/adapter_vbcc.hpp"
#include "tollix/src/docs/docs.hpp"

namespace autodocs {

docs::Catalogue load_catalogue(const project::ActiveTarget& context) {
  const project::Target& target = context.target;
  std::vector<docs::DocEntry> documents = docs::builtin_documents(target.machine, target.toolchain);
  if (target.machine == "amiga") {
    if (const auto folder = vbcc::ndk_autodocs_dir(context)) {
      NdkAutodocs ndk = read_folder(*folder);
      for (AutodocPage& page : ndk.pages) documents.push_back(page_document(std::move(page)));
      if (!ndk.errors.empty()) documents.push_back(errors_document(ndk.errors));
    }
  }
  return docs::share(std::move(documents));
}

}  // namespace autodocs
