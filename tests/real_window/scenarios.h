// The stage's scenarios, in the order they run.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quorvex::real_window {

class Stage;

struct Scenario {
  std::string id;
  std::string title;
  std::function<void(Stage&)> run;
};

const std::vector<Scenario>& scenarios();

}  // namespace quorvex::real_window
