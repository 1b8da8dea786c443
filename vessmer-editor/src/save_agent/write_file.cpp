#include "vessmer-editor/src/save_agent/write_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>

#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-editor/src/fs_agent/frame.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-text/src/codec.hpp"
#include "vessmer-text/src/temp_file.hpp"

namespace save_agent {
namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

constexpr int kMaxLinkHops = 40;

FileError os_error(int code) {
  return FileError{fs_error::kind_of(code), frame::os_error_text(code)};
}

std::string utf8_of(char32_t c) {
  std::string out;
  platform::utf8::append(out, c);
  return out;
}

// Whether a character shows as itself between quotes: controls, format and private-use
// characters, separators other than the blank, unassigned code points and combining marks
// (which would sit on the quote) are escaped instead.
bool prints(char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  if (c == U' ') return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
      return false;
    default:
      return true;
  }
}

std::string quoted(char32_t c) {
  if (c == U'\'' || c == U'\\') return std::string("'\\") + static_cast<char>(c) + "'";
  if (prints(c)) return "'" + utf8_of(c) + "'";
  char escape[24];
  std::snprintf(escape, sizeof escape, "'\\u{%x}'", static_cast<unsigned>(c));
  return escape;
}

// The mode a new file gets from the process's umask, read without changing it.
mode_t new_file_mode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) != 0) continue;
    try {
      return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    } catch (...) {
      break;
    }
  }
  return 0644;
}

constexpr std::string_view kTempMark = ".vessmer-text-";

// ".<name>.vessmer-text-<pid>-<n>.tmp", the name of a save's temporary file.
bool is_temp_name(std::string_view name) {
  const std::size_t mark = name.rfind(kTempMark);
  return mark != std::string_view::npos && mark >= 2 && name.starts_with('.') &&
         platform::files::is_numbered_name(name.substr(mark), kTempMark, 2, ".tmp");
}

// The save's temporary file beside the target (vessmer_text::create_temp_file), its failure in
// the agent's terms.
std::expected<vessmer_text::TempFile, FileError> create_temp_sibling(const std::string& target) {
  auto temp = vessmer_text::create_temp_file(target);
  if (temp) return std::move(*temp);
  if (temp.error().code != 0) return std::unexpected(os_error(temp.error().code));
  return std::unexpected(FileError{fs_agent::FsErrorKind::Other, temp.error().message});
}

// Everything between the created temporary file and the rename; the caller removes the
// temporary file when this fails.
std::expected<void, FileError> fill_and_replace(vessmer_text::TempFile& temp, mode_t mode,
                                                std::string_view bytes, const std::string& target) {
  // The mode goes on before the first byte, so the contents are never readable by more
  // people than the file they replace.
  if (::fchmod(temp.file.get(), mode) != 0) return std::unexpected(os_error(errno));
  if (auto written = platform::files::write_all(temp.file.get(), bytes); !written)
    return std::unexpected(os_error(written.error()));
  if (::fsync(temp.file.get()) != 0) return std::unexpected(os_error(errno));
  // Renamed while still open: the lock on it tells a sweep that its writer is alive.
  if (::rename(temp.path.c_str(), target.c_str()) != 0) return std::unexpected(os_error(errno));
  // The bytes reached the device with the sync; the descriptor only held the lock.
  temp.file.reset();
  return {};
}

}  // namespace

DocumentCopy copy_of(const vessmer_text::TextDocument& document) {
  return DocumentCopy{document.rope(), document.metadata()};
}

std::string diagnostic(const EncodeError& error) {
  return std::visit(
      Overloaded{
          [](const EncodeError::UnexpectedCarriageReturn&) {
            return std::string("UnexpectedCarriageReturn");
          },
          [](const EncodeError::LineEndingCountMismatch& e) {
            return "LineEndingCountMismatch { text_breaks: " + std::to_string(e.text_breaks) +
                   ", metadata_breaks: " + std::to_string(e.metadata_breaks) + " }";
          },
          [](const EncodeError::UnrepresentableLatin1& e) {
            return "UnrepresentableLatin1 { character: " + quoted(e.character) + " }";
          },
      },
      error.value);
}

std::expected<std::filesystem::path, FileError> final_target(const std::filesystem::path& path) {
  std::string current = path.native();
  for (int hops = 0; hops < kMaxLinkHops; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno == ENOENT) return current;
      return std::unexpected(os_error(errno));
    }
    if (!S_ISLNK(st.st_mode)) return current;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0) return std::unexpected(os_error(errno));
    target.resize(static_cast<std::size_t>(n));
    current = target.starts_with('/')
                  ? target
                  : platform::files::join(platform::files::parent_of(current), target);
  }
  return std::unexpected(os_error(ELOOP));
}

std::expected<void, WriteError> write_file(const std::filesystem::path& path,
                                           const DocumentCopy& document) {
  auto bytes = vessmer_text::codec::encode_rope(document.text, document.metadata);
  if (!bytes) return std::unexpected(WriteError{bytes.error()});

  auto resolved = final_target(path);
  if (!resolved) return std::unexpected(WriteError{resolved.error()});
  const std::string& target = resolved->native();

  mode_t mode = 0;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    // A folder is left to the rename to refuse; anything else that is not a file would be
    // replaced by one, which a save must never do.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
      return std::unexpected(
          WriteError{FileError{fs_agent::FsErrorKind::Other, "not a regular file"}});
    mode = st.st_mode & 07777;
  } else if (errno == ENOENT) {
    mode = new_file_mode();
  } else {
    return std::unexpected(WriteError{os_error(errno)});
  }

  // What saves killed before their rename left in this folder goes first: one listing.
  const std::string target_name = platform::files::name_of(target);
  platform::files::remove_leftover_temps(
      platform::files::parent_of(target),
      [&](std::string_view name) { return name != target_name && is_temp_name(name); });
  auto temp = create_temp_sibling(target);
  if (!temp) return std::unexpected(WriteError{temp.error()});
  if (auto replaced = fill_and_replace(*temp, mode, *bytes, target); !replaced) {
    ::unlink(temp->path.c_str());
    temp->file.reset();
    return std::unexpected(WriteError{replaced.error()});
  }
  // The new contents are in place once the rename is done; a folder that cannot be synced
  // (some file systems refuse) only leaves the rename's durability to the system.
  platform::UniqueFd folder(
      ::open(platform::files::parent_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) (void)::fsync(folder.get());
  return {};
}

}  // namespace save_agent
