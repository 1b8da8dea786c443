/*
 * Records which repositories the user trusts and tells whether a folder is still one of them. Both
 * is_trusted and trust turn a working tree into an identity, load the list with read_trusted and
 * compare whole identities, so path, device and inode must agree together. Of the two, trust alone
 * writes: it appends to the list it has just read and replaces the file with the rendered whole.
 * Paths go out through path_field and come back through path_bytes, which must stay inverses or
 * stored entries stop matching.
 */
#include "zqm-core/src/git_trust/trusted.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "platform/src/files.hpp"
#include "platform/src/quoted.hpp"
#include "platform/src/utf8.hpp"
#include "zqm-core/src/config.hpp"
#include "zqm-core/src/json/reader.hpp"
#include "zqm-core/src/json/writer.hpp"

namespace git_trust {
namespace {

namespace fs = std::filesystem;
using zqm::json::Node;
using zqm::json::Reader;
using zqm::json::Result;

// The workbench's settings folder is the one its settings file lies in.
constexpr std::string_view kAppName = "tollix";
constexpr std::string_view kFileName = "trusted-repositories.json";
// Far above any list a person builds by hand, one line per repository.
constexpr std::size_t kFileLimit = std::size_t{4} << 20;

constexpr char kHex[] = "0123456789ABCDEF";

// "%" and every byte outside valid UTF-8 as %XX; the rest as it is.
std::string path_field(std::string_view bytes) {
  // The JSON parser refuses text that is not valid UTF-8, while a file name may hold such bytes,
  // so they are escaped one at a time and the scan resumes after each. The bytes of "/a%b"
  // followed by 0xFF become "/a%25b%FF".
  std::string out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto bad = platform::utf8::first_invalid(bytes.substr(at));
    const std::size_t good = bad ? *bad : bytes.size() - at;
    for (const char c : bytes.substr(at, good)) {
      // Escaping "%" itself keeps decoding unambiguous: a folder really named "%41" is stored as
      // "%2541" and so does not come back as "A".
      if (c == '%')
        out += "%25";
      else
        out += c;
    }
    at += good;
    if (at < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[at++]);
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes path_field byte for byte, taking lower-case digits as well. The result may be invalid
// UTF-8, so it must not be shown without a lossy conversion. None when a "%" is not followed by
// two hex digits.
std::optional<std::string> path_bytes(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    // Two characters must remain after the "%": in "%4" the size is 2 and i + 2 is 2, so the field
    // is refused before anything past its end is read.
    if (i + 2 >= field.size()) return std::nullopt;
    const int high = hex_digit(field[i + 1]);
    const int low = hex_digit(field[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

Result<RepositoryIdentity> identity_record(const Reader& r, const Node& node) {
  static constexpr std::array<Reader::Field, 3> kFields = {
      {{"path", true}, {"device", true}, {"inode", true}}};
  RepositoryIdentity out;
  auto ok = r.record(node, "struct TrustedRepository", kFields, false,
                     [&](std::size_t i, const Node& field) -> Result<void> {
                       // The index is the position in kFields, so these branches and that array
                       // must change together; whatever is not 1 or 2 is handled as the path.
                       if (i == 1) return zqm::json::into(r.u64(field), out.device);
                       if (i == 2) return zqm::json::into(r.u64(field), out.inode);
                       auto text = r.string(field);
                       if (!text) return std::unexpected(std::move(text.error()));
                       auto bytes = path_bytes(*text);
                       if (!bytes || bytes->empty())
                         return std::unexpected(
                             r.at(field, "invalid path " + platform::quoted(*text)));
                       out.path = std::move(*bytes);
                       return {};
                     });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return out;
}

struct FileState {
  bool exists = false;
  std::optional<std::string> error;  // why it cannot be read
  std::vector<RepositoryIdentity> trusted;
};

// Keeps a missing file apart from an unreadable one. Missing means an empty list and no error,
// which lets trust create the file; a failed read or parse sets the error, which makes trust stop
// before it replaces anything.
FileState read_trusted(const fs::path& file) {
  FileState state;
  auto bytes = platform::files::read_file(file.string(), kFileLimit);
  if (!bytes) {
    if (bytes.error().kind == platform::OsErrorKind::NotFound) return state;
    state.exists = true;
    state.error = bytes.error().message;
    return state;
  }
  state.exists = true;
  auto parsed = parse_trusted(*bytes);
  if (!parsed)
    state.error = std::move(parsed.error());
  else
    state.trusted = std::move(*parsed);
  return state;
}

}  // namespace

std::optional<RepositoryIdentity> identify(const fs::path& root) {
  // With a null buffer realpath allocates the result, which has to be freed here once copied.
  // Symbolic links are resolved, so two routes to one folder give the same path.
  char* real = ::realpath(root.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  RepositoryIdentity identity{real, 0, 0};
  ::free(real);
  struct stat st {};
  // stat follows a symbolic link, so the device and inode are those of what `.git` leads to, be it
  // a folder or a plain file.
  if (::stat((fs::path(identity.path) / ".git").c_str(), &st) != 0) return std::nullopt;
  identity.device = static_cast<std::uint64_t>(st.st_dev);
  identity.inode = static_cast<std::uint64_t>(st.st_ino);
  return identity;
}

std::optional<fs::path> default_trust_file() {
  const auto settings = config::config_file_path(kAppName);
  if (!settings) return std::nullopt;
  return settings->parent_path() / kFileName;
}

std::expected<std::vector<RepositoryIdentity>, std::string> parse_trusted(std::string_view text) {
  auto document = zqm::json::parse(text);
  if (!document) return std::unexpected(document.error().text());
  const Reader r(text);
  // There is a single field, which is why the callback below ignores its index.
  static constexpr std::array<Reader::Field, 1> kFields = {{{"trusted", true}}};
  std::vector<RepositoryIdentity> trusted;
  auto ok = r.record(document->root, "struct TrustedRepositories", kFields, false,
                     [&](std::size_t, const Node& list) -> Result<void> {
                       return zqm::json::into_list(r, list, trusted, [&](const Node& item) {
                         return identity_record(r, item);
                       });
                     });
  if (!ok) return std::unexpected(ok.error().text());
  return trusted;
}

std::string render_trusted(const std::vector<RepositoryIdentity>& trusted) {
  zqm::json::Array list;
  list.reserve(trusted.size());
  for (const RepositoryIdentity& identity : trusted) {
    list.emplace_back(zqm::json::Object{{"path", path_field(identity.path)},
                                        {"device", identity.device},
                                        {"inode", identity.inode}});
  }
  return zqm::json::write_pretty(zqm::json::Object{{"trusted", std::move(list)}}) + "\n";
}

// Identifies the repository afresh on each call, so a replaced `.git` is noticed without the list
// changing. No file path, no identity and an unreadable list each give false.
bool is_trusted(const fs::path& root, const std::optional<fs::path>& file) {
  if (!file) return false;
  const auto identity = identify(root);
  if (!identity) return false;
  const FileState state = read_trusted(*file);
  if (state.error) return false;
  return std::ranges::find(state.trusted, *identity) != state.trusted.end();
}

// Returns the message of a failure, so none means success.
std::optional<std::string> trust(const fs::path& root, const std::optional<fs::path>& file) {
  if (!file) return std::string(config::no_home_status());
  const auto identity = identify(root);
  if (!identity)
    return "cannot trust " + platform::utf8::lossy(root.native()) +
           ": it has no .git to be known by";
  FileState state = read_trusted(*file);
  const std::string shown = platform::utf8::lossy(file->native());
  if (state.error) {
    return "trusted repositories file " + shown + " is unreadable (" + *state.error +
           ") \u2014 Tollix will not overwrite it; fix or move it, then trust the repository again";
  }
  // A repository already listed counts as success and leaves the file untouched, which also keeps
  // duplicates out.
  if (std::ranges::find(state.trusted, *identity) != state.trusted.end()) return std::nullopt;
  state.trusted.push_back(*identity);
  std::error_code made;
  fs::create_directories(file->parent_path(), made);
  if (made) return "could not save " + shown + ": " + made.message();
  if (auto written = platform::files::replace_file(file->string(), render_trusted(state.trusted),
                                                   0600, "tollix-trust");
      !written) {
    return "could not save " + shown + ": " + written.error().message;
  }
  return std::nullopt;
}

}  // namespace git_trust
