// Protobuf and gRPC bodies read without their schema: an indented text of
// field numbers and values. Malformed input never throws: the readers give
// nothing (or, when the body was cut, what was read before the damage).
// Pure functions, safe to run in a background worker.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvex {

// `cut`: the bytes may end inside a field, keep what was read. `guessed`:
// the caller only guesses that this is Protobuf, so first-level field
// numbers above 65536 refuse it.
std::optional<QString> mitmProtobufText(const QByteArray& bytes, bool cut = false, bool guessed = false);

// gRPC length-prefixed frames; compressed frames are inflated under an
// 8 MiB budget for the whole body.
std::optional<QString> mitmGrpcText(const QByteArray& bytes, bool truncated);

}  // namespace quorvex
