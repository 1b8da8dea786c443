/*
 * Reads git objects by name through two long-lived `git cat-file` processes. `read_object` first
 * asks the check process for type and size, and only for a blob within the limit asks the batch
 * process for the contents. `CatFileProcess` sends a request as one line and reads answers through
 * a buffer that `request` and `read_exact` share, so bytes read past the header wait there for the
 * body. Each answer has to be consumed to its last byte before the next request, otherwise the two
 * sides fall out of step.
 */
#include "vessmer-editor/src/comparison/cat_file.hpp"

#include "platform/src/decimal.hpp"
#include "platform/src/files.hpp"
#include "platform/src/os_error.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-editor/src/comparison/git.hpp"
#include "vessmer-editor/src/comparison/text.hpp"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace comparison {

namespace process = platform::process;
using E = ComparisonError;

std::string UnreadableReason::display() const {
  if (auto* large = std::get_if<TooLarge>(&value)) {
    return std::to_string(large->size) + " bytes is past the " + std::to_string(large->limit) +
           "-byte comparison limit";
  }
  if (auto* io = std::get_if<Io>(&value)) return io->message;
  if (auto* git = std::get_if<Git>(&value)) return "git: " + git->message;
  return std::get<Other>(value).message;
}

CatFileProcess::CatFileProcess(process::Child child, platform::UniqueFd requests,
                               platform::UniqueFd answers)
    : child_(std::move(child)),
      requests_(std::move(requests)),
      answers_(std::move(answers)),
      buffer_(8192) {}

// Overwrites the buffer, so it may be called only when `begin_` equals `end_`. `error` is set for
// `Failed` alone; at `End` the caller words its own message.
CatFileProcess::Fill CatFileProcess::fill(std::string& error) {
  begin_ = end_ = 0;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    // The deadline is set by `request` and not renewed here, so a git that sends a byte now and
    // then still runs out of time, body included.
    if (now >= deadline_) {
      error = "git gave no answer within " + std::to_string(cat_file::kAnswerLimit.count()) +
              " seconds";
      return Fill::Failed;
    }
    // Rounded up by one: with 0.4 ms left the cast gives 0, and poll would spin without waiting
    // until the deadline.
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - now).count() + 1;
    pollfd ready{answers_.get(), POLLIN, 0};
    // The cap keeps the value within an int. Waking early costs nothing, as the loop works out the
    // remaining time again.
    const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(wait, 60000)));
    if (polled < 0) {
      if (errno == EINTR) continue;
      error = platform::system_text(errno);
      return Fill::Failed;
    }
    if (polled == 0) continue;
    const ssize_t n = ::read(answers_.get(), buffer_.data(), buffer_.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      error = platform::system_text(errno);
      return Fill::Failed;
    }
    if (n == 0) return Fill::End;
    end_ = static_cast<std::size_t>(n);
    return Fill::Data;
  }
}

// Returns the answer with its line feed, or without one if the stream ended mid-line. `name` must
// hold no line break, because git takes each line as a request of its own.
Outcome<std::string> CatFileProcess::request(std::string_view name) {
  if (!requests_) {
    return std::unexpected(git::unreadable_text("cat-file", "request stream already closed"));
  }
  std::string line(name);
  line += '\n';
  deadline_ = std::chrono::steady_clock::now() + cat_file::kAnswerLimit;

  // A git that has gone away must not end this process with SIGPIPE.
  sigset_t pipe_signal, saved;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &saved);
  int write_error = 0;
  if (auto written = platform::files::write_all(requests_.get(), line); !written)
    write_error = written.error();
  // The failed write leaves a SIGPIPE pending, which would be delivered once the mask is restored,
  // so it is taken off with a zero timeout. If the caller had the signal blocked already, it is
  // left pending for the caller.
  if (write_error == EPIPE && !sigismember(&saved, SIGPIPE)) {
    timespec zero{};
    sigtimedwait(&pipe_signal, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  if (write_error != 0) {
    return comparison::fail(
        E::Io{"git cat-file", std::nullopt, platform::system_text(write_error)});
  }

  // The line is the name and a type and a size, or the name and "missing": a git that writes
  // on without a line break is cut off here, not read into memory.
  const std::size_t limit = name.size() + cat_file::kHeaderSlack;
  std::string answer;
  for (;;) {
    if (answer.size() == limit) {
      return std::unexpected(git::unreadable(
          "cat-file", "answer line longer than " + std::to_string(limit) + " bytes"));
    }
    if (begin_ == end_) {
      std::string error;
      const Fill got = fill(error);
      if (got == Fill::Failed) return std::unexpected(git::unreadable("cat-file", error));
      if (got == Fill::End) {
        if (answer.empty()) {
          return std::unexpected(git::unreadable_text("cat-file", "git closed its output stream"));
        }
        break;
      }
    }
    const char* from = buffer_.data() + begin_;
    const std::size_t available = std::min(end_ - begin_, limit - answer.size());
    const void* newline = std::memchr(from, '\n', available);
    // Takes the line feed and nothing after it. From `abc blob 5\nhello\n` in the buffer, 11 bytes
    // are taken and the 6 of the body and its terminator stay for `read_exact`.
    const std::size_t take =
        newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - from) + 1
                : available;
    answer.append(from, take);
    begin_ += take;
    if (newline) break;
  }
  if (!platform::utf8::valid(answer)) {
    return std::unexpected(git::unreadable_text("cat-file", "stream did not contain valid UTF-8"));
  }
  return answer;
}

Outcome<std::string> CatFileProcess::read_exact(std::uint64_t size, std::string_view failure) {
  std::string bytes;
  // Reserves the full size up front, so the caller must have bounded it first; `read_object` does
  // so against `kComparisonLimit`.
  bytes.reserve(size);
  while (bytes.size() < size) {
    if (begin_ == end_) {
      std::string error;
      const Fill got = fill(error);
      if (got == Fill::End) error = "failed to fill whole buffer";
      if (got != Fill::Data) {
        return std::unexpected(git::unreadable("cat-file --batch", std::string(failure) + error));
      }
    }
    const std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(end_ - begin_, size - bytes.size()));
    bytes.append(buffer_.data() + begin_, take);
    begin_ += take;
  }
  return bytes;
}

}  // namespace comparison

namespace cat_file {
namespace {

using comparison::ObjectRead;
using comparison::UnreadableReason;
using E = comparison::ComparisonError;

std::string_view without_newlines(std::string_view text) {
  while (text.ends_with('\n')) text.remove_suffix(1);
  return text;
}

// git answers with the name it was asked for; an answer for another object means the answers
// have fallen out of step with the requests.
std::optional<E> names_another(std::string_view operation, std::string_view named,
                               const std::string& name) {
  if (named == name) return std::nullopt;
  return git::unreadable(operation, "answer for " + comparison::text::quoted(named) + " where " +
                                        name + " was asked for");
}

}  // namespace

Outcome<CatFileProcess> spawn(const std::string& folder, std::string_view mode) {
  auto command = git::command(folder);
  command.arguments.emplace_back("cat-file");
  command.arguments.emplace_back(mode);
  command.input = platform::process::Stream::Pipe;
  command.output = platform::process::Stream::Pipe;
  // Nobody reads git's error text here, and an unread pipe could fill up and stall git.
  command.error = platform::process::Stream::Null;
  auto child = platform::process::spawn(command);
  if (!child) return std::unexpected(git::spawn_error(child.error(), "cat-file"));
  auto requests = child->take_input();
  auto answers = child->take_output();
  if (!requests || !answers) {
    return std::unexpected(git::unreadable_text("cat-file", "git offered no pipes"));
  }
  return CatFileProcess(std::move(*child), std::move(requests), std::move(answers));
}

Outcome<std::string> request(CatFileProcess& process, std::string_view name) {
  return process.request(name);
}

// The caller's object is left moved-from. After a broken check answer the reader therefore has no
// check process, and further reads fail at the first test in `request`.
void finish(CatFileProcess& process) {
  // Dropping the value closes the pipes, kills the group and reaps it.
  CatFileProcess ended = std::move(process);
  ended.close_requests();
}

Outcome<ObjectReader> start_reader(const std::string& folder) {
  auto check = spawn(folder, "--batch-check");
  if (!check) return std::unexpected(std::move(check.error()));
  // The batch process is left out until a blob is wanted, so a run that meets only missing or
  // oversized objects does not start it.
  return ObjectReader{std::move(*check), std::nullopt, folder};
}

// Two kinds of failure come back. An `UnreadableReason` concerns this object alone and the reader
// stays usable; an error means the exchange with git itself failed.
Outcome<ObjectRead> read_object(ObjectReader& reader, const ObjectQuery& query) {
  // A process whose answer broke the protocol may be out of step with its requests: it is
  // ended, and never asked again.
  const auto check_failed = [&](E error) -> Outcome<ObjectRead> {
    finish(reader.check);
    return std::unexpected(std::move(error));
  };
  const auto batch_failed = [&](E error) -> Outcome<ObjectRead> {
    reader.batch.reset();
    return std::unexpected(std::move(error));
  };

  auto checked = reader.check.request(query.name);
  if (!checked) return check_failed(std::move(checked.error()));
  const std::string_view answer = without_newlines(*checked);
  if (answer == "missing" || answer.ends_with(" missing")) {
    // A bare "missing" names nothing that could disagree.
    if (answer != "missing") {
      // 8 is the length of ` missing`: `abc missing` has 11 characters and leaves `abc`.
      const std::string_view named = answer.substr(0, answer.size() - 8);
      if (auto other = names_another("cat-file --batch-check", named, query.name)) {
        return check_failed(std::move(*other));
      }
    }
    return UnreadableReason{
        UnreadableReason::Git{"object " + query.name + " is not in this repository"}};
  }
  const std::size_t first = answer.find(' ');
  // Splits `name type size`, as in `abc blob 5`. With no first space the second search is skipped,
  // since `npos + 1` would wrap to 0 and start over.
  const std::size_t second = first == std::string_view::npos ? first : answer.find(' ', first + 1);
  if (second == std::string_view::npos) {
    return check_failed(git::unreadable("cat-file --batch-check",
                                        "unexpected header " + comparison::text::quoted(answer)));
  }
  if (auto other = names_another("cat-file --batch-check", answer.substr(0, first), query.name)) {
    return check_failed(std::move(*other));
  }
  const std::string_view type = answer.substr(first + 1, second - first - 1);
  std::string_view size_text = answer.substr(second + 1);
  size_text = size_text.substr(0, size_text.find(' '));
  const auto size = platform::parse_decimal(size_text);
  if (!size) {
    return check_failed(git::unreadable("cat-file --batch-check",
                                        "bad size in " + comparison::text::quoted(answer)));
  }
  // Only the header has been asked for, so returning here or at the size test leaves no body
  // unread in the pipe.
  if (type != "blob") {
    return UnreadableReason{UnreadableReason::Git{query.name + " is a " + std::string(type) +
                                                  " where the tree records mode " + query.mode}};
  }
  // Checked before the contents are requested, so an oversized object is not read into memory. A
  // blob of exactly the limit is still read.
  if (*size > comparison::kComparisonLimit) {
    return UnreadableReason{UnreadableReason::TooLarge{*size, comparison::kComparisonLimit}};
  }

  if (!reader.batch) {
    auto batch = spawn(reader.folder, "--batch");
    if (!batch) return std::unexpected(std::move(batch.error()));
    reader.batch = std::move(*batch);
  }
  auto header_line = reader.batch->request(query.name);
  if (!header_line) return batch_failed(std::move(header_line.error()));
  const std::string_view header = without_newlines(*header_line);
  // The check process has just found the object, so a missing one here is an error, not a reason.
  if (header == query.name + " missing" || header == "missing") {
    return batch_failed(
        git::unreadable("cat-file --batch", query.name + " vanished between check and read"));
  }
  if (auto other =
          names_another("cat-file --batch", header.substr(0, header.find(' ')), query.name)) {
    return batch_failed(std::move(*other));
  }
  const std::size_t last_space = header.rfind(' ');
  const auto body_size = last_space == std::string_view::npos
                             ? std::nullopt
                             : platform::parse_decimal(header.substr(last_space + 1));
  if (!body_size) {
    return batch_failed(
        git::unreadable("cat-file --batch", "bad header " + comparison::text::quoted(header)));
  }
  // Equal sizes also carry the limit tested above over to this answer, which bounds what
  // `read_exact` reserves.
  if (*body_size != *size) {
    return batch_failed(git::unreadable(
        "cat-file --batch", query.name + " changed size between check (" + std::to_string(*size) +
                                ") and read (" + std::to_string(*body_size) + ")"));
  }
  auto body = reader.batch->read_exact(*body_size, "short object body: ");
  if (!body) return batch_failed(std::move(body.error()));
  // Git adds a line feed after the contents that the size does not count. Left in the pipe, it
  // would be read as the start of the next answer. For an empty blob the size is 0 and this byte
  // is all that follows the header.
  auto terminator = reader.batch->read_exact(1, "missing terminator: ");
  if (!terminator) return batch_failed(std::move(terminator.error()));
  if (*terminator != "\n") {
    return batch_failed(git::unreadable(
        "cat-file --batch", "the contents of " + query.name + " end in " +
                                comparison::text::quoted(*terminator) + ", not a line feed"));
  }
  return ObjectRead{std::move(*body)};
}

}  // namespace cat_file
