// Shared by the completion tests: a controller on a virtual clock, loaded
// from a marked text ("|" is the caret), and a wait for the native word
// extraction, which answers from the library's own threads.
#pragma once

#include "app/editor/code_forge_controller.h"
#include "tests/app/editor/editor_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace quorvex::completion_test {

using namespace std::chrono_literals;

class ControllerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { editor_test::initNativeLib(); }
  void SetUp() override { c.setIndentation(true, 2); }

  void load(const QString& marked) {
    QString text = marked;
    const qsizetype at = text.indexOf(u'|');
    if (at >= 0) text.remove(at, 1);
    CodeForgeDocument doc = editor_test::valueOf(CodeForgeDocument::fromText(text));
    c.load(doc);
    doc.dispose();
    // The caret in scalars: the marker's unit offset less the pairs before it.
    std::int64_t caret = c.length();
    if (at >= 0) {
      caret = 0;
      for (qsizetype i = 0; i < at; ++i)
        if (!text[i].isLowSurrogate()) ++caret;
    }
    c.setSelection(TextSelection::collapsed(caret));
  }
  // Typing as the keyboard does: one insertion, then a notification.
  void type(const QString& text) {
    const std::int64_t at = c.selection().extentOffset;
    c.handleInsertion(at, text, TextSelection::collapsed(at + text.size()));
    c.setWordTyped(CodeForgeController::startsWord(text));
    c.notifyListeners();
  }
  // Moves the clock and lets a pending word extraction land.
  void settle(Duration d = Duration(350)) {
    vs.advance(d);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (c.extractingWords() && std::chrono::steady_clock::now() < deadline) {
      vs.runUntilIdle();
      std::this_thread::yield();
    }
    vs.runUntilIdle();
  }
  std::vector<QString> labels() const {
    std::vector<QString> out;
    if (c.suggestions())
      for (const auto& s : *c.suggestions()) out.push_back(s.label);
    return out;
  }

  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  CodeForgeController c;
};

}  // namespace quorvex::completion_test
