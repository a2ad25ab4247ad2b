#pragma once

#include "proxy_core/yaml_json.h"

#include <string>
#include <vector>

namespace quorvex::core {

// One share link of a proxy (ss, ssr, vmess, vless, trojan, hysteria,
// hysteria2, tuic, socks5, http). Throws CoreError("share_link_unsupported")
// for other kinds and "invalid_arguments" for a proxy missing its server.
std::string encodeShareLink(const Json& proxy);

// The proxies of one input line: a single link, or a base64 block of links
// (subscriptions send those). Unknown or malformed links give no proxy.
std::vector<Json> decodeShareLinks(const std::string& line);

}  // namespace quorvex::core
