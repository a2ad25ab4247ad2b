// What the core captured of the HTTP exchanges it decrypted.
#pragma once

#include "app/models/date_time.h"
#include "app/models/record.h"

namespace quorvex {

// Each row gives type, member, wire key, default and codec, in that order. The key is separate
// from the member name: requestSize travels as "request-size", so renaming the member leaves the
// wire format alone, while editing the key changes it.
#define QV_MITM_EXCHANGE_SUMMARY_FIELDS(F)                           \
  F(Int, id, "id", 0, record::Required)                              \
  F(DateTime, start, "start", {}, record::Required)                  \
  F(bool, pending, "pending", false, record::Std)                    \
  F(Int, duration, "duration", 0, record::Std)                       \
  F(std::string, method, "method", "", record::Std)                  \
  F(std::string, url, "url", "", record::Std)                        \
  F(Int, status, "status", 0, record::Std)                           \
  F(Int, requestSize, "request-size", 0, record::Std)                \
  F(Int, responseSize, "response-size", 0, record::Std)              \
  F(std::string, error, "error", "", record::Std)

// Every field here also stands in MitmExchange with the same key, default and codec. A change to a
// shared field belongs in both, or a listing and the full exchange would read the same data
// differently.
struct MitmExchangeSummary {
  QV_RECORD(MitmExchangeSummary, QV_MITM_EXCHANGE_SUMMARY_FIELDS)
};

using MitmExchangeSummaries = std::vector<MitmExchangeSummary>;

// since is optional, so an absent time stays distinct from any real DateTime.
#define QV_MITM_EXCHANGE_LIST_FIELDS(F)                                            \
  F(bool, capturing, "capturing", false, record::Std)                              \
  F(std::optional<DateTime>, since, "since", std::nullopt, record::Std)            \
  F(MitmExchangeSummaries, exchanges, "exchanges", {}, record::Std)                \
  F(bool, closed, "closed", false, record::Std)

// Holds summaries only; headers and actions are found in MitmExchange alone.
struct MitmExchangeList {
  QV_RECORD(MitmExchangeList, QV_MITM_EXCHANGE_LIST_FIELDS)
};

// Just kind is Required; phase and detail fall back to empty texts.
#define QV_MITM_ACTION_FIELDS(F)                            \
  F(std::string, kind, "kind", "", record::Required)        \
  F(std::string, phase, "phase", "", record::Std)           \
  F(std::string, detail, "detail", "", record::Std)

// kind and phase stay plain texts, not enums, so a name unknown to the app still decodes.
struct MitmAction {
  QV_RECORD(MitmAction, QV_MITM_ACTION_FIELDS)
};

using HeaderMap = OrderedMap<std::string, TextList>;
using MitmActions = std::vector<MitmAction>;

// HeaderMap needs its alias: written out, the comma between its template arguments would split the
// macro argument in two.
#define QV_MITM_EXCHANGE_FIELDS(F)                                      \
  F(Int, id, "id", 0, record::Required)                                 \
  F(DateTime, start, "start", {}, record::Required)                     \
  F(bool, pending, "pending", false, record::Std)                       \
  F(Int, duration, "duration", 0, record::Std)                          \
  F(Int, ttfb, "ttfb", 0, record::Std)                                  \
  F(std::string, method, "method", "", record::Std)                     \
  F(std::string, url, "url", "", record::Std)                           \
  F(std::string, originalUrl, "original-url", "", record::Std)          \
  F(std::string, proto, "proto", "", record::Std)                       \
  F(Int, status, "status", 0, record::Std)                              \
  F(Int, requestSize, "request-size", 0, record::Std)                   \
  F(Int, responseSize, "response-size", 0, record::Std)                 \
  F(std::string, error, "error", "", record::Std)                       \
  F(std::string, connection, "connection", "", record::Std)             \
  F(HeaderMap, requestHeader, "request-header", {}, record::Std)        \
  F(HeaderMap, responseHeader, "response-header", {}, record::Std)      \
  F(MitmActions, actions, "actions", {}, record::Std)

// A header name maps to a list of texts, so a repeated header such as Set-Cookie can keep each
// value. Bodies are not part of this record; MitmBody carries them.
struct MitmExchange {
  QV_RECORD(MitmExchange, QV_MITM_EXCHANGE_FIELDS)
};

// data has to be read together with encoding: both arrive as plain texts, and no field here holds
// a decoded form.
#define QV_MITM_BODY_FIELDS(F)                               \
  F(std::string, data, "data", "", record::Std)              \
  F(bool, truncated, "truncated", false, record::Std)        \
  F(std::string, encoding, "encoding", "", record::Std)

// Carries neither an exchange id nor a request or response mark, so whoever asks for a body must
// remember which one it was.
struct MitmBody {
  QV_RECORD(MitmBody, QV_MITM_BODY_FIELDS)
};

}  // namespace quorvex
