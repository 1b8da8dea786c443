// A request body as the filesystem helper decodes it from its pipe, served as the helper
// serves it, with the answer framed as the helper writes it. Paths are served only inside a
// small fixture folder, so the run never reads the machine's own files; comparisons are only
// decoded, as serving them runs git.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "vessmer-editor/src/fs_agent/frame.hpp"
#include "vessmer-editor/src/fs_agent/helper/serve.hpp"
#include "vessmer-editor/src/fs_agent/wire.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"

namespace {

using namespace fs_agent;

// Beside the executable, made afresh by each run of the target, and the working folder from
// then on: the corpus names its files by relative paths.
void enter_fixture() {
  namespace fs = std::filesystem;
  const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / "helper_request.files";
  fs::remove_all(folder);
  fs::create_directories(folder / "folder" / "sub");
  std::ofstream(folder / "a.txt") << "first line\nsecond line\n";
  std::ofstream(folder / "folder" / "b.asm") << "        lda #$00\n        rts\n";
  std::ofstream(folder / "folder" / "\xE9t\xE9.txt") << "Latin-1 name\n";
  fs::create_symlink("a.txt", folder / "link");
  fs::create_symlink("missing", folder / "dangling");
  fs::create_directory_symlink("folder", folder / "folder-link");
  ::mkfifo((folder / "fifo").c_str(), 0600);
  fs::permissions(folder / "folder" / "b.asm", fs::perms::owner_read);
  fs::current_path(folder);
}

// Relative, and never above the fixture folder.
bool inside_fixture(std::string_view path) {
  if (path.starts_with('/')) return false;
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    if (path.substr(at, slash - at) == "..") return false;
    at = slash + 1;
  }
  return true;
}

// Whether two outcomes say the same: both found something, or both failed alike.
bool same_answer(const HelperOutcome& a, const HelperOutcome& b) {
  if (a.has_value() != b.has_value()) return false;
  if (a) return true;
  const auto* fa = std::get_if<FsError>(&a.error());
  const auto* fb = std::get_if<FsError>(&b.error());
  return fa && fb && fa->kind == fb->kind && fa->os_code == fb->os_code;
}

// No file name holds a NUL, so a path with one names nothing: it must not be answered as the
// path before the NUL would be. (Whether a repository holds it is no question about a file.)
void check_nul(const HelperRequest& request, const std::string& path,
               const HelperOutcome& outcome) {
  const std::size_t nul = path.find('\0');
  if (nul == std::string::npos || request.body.kind == HelperRequestKind::RepoRoot) return;
  HelperRequest cut = request;
  cut.body.subject = wire_path::from_path(path.substr(0, nul));
  fuzz::expect(!same_answer(outcome, fs_helper::serve_request(cut)),
               "a path with a NUL is not answered as the path before the NUL");
}

void check_served(const HelperOutcome& outcome) {
  if (!outcome) return;
  if (const auto* list = std::get_if<HelperPayload::List>(&outcome->value)) {
    for (const ListEntry& entry : list->entries) {
      const std::string name = wire_path::into_path(entry.name);
      fuzz::expect(
          !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos,
          "a listed name is one plain component");
    }
  }
  if (const auto* read = std::get_if<HelperPayload::Read>(&outcome->value)) {
    // The fixture's files do not change while they are read.
    fuzz::expect(read->content.size() == read->metadata.size, "a read file is read whole");
  }
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  static const bool entered = (enter_fixture(), true);
  (void)entered;

  auto request = wire::decode_request_body(std::span(data, size));
  if (!request) {
    (void)wire::reason_text(request.error());
    return 0;
  }
  // The request the client would have sent decodes to the same value.
  auto framed = frame::encode_request(*request);
  fuzz::expect(framed.has_value(), "a decoded request encodes");
  auto again = wire::decode_request_body(std::span(*framed).subspan(4));
  fuzz::expect(again && *again == *request, "the encoded request decodes to itself");

  const WirePath* wire_path = request->body.path();
  if (wire_path == nullptr) return 0;
  const std::string path = wire_path::into_path(*wire_path);
  (void)wire_path::display(*wire_path);
  if (!inside_fixture(path)) return 0;

  HelperOutcome outcome = fs_helper::serve_request(*request);
  check_served(outcome);
  check_nul(*request, path, outcome);

  // The answer as the helper frames it reads back to itself.
  HelperAnswer answer;
  answer.id = request->id;
  answer.generation = request->generation;
  answer.owner = request->owner;
  answer.kind = request->body.kind;
  answer.subject = *wire_path;
  answer.outcome = std::move(outcome);
  auto sent = frame::encode_answer(answer);
  fuzz::expect(sent.has_value(), "the answer encodes");
  auto received = wire::decode_answer_body(std::span(*sent).subspan(4));
  fuzz::expect(received && *received == answer, "the sent answer decodes to itself");
  return 0;
}
