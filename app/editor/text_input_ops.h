// The controller's private text-input operations, shared by the files that
// implement them (text_input_controller.cpp, text_input_composition.cpp).
// Not for other code: the controller's public members are the interface.
#pragma once

#include "app/editor/code_forge_controller.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace quorvex {

// Groups the controller's text-input steps as static functions. The struct has no data members, so
// what lasts between calls lives in the objects passed in, for almost every function the
// CodeForgeController. Platform input arrives either as a whole EditingValue or as a list of
// TextDelta, and typing and composition each have functions for it. Two kinds of offset meet here:
// UTF-16 units within the window text and scalar offsets in the document. Keep them apart when
// passing numbers from one function to another, because both travel as plain std::int64_t or
// TextSelection.
struct ControllerIme {
  // Offsets between the platform's window text (UTF-16, maybe "\r\n") and
  // the document.
  static std::int64_t windowOffsetToGlobal(CodeForgeController& c, std::int64_t start, const QString& text,
                                           std::int64_t u);
  // The argument and the result share the type TextSelection but not the unit: UTF-16 units of
  // `text` go in and document scalars come out. The compiler cannot catch a selection that is
  // converted twice or not at all.
  static TextSelection windowSelectionToGlobal(CodeForgeController& c, std::int64_t start, const QString& text,
                                               const TextSelection& selection);

  // The window and publishing it.
  static std::optional<std::pair<std::int64_t, std::int64_t>> heldWindowAround(CodeForgeController& c,
                                                                               std::int64_t s, std::int64_t e);
  static void ensureProjection(CodeForgeController& c);
  static EditingValue buildCurrentValue(CodeForgeController& c);
  static void syncToConnection(CodeForgeController& c);
  static void invalidateAndScheduleSync(CodeForgeController& c);
  static void replacePlatformWindow(CodeForgeController& c, const EditingValue& value, std::int64_t start,
                                    bool always = false);
  static void maybeAcquireFocusForInput(CodeForgeController& c);
  // The selection as the platform reports it: clamped, without the
  // setter's side effects.
  static void setSelectionFromPlatform(CodeForgeController& c, TextSelection selection);

  // The two update paths.
  static void updateEditingValue(CodeForgeController& c, const EditingValue& value);
  // Takes the list by value, so it can be changed or moved from here without touching the caller's
  // deltas.
  static void updateEditingValueWithDeltas(CodeForgeController& c, std::vector<TextDelta> deltas);
  // `selBefore` is a reference for the whole call. Pass a saved copy, since a reference to a live
  // selection would change as soon as an edit moves it.
  static void applyTypingDeltas(CodeForgeController& c, const std::vector<TextDelta>& deltas,
                                const TextSelection& selBefore);

  // Edits beyond the window.
  static std::optional<TextSelection> selectionBeingReplaced(CodeForgeController& c);
  static std::optional<TextSelection> selectionCutShortByWindow(CodeForgeController& c, std::int64_t ws,
                                                                std::int64_t we,
                                                                std::pair<std::int64_t, std::int64_t> removed);
  static std::int64_t deleteSelectionOutsideWindow(CodeForgeController& c, const TextSelection& sel, std::int64_t ws,
                                                   std::int64_t we);
  static void deleteAroundWindow(CodeForgeController& c, std::int64_t a, std::int64_t b);
  // Returns nothing, while the clipboard helpers at the end of the struct return tasks. A caller
  // therefore cannot wait for the clipboard or learn from this call whether it was written.
  static void widenPlatformCut(CodeForgeController& c, const QString& cutText, const QString& fullText);
  static void keepPendingSelectionAtRest(CodeForgeController& c, const TextSelection& selBefore, std::int64_t ws,
                                         std::int64_t we);
  // A returned handle groups nothing by itself. Its end() has to be called, because merely
  // destroying the handle leaves the recorded operations as separate undo steps.
  static std::optional<CompoundOperationHandle> joinSelectionRemoval(CodeForgeController& c);
  static bool editSupersededWindow(CodeForgeController& c, const std::vector<TextDelta>& deltas);
  static void retypeSupersededInsertions(CodeForgeController& c, const std::vector<TextDelta>& deltas);
  // The caret in the returned Shift counts UTF-16 units from the window's start, so it needs
  // converting before it is added to a document offset.
  static std::optional<ImeState::Shift> shiftedWindowEdited(CodeForgeController& c,
                                                           const std::vector<TextDelta>& deltas,
                                                           const EditingValue& value);

  static void updateFloatingCursor(CodeForgeController& c, FloatingCursorState state, std::optional<QPointF> offset);
  static void connectionClosed(CodeForgeController& c);

  // Composition.
  static void processCompositionDeltas(CodeForgeController& c, const std::vector<TextDelta>& deltas);
  static void processCompositionValue(CodeForgeController& c, const EditingValue& value);
  static void endCompositionBefore(CodeForgeController& c, const std::vector<TextDelta>& before,
                                   const TextDelta& first);
  static void endCompositionAsShown(CodeForgeController& c);
  static int typingAfterComposition(const std::vector<TextDelta>& deltas);
  static void commitCompositionInPlace(CodeForgeController& c);
  static void dropComposition(CodeForgeController& c);
  // The selection is passed by value, so the caller's own stays as it was. Go on with the returned
  // one, as the old offsets may no longer fit the text.
  static TextSelection commitCompositionAndRemapSelection(CodeForgeController& c, TextSelection selection);
  // One composition step: `values` yields the platform's successive values
  // once the mirror is seeded.
  static void processComposition(CodeForgeController& c, bool composingNow,
                                 const std::function<std::vector<EditingValue>()>& values,
                                 bool platformContinues = false, bool resends = true);
  static void seedMirrorIfIdle(CodeForgeController& c);
  // The offset in the returned Lingering counts UTF-16 units in mirrorCommitted, not document
  // scalars, and has meaning only against the text it was measured in.
  static std::optional<ImeState::Lingering> captureSelectionReplacement(CodeForgeController& c,
                                                                       const std::optional<TextSelection>& sel);
  static void beginUndoGroup(CodeForgeController& c, bool composingNow);
  static void reconcileCommittedToDocument(CodeForgeController& c, const EditingValue& value);
  static void applyLingeringSelectionDeletion(CodeForgeController& c,
                                              const std::optional<ImeState::Lingering>& capture);
  static void finishMirrorUpdate(CodeForgeController& c, const EditingValue& value);
  static void updateOverlayFromMirror(CodeForgeController& c);
  static TextSelection mirrorSelectionInDocument(CodeForgeController& c, const EditingValue& value);
  // Takes the state as const and no controller, so the text is worked out from the arguments
  // without editing the document through them.
  static QString interruptedCommitText(const ImeState& ime, const QString& composing);
  static void sendMirror(CodeForgeController& c);

  // The clipboard, for the cut widening.
  static Task<std::optional<QString>> readClipboard(CodeForgeController& c) { return c.readClipboard(); }
  // Passes the controller's task on unchanged, so its bool is the controller's own answer.
  static Task<bool> writeClipboard(CodeForgeController& c, const QString& text) { return c.writeClipboard(text); }
};

}  // namespace quorvex
