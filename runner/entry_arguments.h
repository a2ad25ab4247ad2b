// The command line as the app gets it: every argument after the program path,
// each as UTF-8; an argument that is not valid UTF-8 becomes empty.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::runner {

std::vector<std::string> entryArguments(int argc, const char* const* argv);

// The first argument that is a URI with a scheme ("quorvex://..."), the link
// the app-links plugin reads from a command line.
std::optional<QString> linkFromArguments(const std::vector<std::string>& arguments);

// Whether the start asks to open a route (--route, --screenshot-route).
bool opensOwnRoute(const std::vector<std::string>& arguments);

// Scheme and host of a link only: links carry subscription tokens.
QString redactedLink(const QString& link);

}  // namespace quorvex::runner
