#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/src/display_list.hpp"
#include "toolkit/src/picture.hpp"
#include "toolkit/src/recording_painter.hpp"

namespace toolkit {
namespace display_list_test {

const Rect kWindow{0, 0, 400, 300};

// A page of ten text lines over a background, with a box; `change` draws differently.
DisplayList page(const std::function<void(Painter&, int line)>& change = {}) {
  DisplayList d(kWindow);
  d.fill_rect(kWindow, {}, Color::white());
  d.push_clip({10, 10, 300, 250});
  for (int i = 0; i < 10; ++i) {
    if (change) {
      change(d, i);
    } else {
      d.draw_text({12, 30.0f + 20 * i}, "line " + std::to_string(i), Font::monospace(), 15,
                  Color::black());
    }
  }
  d.pop_clip();
  d.fill_rect({320, 20, 30, 30}, {}, Color::rgb(1, 0, 0));
  return d;
}

void plain(Painter& p, int i) {
  p.draw_text({12, 30.0f + 20 * i}, "line " + std::to_string(i), Font::monospace(), 15,
              Color::black());
}

bool covers(const std::vector<Rect>& rects, Point p) {
  for (const Rect& r : rects)
    if (r.contains(p)) return true;
  return false;
}

TEST(DisplayListDamage, OnlyWhatDrawsDifferentlyIsDamaged) {
  struct Case {
    const char* what;
    std::function<void(Painter&, int)> change;
    std::vector<Point> damaged;
    std::vector<Point> kept;
  };
  const Point line3{60, 88}, line7{60, 168}, box{330, 30};
  const std::vector<Case> cases{
      {"same drawing", plain, {}, {line3, line7, box}},
      {"one line's text",
       [](Painter& p, int i) {
         if (i == 3)
           p.draw_text({12, 90}, "line 3 edited", Font::monospace(), 15, Color::black());
         else
           plain(p, i);
       },
       {line3},
       {line7, box}},
      {"one line's colour and another's font",
       [](Painter& p, int i) {
         if (i == 3)
           p.draw_text({12, 90}, "line 3", Font::monospace(), 15, Color::rgb(0, 0, 1));
         else if (i == 7)
           p.draw_text({12, 170}, "line 7", Font{"Hack", Weight::Bold, FontStyle::Normal}, 15,
                       Color::black());
         else
           plain(p, i);
       },
       {line3, line7},
       {box, {60, 128}}},
      {"a caret added on one line",
       [](Painter& p, int i) {
         plain(p, i);
         if (i == 7) p.fill_rect({40, 156, 9, 18}, {}, Color::black());
       },
       {{44, 160}},
       {line3, box}},
      {"a run of spaces, which leaves no ink, added after a line",
       [](Painter& p, int i) {
         plain(p, i);
         if (i == 3) p.draw_text({80, 90}, "    ", Font::monospace(), 15, Color::black());
       },
       {},
       {line3, line7, box}},
      {"a line removed",
       [](Painter& p, int i) {
         if (i != 5) plain(p, i);
       },
       {{60, 128}},
       {line3, line7, box}},
  };
  const DisplayList before = page();
  for (const Case& c : cases) {
    const DisplayList after = page(c.change);
    const auto rects = damage(before, after);
    for (Point p : c.damaged)
      EXPECT_TRUE(covers(rects, p)) << c.what << " at " << p.x << "," << p.y;
    for (Point p : c.kept) EXPECT_FALSE(covers(rects, p)) << c.what << " at " << p.x << "," << p.y;
  }
}

TEST(DisplayListDamage, OrderCountsWhereCallsOverlap) {
  // The same two fills in the other order paint the overlap in the other colour.
  DisplayList a(kWindow), b(kWindow);
  a.fill_rect({0, 0, 50, 50}, {}, Color::rgb(1, 0, 0));
  a.fill_rect({25, 25, 50, 50}, {}, Color::rgb(0, 0, 1));
  b.fill_rect({25, 25, 50, 50}, {}, Color::rgb(0, 0, 1));
  b.fill_rect({0, 0, 50, 50}, {}, Color::rgb(1, 0, 0));
  EXPECT_TRUE(covers(damage(a, b), {30, 30}));

  // A new window size, or a first frame, is damaged whole.
  DisplayList wider(Rect{0, 0, 500, 300});
  EXPECT_TRUE(covers(damage(a, wider), {450, 250}));
  EXPECT_TRUE(covers(damage(DisplayList{}, a), {399, 299}));
}

TEST(DisplayListDamage, ManyScatteredChangesBecomeOneRectangleAndClipsBoundReach) {
  DisplayList a(kWindow), b(kWindow);
  for (int i = 0; i < 100; ++i) {
    a.fill_rect({float(i * 4), float(i * 3), 2, 2}, {}, Color::black());
    b.fill_rect({float(i * 4), float(i * 3), 2, 2}, {}, Color::rgb(0, 1, 0));
  }
  EXPECT_EQ(damage(a, b).size(), 1u);

  // A text cut by its clip reaches no further than the clip; what lies outside is dropped.
  DisplayList c(kWindow);
  c.push_clip({0, 0, 100, 20});
  c.draw_text({2, 16}, "clipped", Font::monospace(), 15, Color::black());
  c.fill_rect({200, 200, 10, 10}, {}, Color::black());
  c.pop_clip();
  ASSERT_EQ(c.ops().size(), 1u);
  EXPECT_LE(c.ops()[0].reach.right(), 100);
  EXPECT_LE(c.ops()[0].reach.bottom(), 20);
}

// Calls copied from the frame on screen are shared as they stand: changes at both ends of a
// long page, each within the edit script's bound but together past it, leave the copied lines
// between them clean.
TEST(DisplayListDamage, CopiedCallsStaySharedBetweenChangesAtBothEnds) {
  const Rect tall{0, 0, 400, 1300};
  const auto line = [](DisplayList& d, int i, bool edited) {
    for (int w = 0; w < 8; ++w)
      d.draw_text({12.0f + 40 * float(w), 20.0f + 20 * float(i)},
                  (edited ? "new" : "w") + std::to_string(i) + "." + std::to_string(w),
                  Font::monospace(), 15, Color::black());
  };
  DisplayList before(tall);
  before.fill_rect(tall, {}, Color::white());
  for (int i = 0; i < 60; ++i) line(before, i, false);

  DisplayList after(tall);
  after.set_previous(&before);
  after.fill_rect(tall, {}, Color::white());
  for (int i = 0; i < 8; ++i) line(after, i, true);
  // Lines 8 to 51 as they were: a run of calls after the fill and the first eight lines.
  ASSERT_TRUE(after.copy_from_previous(before.serial(), 1 + 8 * 8, 1 + 52 * 8));
  for (int i = 52; i < 60; ++i) line(after, i, true);
  after.set_previous(nullptr);

  const auto rects = damage(before, after);
  EXPECT_TRUE(covers(rects, {20, 18}));    // line 0
  EXPECT_TRUE(covers(rects, {20, 1158}));  // line 57
  EXPECT_FALSE(covers(rects, {20, 598}));  // line 29
  EXPECT_FALSE(covers(rects, {20, 178}));  // line 8
  // A copy from another list than the one compared with counts for nothing.
  DisplayList other(tall);
  other.fill_rect(tall, {}, Color::white());
  for (int i = 0; i < 60; ++i) line(other, i, false);
  EXPECT_TRUE(covers(damage(other, after), {20, 598}));
}

// Calls that carry more than the common fields (a rounded fill or border, a shadow, a tinted
// picture) keep all of it when a later frame copies them after calls of its own, and a
// comparison looks at it.
TEST(DisplayListDamage, CopiedCallsKeepTheirRoundingShadowsAndTints) {
  struct Square final : PictureData {
    Size natural_size() const override { return {8, 8}; }
  };
  const PictureHandle picture = std::make_shared<Square>();
  const auto calls = [&](Painter& p, Vector shadow_offset) {
    p.fill_rect({10, 10, 50, 20}, Radius::all(4), Color::rgb(1, 0, 0));
    p.stroke_border({10, 40, 50, 20}, Radius::all(2), 1, Color::black());
    p.draw_shadow({70, 10, 40, 40}, Radius::all(6),
                  Shadow{Color::black().with_alpha(0.5f), shadow_offset, 4});
    p.draw_picture(picture, {120, 10, 16, 16}, Color::rgb(0, 1, 0), 0.5f);
    p.draw_text({12, 90}, "text", Font::monospace(), 15, Color::black());
  };
  const auto own = [](Painter& p) {
    p.fill_rect({200, 200, 30, 30}, Radius::all(9), Color::rgb(0, 0, 1));
  };
  DisplayList before(kWindow);
  before.fill_rect(kWindow, {}, Color::white());
  calls(before, {2, 3});

  DisplayList copied(kWindow);
  copied.set_previous(&before);
  own(copied);
  ASSERT_TRUE(copied.copy_from_previous(before.serial(), 1, before.ops().size()));
  copied.set_previous(nullptr);

  const auto fresh = [&](Vector shadow_offset) {
    DisplayList d(kWindow);
    own(d);
    calls(d, shadow_offset);
    return d;
  };
  const DisplayList same = fresh({2, 3});
  ASSERT_EQ(copied.ops().size(), same.ops().size());
  for (std::size_t i = 0; i < same.ops().size(); ++i)
    EXPECT_TRUE(same_op(copied, copied.ops()[i], same, same.ops()[i])) << "call " << i;
  EXPECT_TRUE(damage(same, copied).empty());
  EXPECT_FALSE(damage(fresh({5, 3}), copied).empty()) << "a shadow moved";
}

// Runs of calls copied from the middle of a list, among calls of the copying list's own, keep
// their texts, fonts, pictures and extras, wherever those lie in either list's tables.
TEST(DisplayListCopy, RunsFromTheMiddleKeepWhatTheirCallsCarry) {
  struct Square final : PictureData {
    Size natural_size() const override { return {8, 8}; }
  };
  const PictureHandle red = std::make_shared<Square>(), green = std::make_shared<Square>();
  const Font bold{"Hack", Weight::Bold, FontStyle::Normal};
  // Call i of a list that carries a text, a picture or an extra in turns, or none.
  const auto call = [&](Painter& p, int i) {
    const float y = 10.0f + 14 * float(i);
    switch (i % 4) {
      case 0:
        p.draw_text({12, y}, "call " + std::to_string(i), i % 8 == 0 ? bold : Font::monospace(), 13,
                    Color::black());
        break;
      case 1:
        p.draw_picture(i % 8 == 1 ? red : green, {40, y, 8, 8}, Color::rgb(0, 0, 1),
                       0.25f * float(i % 3));
        break;
      case 2:
        p.fill_rect({60, y, 30, 10}, Radius::all(float(i % 5)), Color::rgb(1, 0, 0));
        break;
      default:
        p.fill_rect({100, y, 30, 10}, {}, Color::rgb(0, 1, 0));
        break;
    }
  };
  DisplayList before(kWindow);
  for (int i = 0; i < 20; ++i) call(before, i);

  // Its own calls first and between the runs, so that its tables hold more than the copies.
  DisplayList copied(kWindow);
  DisplayList fresh(kWindow);
  copied.set_previous(&before);
  const auto own = [&](Painter& p, float y) {
    p.draw_text({200, y}, "own", Font{"Hack", Weight::Normal, FontStyle::Italic}, 13,
                Color::black());
    p.draw_picture(green, {230, y, 8, 8}, std::nullopt, 1);
    p.draw_picture(green, {240, y, 8, 8}, std::nullopt, 1);
    p.fill_rect({200, y, 20, 10}, Radius::all(3), Color::rgb(0, 0, 1));
  };
  for (DisplayList* d : {&copied, &fresh}) own(*d, 20);
  ASSERT_TRUE(copied.copy_from_previous(before.serial(), 3, 9));
  for (int i = 3; i < 9; ++i) call(fresh, i);
  for (DisplayList* d : {&copied, &fresh}) own(*d, 60);
  ASSERT_TRUE(copied.copy_from_previous(before.serial(), 13, 19));
  for (int i = 13; i < 19; ++i) call(fresh, i);
  copied.set_previous(nullptr);

  ASSERT_EQ(copied.ops().size(), fresh.ops().size());
  for (std::size_t i = 0; i < fresh.ops().size(); ++i) {
    EXPECT_TRUE(same_op(copied, copied.ops()[i], fresh, fresh.ops()[i])) << "call " << i;
    const DisplayOp& c = copied.ops()[i];
    const DisplayOp& f = fresh.ops()[i];
    EXPECT_EQ(copied.extra_of(c).radius, fresh.extra_of(f).radius) << "call " << i;
    EXPECT_EQ(copied.extra_of(c).opacity, fresh.extra_of(f).opacity) << "call " << i;
    if (c.kind == DisplayOp::Kind::Text) {
      EXPECT_EQ(copied.text_of(c), fresh.text_of(f)) << "call " << i;
      EXPECT_EQ(copied.font_of(c), fresh.font_of(f)) << "call " << i;
    }
    if (c.kind == DisplayOp::Kind::Picture) {
      EXPECT_EQ(copied.picture_of(c), fresh.picture_of(f)) << "call " << i;
    }
  }
}

// A frame whose calls are copied from the last one but for a change finds the same damage as
// the same frame drawn afresh, whether the change replaces, adds or takes away a call, at the
// start, among the copies or at the end.
TEST(DisplayListDamage, CopiedCallsAroundAChangeDamageWhatAFreshFrameWould) {
  const auto line = [](Painter& p, int i, const char* text = "line ") {
    p.draw_text({12, 20.0f + 20 * float(i)}, text + std::to_string(i), Font::monospace(), 15,
                Color::black());
  };
  constexpr int kLines = 12;
  DisplayList before(kWindow);
  for (int i = 0; i < kLines; ++i) line(before, i);
  enum class Change { Replaced, Added, Removed };
  for (const Change change : {Change::Replaced, Change::Added, Change::Removed}) {
    for (const int at : {0, 1, 6, kLines - 1}) {
      SCOPED_TRACE("change " + std::to_string(int(change)) + " at " + std::to_string(at));
      DisplayList copied(kWindow), fresh(kWindow);
      copied.set_previous(&before);
      const int resume = change == Change::Added ? at : at + 1;
      ASSERT_TRUE(copied.copy_from_previous(before.serial(), 0, std::size_t(at)));
      for (int i = 0; i < at; ++i) line(fresh, i);
      if (change != Change::Removed)
        for (DisplayList* d : {&copied, &fresh}) line(*d, at, "edited ");
      ASSERT_TRUE(copied.copy_from_previous(before.serial(), std::size_t(resume), kLines));
      for (int i = resume; i < kLines; ++i) line(fresh, i);
      copied.set_previous(nullptr);

      const std::vector<Rect> want = damage(before, fresh);
      ASSERT_FALSE(want.empty());
      const std::vector<Rect> got = damage(before, copied);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k], want[k]);
      EXPECT_TRUE(covers(got, {20, 20.0f + 20 * float(at) - 3}));
      // The lines beside it stay clean.
      for (const int beside : {at - 1, at + 1}) {
        if (beside >= 0 && beside < kLines) {
          EXPECT_FALSE(covers(got, {20, 20.0f + 20 * float(beside) - 3}));
        }
      }
    }
  }
}

TEST(DisplayListReplay, DrawsTheCallsThatReachTheAreaInOrderUnderTheirClips) {
  DisplayList d = page();
  RecordingPainter r;
  d.replay(r, {0, 80, 300, 12});  // line 3's band, partly line 2's and 4's
  ASSERT_FALSE(r.texts.empty());
  std::vector<std::string> texts;
  for (const auto& t : r.texts) texts.push_back(t.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "line 3"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "line 9"), texts.end());
  ASSERT_EQ(r.fills.size(), 1u);  // the background, not the box
  ASSERT_FALSE(r.clips.empty());
  EXPECT_EQ(r.clips.back(), (Rect{10, 10, 300, 250}));
  EXPECT_EQ(r.depth, 0);
}

// What a later plain opaque fill paints all over is left out of a repaint there; a fill that
// lets some of it through (translucent, rounded, clipped short or not wholly over the area)
// hides nothing.
TEST(DisplayListReplay, LeavesOutWhatALaterOpaqueFillPaintsOver) {
  const Rect area{20, 20, 40, 20};
  struct Case {
    const char* what;
    std::function<void(DisplayList&)> cover;
    bool hidden;
  };
  const std::vector<Case> cases{
      {"an opaque fill over all of it",
       [](DisplayList& d) {
         d.fill_rect({0, 0, 400, 300}, {}, Color::rgb(0, 0, 1));
       },
       true},
      {"a translucent fill",
       [](DisplayList& d) {
         d.fill_rect({0, 0, 400, 300}, {}, Color::rgb(0, 0, 1).with_alpha(0.5f));
       },
       false},
      {"a rounded fill",
       [](DisplayList& d) {
         d.fill_rect({0, 0, 400, 300}, Radius::all(4), Color::black());
       },
       false},
      {"a fill over part of it",
       [](DisplayList& d) {
         d.fill_rect({0, 0, 400, 30}, {}, Color::black());
       },
       false},
      {"a fill clipped short of it",
       [](DisplayList& d) {
         d.push_clip({0, 0, 50, 300});
         d.fill_rect({0, 0, 400, 300}, {}, Color::black());
         d.pop_clip();
       },
       false},
  };
  for (const Case& c : cases) {
    DisplayList d(kWindow);
    d.fill_rect(kWindow, {}, Color::white());
    d.draw_text({22, 34}, "under", Font::monospace(), 15, Color::black());
    c.cover(d);
    RecordingPainter r;
    d.replay(r, area);
    EXPECT_EQ(r.texts.empty(), c.hidden) << c.what;
    EXPECT_EQ(r.fills.size(), c.hidden ? 1u : 2u) << c.what;
  }
}

// A border is repainted where its ring meets the area, not over an area in its hole: a frame
// around a list is left alone when a row inside it changes.
TEST(DisplayListReplay, LeavesOutABorderWhoseRingMissesTheArea) {
  struct Case {
    const char* what;
    Rect area;
    Radius radius;
    bool painted;
  };
  const Case cases[] = {
      {"a row well inside", {20, 40, 200, 20}, {}, false},
      {"a row inside a rounded frame", {20, 40, 200, 20}, Radius::all(6), false},
      {"a row in a rounded corner", {11, 11, 8, 8}, Radius::all(6), true},
      {"a row across the left edge", {5, 40, 200, 20}, {}, true},
      {"a row a pixel inside the ring", {11, 40, 200, 20}, {}, true},
  };
  for (const Case& c : cases) {
    DisplayList d(kWindow);
    d.fill_rect(kWindow, {}, Color::white());
    d.stroke_border({10, 10, 300, 200}, c.radius, 1, Color::black());
    RecordingPainter r;
    d.replay(r, c.area);
    EXPECT_EQ(r.strokes.size(), c.painted ? 1u : 0u) << c.what;
  }
}

}  // namespace display_list_test
}  // namespace toolkit
