// Stand-ins for the editor's host in the file-access tests: an in-memory helper that answers
// the queued reads, and a save agent whose outcomes the test chooses.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vessmer-editor/src/app/io_events.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/tests/editor/support.hpp"

namespace io_test {

using namespace editor_app;
using app_fixture::edit;
using app_fixture::text_of;

struct FakeFile {
  std::string content;
  fs_agent::Timestamp modified{1'700'000'000, 5};
};

inline FileAccessCompletion answered(fs_agent::HelperAnswer answer) {
  return file_access::ReadAnswered{std::move(answer)};
}

inline fs_agent::HelperAnswer failure(const OutboxRequest& request, fs_agent::FsErrorKind kind,
                                      std::string message) {
  return fs_agent::failure_answer(request.id, request.generation, {}, request.body.kind,
                                  *request.body.path(), kind, std::move(message));
}

// Files by path; every Read and Metadata request is answered from them.
struct FakeHelper {
  std::map<std::string, FakeFile> files;

  fs_agent::HelperAnswer answer(const OutboxRequest& request) const {
    const std::string path = wire_path::into_path(*request.body.path());
    const auto found = files.find(path);
    if (found == files.end()) {
      return failure(request, fs_agent::FsErrorKind::NotFound,
                     "No such file or directory (os error 2)");
    }
    fs_agent::FileMetadata metadata{{fs_agent::FsEntryKind::File{}},
                                    found->second.content.size(),
                                    found->second.modified,
                                    false};
    fs_agent::HelperAnswer answer{
        request.id,        request.generation,   {},
        request.body.kind, *request.body.path(), fs_agent::HelperPayload{}};
    if (request.body.kind == fs_agent::HelperRequestKind::Metadata) {
      answer.outcome = fs_agent::HelperPayload{fs_agent::HelperPayload::Metadata{metadata, {}}};
    } else {
      answer.outcome = fs_agent::HelperPayload{
          fs_agent::HelperPayload::Read{*request.body.path(), metadata, found->second.content}};
    }
    return answer;
  }

  // Takes the queued reads without answering them: the helper is held back until the test
  // answers each with `reply`, in any order.
  static std::vector<OutboxRequest> hold(EditorApp& app) {
    std::vector<OutboxRequest> requests = std::move(app.outbox);
    app.outbox.clear();
    return requests;
  }

  void reply(EditorApp& app, const OutboxRequest& request) const {
    static_cast<void>(apply_io_event(app, answered(answer(request))));
  }

  // Answers and applies every queued read; returns how many there were.
  std::size_t serve(EditorApp& app) const {
    const std::vector<OutboxRequest> requests = hold(app);
    for (const auto& request : requests) reply(app, request);
    return requests.size();
  }
};

// Takes the queued save jobs; the test reports each outcome.
inline std::vector<SaveJob> take_saves(EditorApp& app) {
  std::vector<SaveJob> jobs = std::move(app.save_outbox);
  app.save_outbox.clear();
  return jobs;
}

inline void report(EditorApp& app, std::uint64_t job, SaveOutcome outcome) {
  static_cast<void>(apply_io_event(app, file_access::SaveFinished{job, std::move(outcome)}));
}

inline DocumentId focused_id(const EditorApp& app) {
  return focused_leaf(app).document;
}

}  // namespace io_test
