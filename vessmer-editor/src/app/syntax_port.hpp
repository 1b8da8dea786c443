// What the editor asks of its window's syntax service: submit the ranges a document shows
// and pick up whatever result has arrived, without blocking. The window owns one; by default
// the language services' own service with its two workers.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "vessmer-text/src/document.hpp"

namespace vessmer_text {
class SyntaxEngines;
}

namespace editor_app {

class SyntaxPort {
 public:
  virtual ~SyntaxPort() = default;
  // The ranges are sorted and disjoint.
  virtual void request(vessmer_text::TextDocument& document,
                       std::span<const vessmer_text::CharRange> ranges) = 0;
  // True when a result was installed into the document.
  virtual bool collect(vessmer_text::TextDocument& document) = 0;
  // Once a frame is shown: wakes the workers for what was requested for it.
  virtual void frame_shown() {}
  // `ready` is called, on any thread, whenever a result waits to be collected; none stops it.
  virtual void on_ready(std::function<void()> ready) { static_cast<void>(ready); }
};

// When the service's workers are woken for a request.
enum class SyntaxWakes : std::uint8_t {
  OnRequest,  // at once
  AfterFrame  // by `frame_shown`, or by the next request if no frame was shown
};

// The window's syntax service.
std::unique_ptr<SyntaxPort> start_syntax_service(SyntaxWakes wakes = SyntaxWakes::OnRequest);
// The same service over other engines and job deadline (tests hold or count jobs with theirs).
std::unique_ptr<SyntaxPort> start_syntax_service(
    std::shared_ptr<vessmer_text::SyntaxEngines> engines, std::chrono::milliseconds deadline);

}  // namespace editor_app
