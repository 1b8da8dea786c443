// Checks for a view part the window keeps with its layout while what it is built from stays.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <span>

namespace tollix_test {

// One change of what a kept part shows, made on the state under test.
struct ViewChange {
  const char* what;
  std::function<void()> make;
};

// Makes each change in turn; after each, the picture drawn over the kept parts (`kept`) must be
// the one drawn afresh (`afresh`) and, when `must_show`, differ from the picture before it.
inline void expect_kept_parts_follow(std::span<const ViewChange> changes,
                                     const std::function<QImage()>& kept,
                                     const std::function<QImage()>& afresh, bool must_show = true) {
  QImage before = kept();
  for (const ViewChange& change : changes) {
    SCOPED_TRACE(change.what);
    change.make();
    const QImage drawn = kept();
    EXPECT_TRUE(drawn == afresh());
    if (must_show) {
      EXPECT_FALSE(drawn == before) << "the change shows";
    }
    before = drawn;
  }
}

}  // namespace tollix_test
