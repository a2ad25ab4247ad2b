// Texts and numbers of the captured-exchange screens that need no widget:
// durations, request targets, the hex dump's lines and width, the HAR file
// name, and which entries the exchange menu offers.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex {

// Above 999 ms: seconds with one decimal and " s"; else whole ms and " ms".
QString mitmMillis(long long millis);
// Path ("/" when empty) and "?query" of a URL with an authority; else the
// text whole.
QString mitmPathOf(const std::string& url);

// Lower-case hex digits of the length, at least 6.
int mitmHexOffsetDigits(std::size_t length);
// Offset, two spaces, `count` groups of "xx " (three spaces past the end),
// a space and the printable characters of the bytes that exist.
QString mitmHexLine(const QByteArray& bytes, std::size_t start, std::size_t count);
// 16, 12, 8 or 4 bytes per line: the most whose line fits `available`.
int mitmHexPerLine(double available, double charWidth, std::size_t length);

// "<host>-<id>.har"; the host keeps letters, digits, ".", "-" and "_" (any
// other character becomes "_"); "Quorvex_Vimo" without a host.
QString mitmHarFileName(const std::string& url, long long id);

// The exchange menu's entries, in their order.
enum class MitmMenuEntry {
  copyLink, copyAsCurl, copyRequest, copyResponse, copyResponseBody, exportHar, addRejectRule, addMapLocalRule
};
struct MitmMenuShown {
  bool copyResponse = false;
  bool copyResponseBody = false;
  bool addMapLocalRule = false;
};
MitmMenuShown mitmMenuShown(bool pending, long long responseSize, long long status);
// Whether the entry shows the privacy warning first: only the copies and
// the export of request and response data.
bool mitmMenuEntryWarns(MitmMenuEntry entry);

}  // namespace quorvex
