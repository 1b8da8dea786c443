// The About and licences pages drawn offscreen: their texts and sizes at two font sizes, the
// controls and the messages they send, the keys that scroll the page shown, the licence
// document as one text whose CRLF ends are line breaks, and pictures of both pages.
#include "vessmer-editor/src/render/legal.hpp"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/messages/window_messages.hpp"
#include "vessmer-editor/src/render/dialog_layer.hpp"
#include "vessmer-editor/src/render/page_card.hpp"
#include "vessmer-editor/tests/keys/keys_fixture.hpp"
#include "vessmer-editor/tests/sidebar/widget_walk.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace legal_test {

using editor_app::EditorApp;
using editor_app::EditorMessage;
namespace m = editor_app::message;
using editor_render::Element;
using Screen = toolkit::testing::Screen<EditorMessage>;

// The app is resized to this and the screens are built with it, so a point computed from
// page_measures(app) lands where the widgets are laid out.
constexpr toolkit::Size kWindow{1000, 760};

EditorApp legal_window(std::uint8_t page, float font = 15) {
  EditorApp app = app_fixture::window();
  app_fixture::resize(app, kWindow.width, kWindow.height);
  app.font_size = font;
  app.legal_dialog = page;
  return app;
}

// EXPECT_TRUE is used because ASSERT_TRUE cannot return from a function with a result. An app
// without a dialog therefore yields an empty text, and the caller fails in its own checks instead
// of dereferencing an empty optional.
Element layer(const EditorApp& app) {
  auto shown = editor_render::dialog_layer_view(app);
  EXPECT_TRUE(shown.has_value());
  return shown ? std::move(*shown) : Element(toolkit::text(""));
}

// The laid-out text widgets of a view with the given content.
struct ShownText {
  toolkit::TextWidget* widget;
  toolkit::Rect bounds;
};
// Walks the widget tree beside its layout nodes, so root must be the widget the screen was built
// from. A widget counts only if its whole content is equal. The pointers returned are good only
// while the screen lives.
std::vector<ShownText> texts_of(Screen& screen, toolkit::Widget& root, std::string_view content) {
  std::vector<ShownText> out;
  sidebar_test::walk(root, &screen.ui().root_node(), {},
                     [&](toolkit::Widget& w, const toolkit::Rect& bounds) {
                       auto* text = dynamic_cast<toolkit::TextWidget*>(&w);
                       if (text != nullptr && text->content == content)
                         out.push_back({text, bounds});
                     });
  return out;
}

// Plays the application loop's part for widget operations: they reach the screen's tree.
class ScreenRunner final : public toolkit::TaskRunner {
 public:
  explicit ScreenRunner(Screen& screen) : screen_(screen) {}
  // Runs at once, so a test can measure the new layout right after starting a task. The sink is
  // left unnamed and gets no value.
  void operate(std::unique_ptr<toolkit::Operation> op, toolkit::ValueSink) override {
    screen_.ui().operate(*op);
  }
  void spawn(std::function<std::any()>, toolkit::ValueSink) override {}
  void exit() override {}

 private:
  // Held by reference: the screen must outlive the runner.
  Screen& screen_;
};

TEST(LegalDialog, TitlesAndTextSizesFollowTheFontSize) {
  toolkit::testing::ensure_gui();
  const struct {
    const char* what;
    std::uint8_t page;
    float font;
    const char* title;
    // Doubling the font from 15 to 30 enlarges the title only by half, from 18 to 27; the licence
    // text grows by the same factor, from 12 to 18.
    float title_size;
  } cases[] = {
      {"About at size 15", editor_app::kLegalAbout, 15, "About Vessmer Editor", 18},
      {"licences at size 15", editor_app::kLegalLicences, 15, "Third-Party Licences", 18},
      {"About at size 30", editor_app::kLegalAbout, 30, "About Vessmer Editor", 27},
      {"licences at size 30", editor_app::kLegalLicences, 30, "Third-Party Licences", 27},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const EditorApp app = legal_window(c.page, c.font);
    Element view = layer(app);
    // Taken before the move: afterwards the element no longer owns the widget, and the walk relies
    // on the widget keeping its address inside the screen.
    toolkit::Widget* root = &view.widget();
    Screen screen(std::move(view), kWindow);
    // The same words can stand in the page list as well as in the heading, so one match of the
    // expected size is enough.
    bool title_found = false;
    for (const ShownText& t : texts_of(screen, *root, c.title))
      title_found = title_found || t.widget->text_size == c.title_size;
    EXPECT_TRUE(title_found);
    const auto licences = texts_of(screen, *root, editor_render::licence_document());
    if (c.page == editor_app::kLegalLicences) {
      ASSERT_EQ(licences.size(), 1u);
      EXPECT_FLOAT_EQ(licences[0].widget->text_size, c.font == 15 ? 12 : 18);
      EXPECT_TRUE(screen.find(editor_app::kLegalLicencesScrollable));
    } else {
      EXPECT_TRUE(licences.empty());
      EXPECT_TRUE(screen.find_text("Vessmer Editor 0.5.0-alpha.15"));
      EXPECT_TRUE(screen.find(editor_app::kLegalAboutScrollable));
    }
  }
  // The page list is 160 wide at size 15 once the window leaves 500 for the card.
  EditorApp narrow = legal_window(editor_app::kLegalAbout);
  app_fixture::resize(narrow, 532, 600);
  EXPECT_FLOAT_EQ(editor_render::page_measures(narrow).column, 160);
}

TEST(LegalDialog, EachControlSendsItsMessage) {
  toolkit::testing::ensure_gui();
  const EditorApp app = legal_window(editor_app::kLegalAbout);
  const float column = editor_render::page_measures(app).column;
  // Presses by label; where a label shows twice, `right_of_list` picks which of the two.
  const struct {
    const char* label;
    bool right_of_list;
    // Position of the expected alternative in the message variant; comparing it with index()
    // checks the kind of message, not its contents.
    std::size_t message;
  } cases[] = {
      {"About", false,
       toolkit::alternative_position<m::ShowAbout, editor_app::EditorMessageVariant>},
      {"Third-Party Licences", false,
       toolkit::alternative_position<m::ShowLicences, editor_app::EditorMessageVariant>},
      {"Third-Party Licences", true,
       toolkit::alternative_position<m::ShowLicences, editor_app::EditorMessageVariant>},
      {"Close (Esc)", false,
       toolkit::alternative_position<m::CloseLegal, editor_app::EditorMessageVariant>},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + (c.right_of_list ? " right of the list" : ""));
    Element view = layer(app);
    toolkit::Widget* root = &view.widget();
    Screen screen(std::move(view), kWindow);
    // The card is centred in the window, so half of the width it leaves free is its left edge.
    // Adding the list's width gives the line that separates a label in the list from the same
    // label beside it.
    const float left = (kWindow.width - editor_render::page_measures(app).width) / 2;
    bool pressed = false;
    for (const ShownText& t : texts_of(screen, *root, c.label)) {
      if ((t.bounds.x > left + column) != c.right_of_list) continue;
      screen.click({t.bounds.x + t.bounds.width / 2, t.bounds.y + t.bounds.height / 2});
      pressed = true;
      break;
    }
    ASSERT_TRUE(pressed);
    const auto sent = screen.messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].index(), c.message);
  }
}

TEST(LegalDialog, ArrowKeysScrollThePageShownAndEscapeClosesIt) {
  toolkit::testing::ensure_gui();
  EditorApp app = legal_window(editor_app::kLegalLicences);
  Screen screen(layer(app), kWindow);
  // Looks the text up anew at each call. Its y falls as the page scrolls down, so start minus
  // top() is the distance scrolled.
  const auto top = [&] { return screen.find_text(editor_render::licence_document())->y; };
  const float start = top();
  ScreenRunner runner(screen);
  // The key handler returns a task, and the runner applies it to the screen already built, so the
  // view is not rebuilt from the app. Three presses of 40 give 120; the single press up below
  // takes 40 back and leaves 80.
  for (int i = 0; i < 3; ++i)
    std::move(keys_test::key(app, keys_test::named_key(toolkit::NamedKey::ArrowDown)))
        .start(runner, [](std::any) {});
  EXPECT_FLOAT_EQ(start - top(), 120);
  std::move(keys_test::key(app, keys_test::named_key(toolkit::NamedKey::ArrowUp)))
      .start(runner, [](std::any) {});
  EXPECT_FLOAT_EQ(start - top(), 80);
  // The returned task is not needed: the dialog closes in the app's own state while the key is
  // handled, and the next line reads that state.
  static_cast<void>(keys_test::key(app, keys_test::named_key(toolkit::NamedKey::Escape)));
  EXPECT_FALSE(editor_render::shown_dialog_layer(app).has_value());
}

TEST(LegalDialog, TheDocumentIsOneTextWithALineForEveryCrlf) {
  toolkit::testing::ensure_gui();
  const std::string_view doc = editor_render::licence_document();
  ASSERT_TRUE(doc.starts_with("# Third-Party Licences\r\n\r\nThis program is built with "));
  std::size_t crlf = 0;
  // Steps over both bytes of a match. Each pair contains one line feed, so an equal number of line
  // feeds means that none stands without its carriage return.
  for (std::size_t at = doc.find("\r\n"); at != doc.npos; at = doc.find("\r\n", at + 2)) ++crlf;
  EXPECT_EQ(crlf, std::size_t(std::count(doc.begin(), doc.end(), '\n')));
  const EditorApp app = legal_window(editor_app::kLegalLicences);
  Element view = layer(app);
  toolkit::Widget* root = &view.widget();
  Screen screen(std::move(view), kWindow);
  const auto shown = texts_of(screen, *root, doc);
  ASSERT_EQ(shown.size(), 1u);
  // Every CRLF breaks the line; wrapped long lines only add to the count.
  const float line = shown[0].widget->line_height.pixels(shown[0].widget->text_size);
  EXPECT_GE(shown[0].bounds.height, float(crlf) * line);
}

TEST(LegalDialogShots, AboutAndTheLicences) {
  toolkit::testing::ensure_gui();
  for (const auto& [page, file] : {std::pair{editor_app::kLegalAbout, "about.png"},
                                   std::pair{editor_app::kLegalLicences, "licences.png"}}) {
    // The temporary app is gone after this statement, so the view may not keep references into it
    // for the drawing that follows.
    Screen screen(layer(legal_window(page)), kWindow);
    EXPECT_TRUE(zqm_ui::testing::save_shot(screen.image(), std::string("dialogs/") + file));
  }
}

}  // namespace legal_test
