/*
 * Turns an exception thrown by a job into a description and passes that to the failure answer, so
 * the sink still gets a value.
 */
#include "toolkit/src/task.hpp"

#include <exception>

namespace toolkit {

std::string describe_current_failure(std::uint64_t number) {
  std::string text = "task " + std::to_string(number) + " panicked";
  try {
    // Rethrows the exception being handled to learn its type; with none in flight this calls
    // std::terminate.
    throw;
  } catch (const std::exception& e) {
    text += " with message \"";
    text += e.what();
    text += '"';
  } catch (...) {
  }
  return text;
}

void TaskRunner::spawn_answering(std::function<std::any()> job, ValueSink done,
                                 FailureAnswer failed) {
  // Runners that run jobs in place number nothing: every failure is task 0.
  spawn(
      [job = std::move(job), failed = std::move(failed)]() -> std::any {
        try {
          return job();
        } catch (...) {
          return failed(describe_current_failure(0));
        }
      },
      std::move(done));
}

}  // namespace toolkit
