// Helpers shared by the model tests.
#pragma once

#include "app/models/json.h"
#include "app/models/model_log.h"
#include "app/models/secret_seal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::testing {

// A JSON value from its text.
inline Json J(const char* text) { return Json::parse(text); }

// Collects model warnings for the life of a test.
class WarningCapture {
 public:
  WarningCapture() {
    setModelWarningSink([this](const std::string& m) { lines.push_back(m); });
  }
  ~WarningCapture() { setModelWarningSink({}); }
  std::vector<std::string> lines;
};

// Reversible stand-in for the platform's secret protection.
class FakeSeal : public SecretSeal {
 public:
  std::optional<std::vector<std::uint8_t>> protect(const std::vector<std::uint8_t>& plain) const override {
    std::vector<std::uint8_t> out = {0xA5};
    for (auto b : plain) out.push_back(static_cast<std::uint8_t>(b ^ key));
    return out;
  }
  std::optional<std::vector<std::uint8_t>> unprotect(const std::vector<std::uint8_t>& sealed) const override {
    if (sealed.empty() || sealed[0] != 0xA5) return std::nullopt;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 1; i < sealed.size(); ++i) out.push_back(static_cast<std::uint8_t>(sealed[i] ^ key));
    return out;
  }
  std::uint8_t key = 0x3C;
};

}  // namespace quorvex::testing
