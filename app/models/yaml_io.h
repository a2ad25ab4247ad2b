// YAML to JSON-like values and back. yaml-cpp hands back texts, so plain
// scalars are typed here by the YAML 1.2 core schema; quoted scalars stay
// texts. Input is bounded in size, depth and (alias-expanded) node count.
#pragma once

#include "app/models/json.h"

#include <string>
#include <string_view>

namespace quorvex {

struct YamlLimits {
  std::size_t maxBytes = 4 * 1024 * 1024;
  int maxDepth = 64;
  std::size_t maxNodes = 200000;
};

// One document as plain maps, lists and scalars; null for no document.
// Throws FormatException past a limit; a syntax error as YamlSyntaxError
// (yaml_error.h), which is the reader's own YAML::ParserException.
Json readYaml(std::string_view text, const YamlLimits& limits = {});

// Core-schema typing of one plain scalar.
Json resolvePlainScalar(const std::string& text);

// Block-style YAML of a JSON-like value; deterministic, so that hashes of
// the output stay stable. Older form kept for the editor texts of this
// folder; new code writes with yaml::writeYaml.
std::string writeYaml(const Json& value);

namespace yaml {

// The app's YAML writer: block style only, two blanks per level, keys in
// the map's order, texts always double-quoted or written as literal blocks,
// shortest round-trip doubles. Every line ends with a line feed. Invalid
// UTF-8 in a text comes out as U+FFFD. Never fails for a Json value.
std::string writeYaml(const Json& value);

// Plain maps, lists and scalars with the "<<" merge key resolved: a map's
// own keys win over merged ones, an earlier merge source over a later one.
// An empty document gives null. Syntax errors pass on as the reader's own
// exception; limits as in readYaml, larger by default since whole profiles
// and modules come through here.
// The writer's text of a finite or non-finite double (".nan", ".inf").
void appendYamlDouble(std::string& out, double v);

Json loadPlainYaml(std::string_view text,
                   const YamlLimits& limits = {32 * 1024 * 1024, 64, 4000000});

}  // namespace yaml

}  // namespace quorvex
