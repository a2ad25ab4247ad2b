// The lines the exchange menu writes into a user's local module: a reject
// rule and a map-local rule in the Surge syntax that the text reader takes
// back unchanged, the place of a line in a module text, and the name of a
// new attachment. Pure text functions.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quorvex {

// Matches the URL (cut at its first "?" or "#") with or without a query.
std::string mitmUrlPattern(std::string_view url);
// The [URL Rewrite] line rejecting the URL.
std::string mitmRejectLine(std::string_view url);
// The [Map Local] line answering the URL. A status above 200 and up to 999
// is written; an empty content type writes no header.
std::string mitmMapLocalLine(std::string_view url, std::string_view contentType,
                             const std::optional<std::string>& attachment, long long status);
// The text with the line after the last non-blank line of the section (a
// new section at the end when there is none); nothing for a YAML override.
std::optional<std::string> mitmAddLine(std::string_view text, std::string_view section, std::string_view line);
// The trimmed line is a section header (of that name, in any case).
bool isHeader(std::string_view line, std::optional<std::string_view> section = std::nullopt);
// A file name from the URL's last path segment that is not among `used`.
std::string mitmAttachmentName(std::string_view url, const std::set<std::string>& used);

}  // namespace quorvex
