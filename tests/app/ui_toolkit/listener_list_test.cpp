/*
 * Checks one listener list through three rounds of notify, while a guard object dies between
 * rounds and a listener changes the list from inside its own call.
 */
#include "app/ui_toolkit/listener_list.h"

#include <QObject>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quorvex::ui {
namespace {

TEST(ListenerList, CallsInOrderDropsDeadGuardsAndToleratesChangesWhileTelling) {
  ListenerList<int> list;
  std::vector<int> heard;
  auto guard = std::make_unique<QObject>();
  list.add([&](int v) { heard.push_back(v); });
  list.add([&](int v) { heard.push_back(10 * v); }, guard.get());
  int self = 0;
  int added = 0;
  self = list.add([&](int v) {
    heard.push_back(100 * v);
    list.remove(self);  // removes itself while being told
    added = list.add([&](int w) { heard.push_back(1000 * w); });  // heard from the next round on
  });
  list.notify(1);
  EXPECT_EQ(heard, (std::vector<int>{1, 10, 100}));
  guard.reset();
  heard.clear();
  list.notify(2);
  // The first listener adds 2 and the one added during round one adds 2000. The guarded listener
  // would have added 20, and the one that removed itself 200.
  EXPECT_EQ(heard, (std::vector<int>{2, 2000}));
  EXPECT_EQ(list.size(), 2u) << "the listener whose guard went is gone";
  list.remove(added);
  heard.clear();
  list.notify(3);
  EXPECT_EQ(heard, (std::vector<int>{3}));
}

}  // namespace
}  // namespace quorvex::ui
