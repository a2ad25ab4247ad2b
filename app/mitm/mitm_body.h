// A captured HTTP body prepared for display: text (Protobuf and gRPC
// payloads as their schema-less reading), image or opaque bytes, with the
// charset it declares when that still has to be applied. Pure functions,
// safe to run in a background worker.
#pragma once

#include "app/models/enums.h"
#include "app/models/mitm_capture.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace quorvex {

enum class MitmBodyKind { text, image, binary };
enum class MitmBodyFormat { plain, protobuf };

struct MitmBodyContent {
  MitmBodyKind kind = MitmBodyKind::binary;
  // As received, never transcoded.
  QByteArray bytes;
  // For text: the whole text (re-indented when JSON) and its inline head.
  QString text;
  QString preview;
  Language language = Language::text;
  bool truncated = false;
  // A content encoding the core failed to undo.
  std::string encoding;
  MitmBodyFormat format = MitmBodyFormat::plain;
  // A declared charset other than UTF-8 or ASCII, lower-case, still to apply.
  std::string charset;
  bool operator==(const MitmBodyContent&) const = default;
};

// Throws FormatException when `data` is not base64.
MitmBodyContent readMitmBody(const MitmBody& body, const std::string& contentType);
// The content again from the bytes the charset was converted into; the
// given content when they are no readable text.
MitmBodyContent readMitmCharsetText(const MitmBodyContent& content, const QByteArray& converted,
                                    const std::string& contentType);

}  // namespace quorvex
