// The frame every full-window page of the editor shares (settings, keyboard help, About): a
// card centred over a darkened backdrop, a scrolling category list on the left, a scrolling
// content area on the right and a footer below both. Callers make the three parts; the card
// only decides sizes, colours and scrolling.
#pragma once

#include <string>

#include "vessmer-editor/src/render/cells.hpp"

namespace editor_app {
struct EditorApp;
}

namespace editor_render {

// The card's measures for the window and font size in force.
struct PageMeasures {
  float scale = 1;
  float width = 0;   // the card's width W
  float height = 0;  // the card's height H
  float column = 0;  // the category column's width C
};
PageMeasures page_measures(const editor_app::EditorApp& app);

// What the content area keeps beside the category column: paddings, spacing and scrollbar.
inline constexpr float kPageContentInset = 52;

// The content's scrollable carries `content_scroll_id`, so callers can scroll it with tasks.
Element modal_page_card(const editor_app::EditorApp& app, Element categories, Element content,
                        Element footer, std::string content_scroll_id);

}  // namespace editor_render
