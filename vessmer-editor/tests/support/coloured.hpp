// Colouring a document the way the syntax worker does, waited for, so views and probes that
// read highlight spans see them.
#pragma once

#include <chrono>
#include <span>
#include <thread>

#include "vessmer-text/src/context/service.hpp"
#include "vessmer-text/src/document.hpp"

namespace app_fixture {

inline void colour(vessmer_text::TextDocument& document) {
  vessmer_text::SyntaxService service;
  const vessmer_text::CharRange all{vessmer_text::CharOffset{0},
                                    vessmer_text::CharOffset{document.len_chars()}};
  static_cast<void>(service.request(document, std::span(&all, 1)));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!service.collect(document) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace app_fixture
