// The editor's modal layer drawn offscreen: which layer each state shows, the two dialogs it
// draws with their texts, sizes and messages, and the backdrop that keeps presses from the
// window beneath.
#include "vessmer-editor/src/render/dialog_layer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/tests/sidebar/widget_walk.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace dialog_layer_test {

using editor_app::EditorApp;
using editor_app::EditorMessage;
using editor_render::DialogLayer;
using editor_render::Element;
namespace m = editor_app::message;
namespace pq = editor_app::pending_question;

// The default for both the app's stored size and the screen a dialog is drawn on; the two must
// agree, because a dialog's width depends on the window's.
constexpr toolkit::Size kWindow{900, 600};

// The index of a message type within the variant, so a test can tell which message was sent
// without comparing its contents.
template <class T>
constexpr std::size_t position_of =
    toolkit::alternative_position<T, editor_app::EditorMessageVariant>;

// Opens a named file with some text and tells the app its window size. No dialog state is set, so
// a test starts with no layer shown and adds just what it needs.
EditorApp window_of(float width = kWindow.width, float height = kWindow.height) {
  EditorApp app = app_fixture::window("text", editor_app::Path("/tmp/notes.txt"));
  app_fixture::resize(app, width, height);
  return app;
}

// The width of the dialog's bordered box as laid out in the window.
float box_width(Element layer, toolkit::Size window) {
  toolkit::testing::ensure_gui();
  // Taken before the layer is moved into the screen; the walk below still needs the root widget
  // afterwards.
  toolkit::Widget* root = &layer.widget();
  toolkit::testing::Screen<EditorMessage> screen(std::move(layer), window);
  // Stays -1 if no bordered container is found, which no expected width equals, so a missing box
  // fails the test.
  float width = -1;
  sidebar_test::walk(*root, &screen.ui().root_node(), {},
                     [&](toolkit::Widget& w, const toolkit::Rect& bounds) {
                       auto* box = dynamic_cast<toolkit::ContainerWidget*>(&w);
                       // The box is recognised by its border of width 1. If several containers had
                       // one, the last visited would count.
                       if (box != nullptr && box->style.border.width == 1) width = bounds.width;
                     });
  return width;
}

TEST(DialogLayer, EachStateShowsTheFirstLayerThatClaimsIt) {
  using Setup = std::function<void(EditorApp&)>;
  // Marks whichever document has the focus when it runs. The cases with a host tab therefore list
  // it first, so the mark is set before that tab opens.
  const Setup mark = [](EditorApp& a) {
    editor_app::focused_document_mut(a).changed_on_disk = true;
  };
  const Setup prompt = [](EditorApp& a) { a.pending_close = pq::Close{false}; };
  const Setup host_tab = [](EditorApp& a) {
    static_cast<void>(editor_app::open_host_tab(a, "fm", "File Manager"));
  };
  const Setup settings = [](EditorApp& a) { a.settings_open = true; };
  const Setup repositories = [](EditorApp& a) { a.repository_picker.emplace(); };
  const Setup references = [](EditorApp& a) { a.reference_picker.emplace(); };
  const Setup help = [](EditorApp& a) { a.help_open = true; };
  // The legal dialog is a number: 0 is About, 1 the licences page, and 2 shows no layer.
  const Setup about = [](EditorApp& a) { a.legal_dialog = 0; };
  const Setup licences = [](EditorApp& a) { a.legal_dialog = 1; };
  const Setup closed_legal = [](EditorApp& a) { a.legal_dialog = 2; };
  const struct {
    const char* what;
    // Applied in list order to a fresh app. Most of the orders tested come from what the layers
    // claim and not from which was opened first: the mark wins over a prompt, the prompt over
    // settings, settings over the pickers, and the legal page comes last.
    std::vector<Setup> setups;
    // Empty when no layer is to be shown.
    std::optional<DialogLayer> shown;
  } cases[] = {
      {"nothing open", {}, std::nullopt},
      {"every layer at once",
       {mark, prompt, settings, repositories, references, help, about},
       DialogLayer::ChangedOnDisk},
      {"the mark before a pending prompt", {mark, prompt}, DialogLayer::ChangedOnDisk},
      {"a host tab skips the mark", {mark, host_tab, prompt}, DialogLayer::SavePrompt},
      {"a host tab and only the mark", {mark, host_tab}, std::nullopt},
      {"the prompt before settings", {prompt, settings, help}, DialogLayer::SavePrompt},
      {"settings before the help", {settings, help}, DialogLayer::Settings},
      {"settings before both pickers", {settings, repositories, references}, DialogLayer::Settings},
      {"the repository picker before the reference picker",
       {repositories, references},
       DialogLayer::RepositoryPicker},
      {"the reference picker before the help", {references, help}, DialogLayer::ReferencePicker},
      {"the help before the legal page", {help, licences}, DialogLayer::KeyboardHelp},
      {"About", {about}, DialogLayer::Legal},
      {"the licences page", {licences}, DialogLayer::Legal},
      {"the legal page closed", {closed_legal}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorApp app = window_of();
    for (const auto& setup : c.setups) setup(app);
    EXPECT_EQ(editor_render::shown_dialog_layer(app), c.shown);
  }
}

TEST(DialogLayer, TheChangedOnDiskMarkClearedLetsThePromptFollow) {
  EditorApp app = window_of();
  editor_app::focused_document_mut(app).changed_on_disk = true;
  // The question waits in the state while the mark hides it. Clearing the mark is enough to bring
  // it up, with nothing asked again.
  app.pending_close = pq::Open{"/tmp/other.txt"};
  EXPECT_EQ(editor_render::shown_dialog_layer(app), DialogLayer::ChangedOnDisk);
  editor_app::focused_document_mut(app).changed_on_disk = false;
  EXPECT_EQ(editor_render::shown_dialog_layer(app), DialogLayer::SavePrompt);
}

TEST(DialogLayer, EachButtonSendsItsMessage) {
  const struct {
    const char* button;
    bool changed_on_disk;
    // Compared by index alone, so the case checks which message goes out and not what it carries.
    std::size_t variant;
  } cases[] = {
      {"Reload", true, position_of<m::ExternalChangeReload>},
      {"Keep Mine", true, position_of<m::ExternalChangeKeepMine>},
      {"Save", false, position_of<m::PromptSave>},
      {"Discard", false, position_of<m::PromptDiscard>},
      {"Cancel", false, position_of<m::PromptCancel>},
  };
  toolkit::testing::ensure_gui();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    EditorApp app = window_of();
    // Exactly one of the two states is set, because with both the mark would hide the prompt and
    // its buttons could not be found.
    if (c.changed_on_disk)
      editor_app::focused_document_mut(app).changed_on_disk = true;
    else
      app.pending_close = pq::Close{true};
    // The view is an optional that is empty when no layer is shown, so the state above has to be
    // set before it is dereferenced.
    toolkit::testing::Screen<EditorMessage> screen(*editor_render::dialog_layer_view(app), kWindow);
    ASSERT_TRUE(screen.click_text(c.button));
    const auto sent = screen.messages();
    // A single press has to give exactly one message; the ASSERT also guards the access to the
    // first element below.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].index(), c.variant);
  }
}

TEST(DialogLayer, ThePromptAsksAboutWhatItWouldDrop) {
  const struct {
    // Close asks about quitting when its flag is true and about this window when it is false.
    // Switching to a workspace and creating one share the same words.
    editor_app::PendingQuestion question;
    const char* text;
  } cases[] = {
      {pq::Close{false}, "Save changes before closing this window?"},
      {pq::Close{true}, "Save changes before quitting?"},
      {pq::Open{"/tmp/b.txt"}, "Save changes before opening a new file?"},
      {pq::Switch{3}, "Save changes before switching workspaces?"},
      {pq::Create{}, "Save changes before switching workspaces?"},
  };
  toolkit::testing::ensure_gui();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EditorApp app = window_of();
    app.pending_close = c.question;
    toolkit::testing::Screen<EditorMessage> screen(*editor_render::dialog_layer_view(app), kWindow);
    EXPECT_TRUE(screen.find_text(c.text));
  }
}

TEST(DialogLayer, ABoxIsAsWideAsTheScaleAsksButLeavesTheWindowAMargin) {
  const struct {
    const char* what;
    bool changed_on_disk;
    float font_size;
    float window_width;
    // The width grows with the font but more slowly: doubling the size from 15 to 30 takes 340 to
    // 510, a factor of 1.5. A narrow window limits it to its own width less 40, so 400 gives 360
    // and 300 gives 260.
    float width;
  } cases[] = {
      {"changed on disk at size 15", true, 15, 900, 340},
      {"changed on disk at size 30", true, 30, 900, 510},
      {"changed on disk at size 30 in a narrow window", true, 30, 400, 360},
      {"the prompt at size 15", false, 15, 900, 320},
      {"the prompt in a narrow window", false, 15, 300, 260},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorApp app = window_of(c.window_width);
    app.font_size = c.font_size;
    if (c.changed_on_disk)
      editor_app::focused_document_mut(app).changed_on_disk = true;
    else
      app.pending_close = pq::Close{false};
    // The same width goes to the app and to the screen; otherwise the limit would be worked out
    // for a different window from the one laid out.
    EXPECT_FLOAT_EQ(box_width(*editor_render::dialog_layer_view(app), {c.window_width, 600}),
                    c.width);
  }
}

TEST(DialogLayer, APressOnTheBackdropReachesNothingBelowIt) {
  toolkit::testing::ensure_gui();
  EditorApp app = window_of();
  app.pending_close = pq::Close{false};
  // The window beneath: one button as large as the window.
  Element beneath = toolkit::button<EditorMessage>(toolkit::container(toolkit::text("beneath"))
                                                       .width(toolkit::Length::fill())
                                                       .height(toolkit::Length::fill()))
                        .on_press(m::ShowAbout{});
  // The dialog layer is given last and so lies on top of the button. In the other order the button
  // would take the presses and the test would say nothing about the backdrop.
  toolkit::testing::Screen<EditorMessage> screen(
      toolkit::stack<EditorMessage>(std::move(beneath), *editor_render::dialog_layer_view(app))
          .width(toolkit::Length::fill())
          .height(toolkit::Length::fill()),
      kWindow);
  // The first press lands near the corner, beside the dialog, and the second at the middle of the
  // window. Either one reaching the button would leave a ShowAbout message.
  screen.click({20, 20});
  screen.click({450, 300});
  EXPECT_TRUE(screen.messages().empty());
}

TEST(DialogLayerShots, TheDialogsOverTheirBackdrop) {
  toolkit::testing::ensure_gui();
  const struct {
    const char* file;
    // Empty stands for the changed-on-disk dialog, which is raised by a mark on the document and
    // not by a pending question.
    std::optional<editor_app::PendingQuestion> question;
  } cases[] = {
      {"changed_on_disk.png", std::nullopt},
      {"prompt_close_window.png", pq::Close{false}},
      {"prompt_quit.png", pq::Close{true}},
      {"prompt_open_file.png", pq::Open{"/tmp/b.txt"}},
      {"prompt_switch_workspace.png", pq::Switch{2}},
      {"prompt_create_workspace.png", pq::Create{}},
      {"prompt_close_tab.png", pq::CloseOf{editor_app::close_target::Tab{0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EditorApp app = window_of();
    if (c.question) {
      // The document is edited first, so the prompt is drawn over a state that really has changes
      // to save.
      app_fixture::edit(app, editor_app::focused_leaf(app).document);
      app.pending_close = *c.question;
    } else {
      editor_app::focused_document_mut(app).changed_on_disk = true;
    }
    toolkit::testing::Screen<EditorMessage> screen(*editor_render::dialog_layer_view(app), kWindow);
    // Checks that the picture was written; how the dialog looks is not compared here.
    EXPECT_TRUE(zqm_ui::testing::save_shot(screen.image(), std::string("dialogs/") + c.file));
  }
}

}  // namespace dialog_layer_test
