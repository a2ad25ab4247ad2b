// A captured HTTP body prepared for display: text (Protobuf and gRPC
// payloads as their schema-less reading), image or opaque bytes, with the
// charset it declares when that still has to be applied; and the plain text
// and header lookup that copies and exports share. Pure functions, safe to
// run in a background worker.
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

// The bytes as text when they are clean UTF-8: strict unless `truncated`
// (then a broken sequence, as at a cut inside a character, becomes U+FFFD),
// and no control character at all but tab, line feed and carriage return.
std::optional<QString> mitmBodyText(const QByteArray& bytes, bool truncated = false);
// What a copy or a raw export holds for a body: its text, or the base64
// `data` unchanged when it is no clean text or is still content-encoded.
QString mitmBodyCopyText(const MitmBody& body);
// The first value of a header, its name matched without regard to case;
// entries with no values are skipped. Empty when there is none.
std::string mitmHeaderValue(const HeaderMap& headers, const std::string& name);

}  // namespace quorvex
