// Long lines: the cut of lines beyond 10000 scalars.
#include "app/editor/view/code_field.h"

namespace quorvex {

std::int64_t CodeField::ropeLineEnd(std::int64_t line) {
  Rope& rope = controller_->rope();
  if (line + 1 < rope.lineCount()) return rope.getLineStartOffset(line + 1) - 1;
  return rope.length();
}

QString CodeField::shownBufferLine(const QString& bufferText) { return bufferText; }

bool CodeField::isCut(std::int64_t) { return false; }

double CodeField::cutMarkerWidth(std::int64_t) { return 0; }

ParagraphPtr CodeField::cutMarkerParagraph() {
  if (!cutMarker_) cutMarker_ = buildParagraph(QStringLiteral(" \u2026"));
  return cutMarker_;
}

std::optional<LineSlice> CodeField::sliceInView(std::int64_t, const QString&, const ParagraphPtr&) {
  return std::nullopt;
}

const LineSlice* CodeField::cachedSlice(std::int64_t line) const {
  auto it = sliceCache_.find(line);
  return it == sliceCache_.end() ? nullptr : &it->second;
}

}  // namespace quorvex
