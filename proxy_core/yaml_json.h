#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace quorvex::core {

using Json = nlohmann::ordered_json;

// Reads YAML text into JSON with the YAML 1.2 core schema for plain scalars
// (quoted scalars stay texts). Depth and the number of expanded nodes are
// bounded so that alias bombs fail instead of eating memory.
// Throws CoreError("config_invalid") on malformed input.
Json yamlToJson(const std::string& text);

// Block-style YAML; texts that would read back as another type are quoted.
std::string jsonToYaml(const Json& value);

}  // namespace quorvex::core
