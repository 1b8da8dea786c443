// The recent folders, the bookmarks and the Go-to picker's list.
#include "vessmer-file-manager/src/places/places.hpp"

#include <gtest/gtest.h>

namespace places_test {

using config::Place;

Place local(std::string path) {
  return {"local", std::move(path)};
}

// Makes /p0 up to /p(count - 1). Read as recents, /p0 is the newest and the last one the oldest.
std::vector<Place> numbered(int count) {
  std::vector<Place> list;
  for (int i = 0; i < count; ++i) list.push_back(local("/p" + std::to_string(i)));
  return list;
}

TEST(Recents, NewestFirstOnceAndAtMostTwenty) {
  config::Config settings;
  settings.recents = {local("/a"), local("/b"), local("/c"), local("/d")};
  // A folder that is already listed moves from its place to the front, and the others keep their
  // order.
  places::record_recent(settings, local("/c"));
  EXPECT_EQ(settings.recents, (std::vector{local("/c"), local("/a"), local("/b"), local("/d")}));

  settings.recents = numbered(20);
  // The list is full with /p0 to /p19. The new folder takes the front and the oldest, /p19, drops
  // out, which leaves /p18 last.
  places::record_recent(settings, local("/new"));
  ASSERT_EQ(settings.recents.size(), 20u);
  EXPECT_EQ(settings.recents.front(), local("/new"));
  EXPECT_EQ(settings.recents.back(), local("/p18"));

  // Places differ by their bytes alone: no case folding, no path normalisation.
  settings.recents = {local("/Src")};
  places::record_recent(settings, local("/src"));
  places::record_recent(settings, local("/src/"));
  EXPECT_EQ(settings.recents, (std::vector{local("/src/"), local("/src"), local("/Src")}));
}

TEST(Bookmarks, ToggleRemovesThenAppends) {
  std::vector<Place> bookmarks = {local("/a"), local("/b"), local("/c")};
  // The result tells what happened: true when the bookmark was removed, false when it was added.
  // Added again, it goes to the end and not back to its old position.
  EXPECT_TRUE(places::toggle_bookmark(bookmarks, local("/a")));
  EXPECT_EQ(bookmarks, (std::vector{local("/b"), local("/c")}));
  EXPECT_FALSE(places::toggle_bookmark(bookmarks, local("/a")));
  EXPECT_EQ(bookmarks, (std::vector{local("/b"), local("/c"), local("/a")}));
  // The same path under another provider is another place, so it is appended as the fourth.
  EXPECT_FALSE(places::toggle_bookmark(bookmarks, {"apollo:vampire", "/a"}));
  EXPECT_EQ(bookmarks.size(), 4u);
}

TEST(PlaceOfLocation, OnlyAUtf8PathMakesAPlace) {
  EXPECT_EQ(places::place_of_location({{"ultimate:c64u"}, "/USB0/Demos"}),
            (Place{"ultimate:c64u", "/USB0/Demos"}));
  EXPECT_EQ(places::place_of_location({{"local"}, "/home/caf\xc3\xa9"}),
            local("/home/caf\xc3\xa9"));
  // A lone E9 is é in Latin-1 but not valid UTF-8, so no place comes back.
  EXPECT_FALSE(places::place_of_location({{"local"}, "/home/caf\xe9"}));
}

TEST(Picker, BookmarksFirstThenRecentsThatAreNotBookmarks) {
  config::Config settings;
  settings.bookmarks = {local("/home/ann/Work")};
  settings.recents = {local("/home/ann/Work"),
                      local("/tmp/Temp"),
                      {"apollo:vampire", "Work:"},
                      {"apollo:vampire", "DH0:"}};
  struct Case {
    const char* filter;
    std::vector<places::PickerItem> items;
  };
  // The last field is true for a bookmark. The work folder is in both lists and is expected once,
  // as a bookmark.
  const places::PickerItem work{"local", "/home/ann/Work", true};
  const places::PickerItem temp{"local", "/tmp/Temp", false};
  const places::PickerItem apollo_work{"apollo:vampire", "Work:", false};
  const places::PickerItem apollo_dh0{"apollo:vampire", "DH0:", false};
  // Matches keep the order of the full list. "WORK" finds the bookmark's path and the Amiga volume
  // "Work:", in that order.
  const Case cases[] = {
      {"", {work, temp, apollo_work, apollo_dh0}},
      {"  WORK\t", {work, apollo_work}},
      {"\xe2\x80\x83temp\xc2\xa0", {temp}},  // Unicode white space around it
      {"apollo", {apollo_work, apollo_dh0}},
      {"dh0", {apollo_dh0}},
      {"nothing like it", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(places::picker_matches(settings, c.filter), c.items) << c.filter;

  EXPECT_TRUE(places::picker_matches({}, "").empty());
}

TEST(Picker, MatchesPathThenProviderWithoutCase) {
  const Place mixed = local("/home/ann/wOrK");
  EXPECT_TRUE(places::place_matches(mixed, "work"));
  // The path "Games:" does not match, so the provider's id must.
  EXPECT_TRUE(places::place_matches({"apollo:work", "Games:"}, "work"));
  // Ä and ä are equal too, so case is ignored beyond ASCII.
  EXPECT_TRUE(places::place_matches(local("/\xc3\x84rger"), "\xc3\xa4rg"));
  EXPECT_FALSE(places::place_matches(local("/home/ann"), "work"));
  // An empty filter matches, which is how the unfiltered picker shows its whole list.
  EXPECT_TRUE(places::place_matches(local("/home/ann"), ""));
}

}  // namespace places_test
