// MITM modules written for other proxy clients (Surge modules, Loon plugins,
// Quantumult X snippets, Stash overrides) read into one neutral record whose
// entries are already in the core's MITM line syntax. Reading never fails on
// module content: what cannot be taken is kept as a skipped entry with its
// reason.
#pragma once

#include "app/models/record.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

#define QV_MITM_MODULE_ARGUMENT_TYPE_VALUES(V, W) V(input) V(select) V(toggle)
QV_ENUM(MitmModuleArgumentType, QV_MITM_MODULE_ARGUMENT_TYPE_VALUES)

#define QV_MITM_MODULE_SKIP_REASON_VALUES(V, W)                                                      \
  V(section) V(setting) V(rule) V(policy) V(unreadable) V(conditional) V(scriptType) V(event)      \
  V(disabled) V(jq) V(jsonBody) V(rawHeader) V(notDownloaded) V(relativeData)
QV_ENUM(MitmModuleSkipReason, QV_MITM_MODULE_SKIP_REASON_VALUES)

using OptionalText = std::optional<std::string>;

#define QV_MITM_MODULE_ARGUMENT_FIELDS(F)                                                    \
  F(std::string, name, "name", "", record::Std)                                              \
  F(std::string, defaultValue, "defaultValue", "", record::Std)                              \
  F(MitmModuleArgumentType, type, "type", MitmModuleArgumentType::input, record::Std)        \
  F(TextList, options, "options", {}, record::Std)                                           \
  F(OptionalText, title, "title", std::nullopt, record::Std)                                 \
  F(OptionalText, description, "description", std::nullopt, record::Std)                    \
  F(bool, numeric, "numeric", false, record::Std)

// One declared module argument.
struct MitmModuleArgument {
  QV_RECORD(MitmModuleArgument, QV_MITM_MODULE_ARGUMENT_FIELDS)
};

#define QV_MITM_MODULE_SKIP_FIELDS(F)                                                        \
  F(std::string, section, "section", "", record::Std)                                        \
  F(std::string, entry, "entry", "", record::Std)                                            \
  F(MitmModuleSkipReason, reason, "reason", MitmModuleSkipReason::unreadable, record::Std)

// One entry not taken, in reading order.
struct MitmModuleSkip {
  QV_RECORD(MitmModuleSkip, QV_MITM_MODULE_SKIP_FIELDS)
};

using MitmModuleArguments = std::vector<MitmModuleArgument>;
using MitmModuleSkips = std::vector<MitmModuleSkip>;
using TextSet = OrderedSet<std::string>;

#define QV_MITM_MODULE_CONTENT_FIELDS(F)                                         \
  F(OptionalText, name, "name", std::nullopt, record::Std)                       \
  F(OptionalText, desc, "desc", std::nullopt, record::Std)                       \
  F(OptionalText, system, "system", std::nullopt, record::Std)                   \
  F(OptionalText, argumentsDesc, "argumentsDesc", std::nullopt, record::Std)     \
  F(MitmModuleArguments, arguments, "arguments", {}, record::Std)                \
  F(TextList, insertedHostnames, "insertedHostnames", {}, record::Std)           \
  F(TextList, appendedHostnames, "appendedHostnames", {}, record::Std)           \
  F(TextList, urlRewrite, "urlRewrite", {}, record::Std)                         \
  F(TextList, headerRewrite, "headerRewrite", {}, record::Std)                   \
  F(TextList, bodyRewrite, "bodyRewrite", {}, record::Std)                       \
  F(TextList, mapLocal, "mapLocal", {}, record::Std)                             \
  F(TextList, script, "script", {}, record::Std)                                 \
  F(TextList, declaredScripts, "declaredScripts", {}, record::Std)               \
  F(TextList, rules, "rules", {}, record::Std)                                   \
  F(TextSet, resourceUrls, "resourceUrls", {}, record::Std)                      \
  F(MitmModuleSkips, skipped, "skipped", {}, record::Std)

// A parsed module; built only by the reader.
struct MitmModuleContent {
  QV_RECORD(MitmModuleContent, QV_MITM_MODULE_CONTENT_FIELDS)

  // Hostnames (inserted, then appended), URL, header and body rewrites,
  // map-local and script lines, in this order.
  TextList lines() const;
  // Nothing to merge and nothing skipped; meta texts and arguments do not count.
  bool isEmpty() const;
};

// Reads a module text in the dialect it is written in. Throws only for a
// failure that is not about the content (out of memory).
MitmModuleContent parseMitmModule(std::string_view text, const TextMap& values, const TextMap& resources = {});

// The module's script identities: the declaring source lines, then the
// script lines, without repeats.
TextSet mitmScriptScope(std::string_view text, const TextMap& resources, const TextMap& values);

// "http://" or "https://" in any case.
bool isMitmResourceUrl(std::string_view text);

// The only stored resource names handed to the core: 32 lower-case hex
// digits and an optional short extension, so a name can never be a path.
bool isMitmStoredResourceName(std::string_view name);

}  // namespace quorvex
