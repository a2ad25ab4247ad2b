// The controller's text-input state: the input window it shows the
// platform, what the platform last showed, the composition and its mirror,
// and the bookkeeping for edits that reach beyond the window.
#pragma once

#include "app/common/scheduler.h"
#include "app/editor/text_input.h"
#include "app/editor/undo_redo_controller.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace quorvex {

inline constexpr std::int64_t kImeWindowScalars = 4096;
inline constexpr std::int64_t kImeHeldWindowLimit = 6144;
inline constexpr std::int64_t kImeHeldWindowMargin = 256;
inline constexpr Duration kImeSelectionRemovalJoin{150};

struct ImeState {
  // The window (document offsets in scalars; selection relative to start).
  std::int64_t windowStart = 0;
  QString windowText;
  TextSelection windowSelection;
  bool snapshotStale = true;
  struct Span {
    std::int64_t length = 0;
    std::int64_t start = 0;
  };
  std::optional<Span> heldPlatformWindow;
  struct Shift {
    std::int64_t caret = 0;  // UTF-16, window-relative
    std::int64_t start = 0;
  };
  std::optional<Shift> pendingWindowShift;
  QSet<QString> supersededWindowTexts;
  bool applyingPlatformEdit = false;
  std::optional<TextSelection> lastSentSelection;
  std::optional<TextSelection> pendingSelection;
  struct Stamp {
    Duration time{0};
    std::int64_t version = 0;
  };
  std::optional<Stamp> selectionRemovalStamp;
  bool lastEditRemoved = false;
  std::optional<QPointF> floatingCursorStart;
  TextInputConnection* connection = nullptr;

  // The composition and the mirror of the platform's value while composing.
  std::optional<ImeComposition> composition;
  EditingValue mirror;
  std::int64_t mirrorStart = 0;
  QString mirrorCommitted;
  struct Lingering {
    std::int64_t offset = 0;  // UTF-16 in mirrorCommitted
    QString text;
  };
  std::optional<Lingering> lingeringSelectionDeletion;
  QString typedKeys;
  QString lastComposingText;
  std::optional<CompoundOperationHandle> undoGroup;
};

}  // namespace quorvex
