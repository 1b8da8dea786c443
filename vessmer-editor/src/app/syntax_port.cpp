/*
 * Adapts the text library's syntax service to the port that the editor window calls. Requests,
 * collection, the wake after a frame and the ready callback all go to one service held by value,
 * so the service lives exactly as long as its port.
 */
#include "vessmer-editor/src/app/syntax_port.hpp"

#include "vessmer-text/src/context/service.hpp"

namespace editor_app {
namespace {

class ServicePort final : public SyntaxPort {
 public:
  explicit ServicePort(vessmer_text::SyntaxService::Options options)
      : service_(std::move(options)) {}
  void request(vessmer_text::TextDocument& document,
               std::span<const vessmer_text::CharRange> ranges) override {
    // The port's request returns nothing, so the service's answer is dropped here; callers learn
    // of results through `collect` or `on_ready`.
    static_cast<void>(service_.request(document, ranges));
  }
  bool collect(vessmer_text::TextDocument& document) override { return service_.collect(document); }
  void frame_shown() override { service_.wake(); }
  void on_ready(std::function<void()> ready) override { service_.on_ready(std::move(ready)); }

 private:
  vessmer_text::SyntaxService service_;
};

}  // namespace

std::unique_ptr<SyntaxPort> start_syntax_service(SyntaxWakes wakes) {
  vessmer_text::SyntaxService::Options options;
  // Only AfterFrame turns deferral on.
  options.defer_wakes = wakes == SyntaxWakes::AfterFrame;
  return std::make_unique<ServicePort>(std::move(options));
}

std::unique_ptr<SyntaxPort> start_syntax_service(
    std::shared_ptr<vessmer_text::SyntaxEngines> engines, std::chrono::milliseconds deadline) {
  return std::make_unique<ServicePort>(
      vessmer_text::SyntaxService::Options{std::move(engines), deadline});
}

}  // namespace editor_app
