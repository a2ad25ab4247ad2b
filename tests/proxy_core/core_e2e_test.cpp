// End-to-end: the test plays the app, the real core executable answers.

#include "tests/proxy_core/age_test_util.h"
#include "tests/proxy_core/core_harness.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/socket.h>
#include <poll.h>
#include <netinet/in.h>
#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace quorvex::test {
namespace {

namespace fs = std::filesystem;

// The profile most tests run on. Their expectations follow from it: 3 proxies, 2 groups and 2
// rules, hk-ss as the first member of Proxy and jp-vmess as the first of Auto. Changing a name, a
// count or the order here means changing those checks.
const char* kProfile = R"(mixed-port: 7890
mode: rule
proxies:
  - {name: hk-ss, type: ss, server: 203.0.113.1, port: 8388, cipher: aes-128-gcm, password: pw}
  - {name: jp-vmess, type: vmess, server: 203.0.113.2, port: 443, uuid: 0b1c6d0e-1111-4a8b-9c2d-3e4f5a6b7c8d, alterId: 0, cipher: auto}
  - {name: us-trojan, type: trojan, server: 203.0.113.3, port: 443, password: secret}
proxy-groups:
  - {name: Proxy, type: select, proxies: [hk-ss, jp-vmess, us-trojan, DIRECT]}
  - {name: Auto, type: url-test, proxies: [jp-vmess, us-trojan], url: "http://127.0.0.1/generate_204"}
rules:
  - DOMAIN-SUFFIX,example.com,Proxy
  - MATCH,Auto
)";

// Reads a whole file as bytes. A file that cannot be opened gives an empty string and no error, so
// it shows as a mismatch in the caller's check.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Json initArgs(const CoreHarness& core) { return Json{{"home-dir", core.home().string()}, {"version", 10}}; }

// Arguments for config.setup: `file` is taken from the home folder, and `selected` maps a group's
// name to the member it should start with.
Json setupArgs(const CoreHarness& core, const std::string& file, const Json& selected = Json::object()) {
  return Json{{"base", {{"path", (core.home() / file).string()}, {"overlay", ""}}},
              {"selected-map", selected},
              {"options", {{"test-url", ""}, {"skip-cert-verify", false}, {"delay-test-timeout", 5000}, {"mitm-capture", false}}}};
}

// Takes a new core through its life in order: calls before init, init itself, wrong calls and
// frames, and a normal end. The steps before core.init have to stay before it.
TEST(CoreEndToEnd, InitAndMethodErrors) {
  CoreHarness core;
  EXPECT_EQ(core.result("core.initialized"), false);
  // Calls that need the home folder fail clearly before init.
  EXPECT_EQ(CoreHarness::errorCode(core.call("proxy.list")), "not_initialized");
  EXPECT_EQ(core.call("core.init", initArgs(core)).count("result"), 1u);
  EXPECT_EQ(core.result("core.initialized"), true);
  EXPECT_TRUE(fs::is_directory(core.home() / "responses"));

  // Read side by side with `codes` below: entry i must fail with codes[i], so a case added here
  // needs its code at the same place. They include an unknown method, a path given as a number and
  // a call with no arguments.
  const std::vector<std::pair<std::string, Json>> failing = {
      {"no.such", nullptr},
      {"mitm.certificate", nullptr},
      {"probe.services", Json{{"proxy-name", "x"}, {"timeout", 100}}},
      {"config.read", Json{{"path", 5}}},
      {"proxy.select", nullptr},
  };
  const std::vector<std::string> codes = {"unknown_method", "unsupported", "invalid_arguments", "invalid_arguments",
                                          "invalid_arguments"};
  for (size_t i = 0; i < failing.size(); ++i) {
    Json reply = core.call(failing[i].first, failing[i].second);
    EXPECT_EQ(CoreHarness::errorCode(reply), codes[i]) << failing[i].first;
    // Beside the code, which programs test, there must be words to show.
    EXPECT_FALSE(reply["error"]["message"].get<std::string>().empty());
  }
  // A frame that is not a call is dropped without harm.
  core.sendRawFrame("[1,2]");
  core.sendRawFrame("not json");
  // An ordinary call right after the two bad frames shows that the core is still running and still
  // finds where the next frame begins.
  EXPECT_EQ(core.result("core.initialized"), true);
  Json memory = core.result("core.memory");
  EXPECT_GT(memory["rss"].get<long long>(), 0);
  EXPECT_EQ(core.closeAndWait(), 0);
}

TEST(CoreEndToEnd, SetupListAndSelect) {
  CoreHarness core;
  core.result("core.init", initArgs(core));
  core.writeFile("profiles/1.yaml", kProfile);
  // The selected map takes effect during the set-up: Proxy starts at jp-vmess and not at hk-ss,
  // its first member.
  core.result("config.setup", setupArgs(core, "profiles/1.yaml", Json{{"Proxy", "jp-vmess"}}));

  Json list = core.result("proxy.list");
  const Json& proxies = list["proxies"];
  EXPECT_EQ(proxies["Proxy"]["type"], "Selector");
  EXPECT_EQ(proxies["Proxy"]["now"], "jp-vmess");
  EXPECT_EQ(proxies["Proxy"]["all"], Json::array({"hk-ss", "jp-vmess", "us-trojan", "DIRECT"}));
  EXPECT_EQ(proxies["Auto"]["type"], "URLTest");
  EXPECT_EQ(proxies["Auto"]["testUrl"], "http://127.0.0.1/generate_204");
  EXPECT_EQ(proxies["hk-ss"]["type"], "Shadowsocks");
  EXPECT_EQ(proxies["GLOBAL"]["type"], "Selector");
  // "proxies" is looked up by name; the order to show them in comes from "all", which here starts
  // with the profile's first group.
  EXPECT_EQ(list["all"][0], "Proxy");
  // The built-in group shows only in global mode.
  EXPECT_EQ(proxies["GLOBAL"]["hidden"], true);
  // An update carries just the setting that changes; the groups and proxies of the set-up remain.
  core.result("config.update", Json{{"mode", "global"}});
  EXPECT_EQ(core.result("proxy.list")["proxies"]["GLOBAL"]["hidden"], false);
  core.result("config.update", Json{{"mode", "rule"}});
  EXPECT_EQ(core.result("proxy.list")["proxies"]["GLOBAL"]["hidden"], true);

  struct Case {
    std::string group, proxy;
    bool refused, changed;
  };
  // An automatic group takes a member as its pin; the empty name clears it.
  struct Step {
    std::string group, proxy;
    bool refused, changed;
    std::string fixed;  // the Auto group's pin after the step
  };
  // The steps build on one another and cannot be reordered: the second us-trojan changes nothing
  // because the first has already chosen it, and Auto's empty name counts as a change only while a
  // pin is set.
  const std::vector<Step> steps = {
      {"Proxy", "us-trojan", false, true, ""}, {"Proxy", "us-trojan", false, false, ""},
      {"Proxy", "nope", true, false, ""},      {"Proxy", "", true, false, ""},
      {"Missing", "hk-ss", true, false, ""},   {"Auto", "", false, false, ""},
      {"Auto", "us-trojan", false, true, "us-trojan"}, {"Auto", "us-trojan", false, false, "us-trojan"},
      {"Auto", "hk-ss", true, false, "us-trojan"},     {"Auto", "", false, true, ""},
      {"Auto", "", false, false, ""},
  };
  for (const auto& c : steps) {
    Json r = core.result("proxy.select", Json{{"group-name", c.group}, {"proxy-name", c.proxy}});
    // A refused choice is still an ordinary result: the message says why, and an empty message
    // means it was accepted.
    EXPECT_EQ(!r["message"].get<std::string>().empty(), c.refused) << c.group << "/" << c.proxy;
    EXPECT_EQ(r["changed"], c.changed) << c.group << "/" << c.proxy;
    // Auto is looked at after every step, also those for Proxy or Missing, so a choice in one
    // group that touched the other's pin would show.
    const Json auto_ = core.result("proxy.list")["proxies"]["Auto"];
    EXPECT_EQ(auto_["fixed"], c.fixed) << c.group << "/" << c.proxy;
    // The untested pin is what the group uses; unpinned, its first member.
    EXPECT_EQ(auto_["now"], c.fixed.empty() ? "jp-vmess" : c.fixed) << c.group << "/" << c.proxy;
  }
  // The refused names after it ("nope" and the empty one) left the last accepted choice in place.
  EXPECT_EQ(core.result("proxy.list")["proxies"]["Proxy"]["now"], "us-trojan");
  // A group chosen by hand has no pin, so the field is absent and not just empty.
  EXPECT_FALSE(core.result("proxy.list")["proxies"]["Proxy"].contains("fixed"));
  // A pin in the selected map of a set-up holds from the start.
  core.result("config.setup", setupArgs(core, "profiles/1.yaml", Json{{"Auto", "us-trojan"}}));
  // The last step above cleared the pin, so this one can only have come from the new set-up's map.
  EXPECT_EQ(core.result("proxy.list")["proxies"]["Auto"]["fixed"], "us-trojan");
  Json def = core.result("proxy.definition", Json{{"name", "hk-ss"}});
  EXPECT_EQ(def["cipher"], "aes-128-gcm");
  // An unknown name is answered with null, not with an error.
  EXPECT_TRUE(core.result("proxy.definition", Json{{"name", "none"}}).is_null());
}

// Sets up a good profile, then offers a row of broken ones. Each must be refused with words, be
// judged alike by config.validate, and leave the first profile running.
TEST(CoreEndToEnd, RejectedConfigurationKeepsTheRunningOne) {
  CoreHarness core;
  core.result("core.init", initArgs(core));
  core.writeFile("profiles/1.yaml", kProfile);
  core.result("config.setup", setupArgs(core, "profiles/1.yaml"));

  // The seven files fail in different ways: a member that does not exist, groups that contain each
  // other, a rule with an unknown target, a broken filter, broken YAML, and two providers whose
  // file is not there.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"unknown-member.yaml", "proxy-groups:\n  - {name: G, type: select, proxies: [ghost]}\n"},
      {"loop.yaml", "proxy-groups:\n  - {name: A, type: select, proxies: [B]}\n  - {name: B, type: select, proxies: [A]}\n"},
      {"bad-rule.yaml", "rules:\n  - DOMAIN,a.com,Nowhere\n"},
      {"bad-regex.yaml", "proxy-groups:\n  - {name: G, type: select, proxies: [DIRECT], filter: \"(\"}\n"},
      {"not-yaml.yaml", "proxies: [\n"},
      {"no-rule-file.yaml", "rule-providers:\n  r: {type: file, behavior: domain, path: rules/none.yaml}\n"
                            "rules:\n  - RULE-SET,r,DIRECT\n"},
      {"no-proxy-file.yaml", "proxy-providers:\n  p: {type: file, path: providers/none.yaml}\n"},
  };
  for (const auto& [file, text] : bad) {
    core.writeFile("profiles/" + file, text);
    Json reply = core.call("config.setup", setupArgs(core, "profiles/" + file));
    const std::string code = CoreHarness::errorCode(reply);
    EXPECT_EQ(code, "config_rejected") << file << ": " << reply.dump();
    EXPECT_FALSE(reply["error"]["message"].get<std::string>().empty());
    // config.validate tells the same problem without touching the running one.
    const Json problem = core.result("config.validate", Json{{"path", (core.home() / "profiles" / file).string()}});
    EXPECT_TRUE(problem.is_string()) << file;
    // For text that is not YAML at all, a problem has to be reported by both calls, but the
    // wording is not compared.
    if (file != "not-yaml.yaml") {
      EXPECT_EQ(problem, reply["error"]["message"]) << file;
    }
    // Asked for them, the details come beside the same text; only a
    // provider without its file has any, and the set-up's refusal carries them too.
    const Json detailed = core.result(
        "config.validate", Json{{"path", (core.home() / "profiles" / file).string()}, {"with-details", true}});
    ASSERT_TRUE(detailed.is_object()) << file << ": " << detailed.dump();
    // Asking for details turns the plain string into an object, and its message must be that same
    // string.
    EXPECT_EQ(detailed["message"], problem) << file;
    Json missing;
    // In the core's key order.
    if (file == "no-rule-file.yaml") missing = {{"kind", "rule"}, {"provider", "r"}, {"reason", "provider_file_missing"}};
    if (file == "no-proxy-file.yaml") missing = {{"kind", "proxy"}, {"provider", "p"}, {"reason", "provider_file_missing"}};
    // For the five files without a provider `missing` stays null, so "details" must be null as
    // well. Comparing the dumped text makes the order of the keys count too.
    EXPECT_EQ(detailed["details"].dump(), missing.dump()) << file;
    if (!missing.is_null()) {
      EXPECT_EQ(reply["error"]["details"].dump(), missing.dump()) << file;
    }
  }
  // A partial update with an unknown mode is refused with the same code as a whole configuration.
  EXPECT_EQ(CoreHarness::errorCode(core.call("config.update", Json{{"mode", "sideways"}})), "config_rejected");
  // Looked at only after all the refusals: the groups are still those of the first profile, with
  // Proxy at its first member.
  Json list = core.result("proxy.list");
  EXPECT_TRUE(list["proxies"].contains("Proxy"));
  EXPECT_EQ(list["proxies"]["Proxy"]["now"], "hk-ss");
  // Null means no problem was found. With details asked for it is null too, not an object with
  // empty fields, so a caller has to test for null first.
  EXPECT_TRUE(core.result("config.validate", Json{{"path", (core.home() / "profiles/1.yaml").string()}}).is_null());
  EXPECT_TRUE(core.result("config.validate", Json{{"path", (core.home() / "profiles/1.yaml").string()},
                                                  {"with-details", true}})
                  .is_null());
}

TEST(CoreEndToEnd, ProfileBuildIsSpilledAndBaseIsCounted) {
  CoreHarness core;
  core.result("core.init", initArgs(core));
  core.writeFile("profiles/1.yaml", kProfile);
  // The overlay is laid over the file: port 7899 takes the place of 7890, allow-lan is added, and
  // the proxies stay. The answer is the path of a file with the built text, not the text itself.
  Json built = core.result("profile.build", Json{{"path", (core.home() / "profiles/1.yaml").string()},
                                                 {"overlay", "mixed-port: 7899\nallow-lan: true\n"}});
  ASSERT_TRUE(built.is_string());
  const fs::path file = built.get<std::string>();
  EXPECT_EQ(file.parent_path(), core.home() / "responses");
  const std::string text = readText(file);
  EXPECT_NE(text.find("mixed-port: 7899"), std::string::npos);
  EXPECT_NE(text.find("allow-lan: true"), std::string::npos);
  EXPECT_NE(text.find("hk-ss"), std::string::npos);
  fs::remove(file);  // the app deletes what it read

  Json base = core.result("profile.base", Json{{"path", (core.home() / "profiles/1.yaml").string()}});
  // The counts are those of the profile at the top of this file, and of its two rules just the
  // MATCH line is listed.
  EXPECT_EQ(base["proxies"], 3);
  EXPECT_EQ(base["proxy-groups"], 2);
  EXPECT_EQ(base["rules"], 2);
  EXPECT_EQ(base["match-rules"], Json::array({"MATCH,Auto"}));
  // Only the length is checked: 64 characters.
  EXPECT_EQ(base["digest"].get<std::string>().size(), 64u);
  Json outbounds = core.result("profile.outbounds", Json{{"path", (core.home() / "profiles/1.yaml").string()}});
  EXPECT_EQ(outbounds["proxy-groups"].size(), 2u);
  // The short form holds name and type and nothing else; comparing the whole object would show a
  // server or password that slipped in.
  EXPECT_EQ(outbounds["proxies"][0], Json({{"name", "hk-ss"}, {"type", "ss"}}));

  // Converting takes the proxies of a configuration or of a file of links.
  EXPECT_EQ(core.result("proxy.convert", Json{{"path", (core.home() / "profiles/1.yaml").string()}}).size(), 3u);
  // The middle line is no link and is left out, so the third line becomes the second result, at
  // index 1.
  core.writeFile("links.txt", "trojan://pw@a.example:443#A\nnot a link\nsocks5://b.example:1080#B\n");
  Json converted = core.result("proxy.convert", Json{{"path", (core.home() / "links.txt").string()}});
  ASSERT_EQ(converted.size(), 2u);
  EXPECT_EQ(converted[1]["name"], "B");
}

TEST(CoreEndToEnd, LargeReplyComesAsAFile) {
  CoreHarness core;
  core.result("core.init", initArgs(core));
  // 12000 entries of more than 100 characters make over a megabyte of YAML, which brings the reply
  // to the size where it is written to a file.
  std::string big = "proxies:\n";
  for (int i = 0; i < 12000; ++i) {
    big += "  - {name: p" + std::to_string(i) + ", type: ss, server: 203.0.113.9, port: 8388, cipher: aes-128-gcm, password: pppppppppppppppppppppp}\n";
  }
  core.writeFile("big.yaml", big);
  Json reply = core.call("config.read", Json{{"path", (core.home() / "big.yaml").string()}});
  // The dump is cut to 200 characters, as a reply that wrongly came inline would fill the log.
  ASSERT_TRUE(reply.contains("file")) << reply.dump().substr(0, 200);
  const fs::path file = reply["file"].get<std::string>();
  EXPECT_EQ(file.parent_path(), core.home() / "responses");
  // This file holds the whole reply with its "result" around the data, unlike the one from
  // profile.build, which holds the bare text.
  Json spilled = Json::parse(readText(file));
  EXPECT_EQ(spilled["result"]["proxies"].size(), 12000u);
}

TEST(CoreEndToEnd, ShareLinksRoundTrip) {
  CoreHarness core;
  // The values are awkward for a link on purpose: a blank in a name, a password with the
  // characters that separate the parts of a URL, an IPv6 address with colons of its own, and
  // nested options.
  const Json proxies = Json::array({
      {{"name", "a ss"}, {"type", "ss"}, {"server", "203.0.113.1"}, {"port", 8388}, {"cipher", "aes-256-gcm"}, {"password", "p@ss:w/rd"}},
      {{"name", "b"}, {"type", "vless"}, {"server", "2001:db8::1"}, {"port", 443}, {"uuid", "0b1c6d0e-1111-4a8b-9c2d-3e4f5a6b7c8d"},
       {"tls", true}, {"servername", "example.com"}, {"network", "ws"}, {"ws-opts", {{"path", "/ws"}, {"headers", {{"Host", "example.com"}}}}}},
      {{"name", "c"}, {"type", "socks5"}, {"server", "198.51.100.7"}, {"port", 1080}, {"username", "u"}, {"password", "p"}},
  });
  Json links = core.result("shareLink.encode", Json{{"proxies", proxies}});
  ASSERT_EQ(links.size(), 3u);
  // One list comes back for each line, five for five. A line that is no link gives an empty list
  // and not a gap, so the results keep the places of their lines.
  Json decoded = core.result("shareLink.decode", Json{{"lines", Json::array({links[0], links[1], links[2], "junk", ""})}});
  ASSERT_EQ(decoded.size(), 5u);
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(decoded[i].size(), 1u) << links[i];
    // Parsed again as plain nlohmann::json, which sorts the keys, so that their order does not
    // matter in the comparison.
    nlohmann::json want = nlohmann::json::parse(proxies[i].dump());
    nlohmann::json got = nlohmann::json::parse(decoded[i][0].dump());
    // Decoding may spell out "network: tcp" where the original left it out. Just that one addition
    // is forgiven; another network, or one the original had, is still compared.
    if (!want.contains("network") && got.contains("network") && got["network"] == "tcp") got.erase("network");
    EXPECT_EQ(got, want) << links[i];
  }
  EXPECT_TRUE(decoded[3].empty());
  EXPECT_TRUE(decoded[4].empty());
  // One proxy that has no link form fails the whole call; no list with a hole in it comes back.
  Json wg = core.call("shareLink.encode",
                      Json{{"proxies", Json::array({{{"name", "w"}, {"type", "wireguard"}, {"server", "x"}, {"port", 1}}})}});
  EXPECT_EQ(CoreHarness::errorCode(wg), "share_link_unsupported");
}

TEST(CoreEndToEnd, FiltersUseTheFullRegexEngine) {
  CoreHarness core;
  // Entries 0, 1 and 3 use look-behind, look-ahead and a Unicode script class and have to pass.
  // Entry 2 has an open bracket and entry 4 is a number, so the issues name 2 and 4.
  Json issues = core.result("filter.validate",
                            Json{{"filters", Json::array({"(?i)(?<!no )hk|hong ?kong", "^(?!.*(expire|traffic)).*$",
                                                          "(unclosed", "\\p{Han}+", 7})}});
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_EQ(issues[0]["index"], 2);
  EXPECT_EQ(issues[1]["index"], 4);
  // Entry 1 has port 0 and entry 2 repeats the name of entry 0. The repeat is reported, not the
  // proxy that had the name first.
  Json proxyIssues = core.result("proxy.validate",
                                 Json{{"proxies", Json::array({{{"name", "ok"}, {"type", "http"}, {"server", "h"}, {"port", 80}},
                                                               {{"name", "bad"}, {"type", "http"}, {"server", "h"}, {"port", 0}},
                                                               {{"name", "ok"}, {"type", "http"}, {"server", "h"}, {"port", 81}}})}});
  ASSERT_EQ(proxyIssues.size(), 2u);
  EXPECT_EQ(proxyIssues[0]["index"], 1);
  EXPECT_EQ(proxyIssues[1]["index"], 2);
}

TEST(CoreEndToEnd, FileErrorsNameTheFileFromTheHomeFolderAndSayTheLimit) {
  CoreHarness core(true);
  core.result("core.init", initArgs(core));
  // One byte over the limit: 64 * 1024 * 1024 + 1 = 67108865. The '#' would make it a harmless
  // YAML comment, so it is the size that gets it refused.
  core.writeFile("profiles/1.yaml", std::string(64 * 1024 * 1024 + 1, '#'));
  struct Case {
    const char* path;
    std::string message;
  };
  // The paths are relative to the home folder both in the call, where the home is put in front,
  // and in the message, where it must not appear.
  const std::vector<Case> cases = {
      {"profiles/1.yaml", "File is too large (over 64 MB): profiles/1.yaml"},
      {"profiles/9.yaml", "Unable to open profiles/9.yaml"},
      {"profiles/fifo.yaml", "Not a regular file: profiles/fifo.yaml"},
      {"profiles/zero.yaml", "Not a regular file: profiles/zero.yaml"},
      {"profiles", "Not a regular file: profiles"},
  };
  // A FIFO would block open() until a writer came; a link to a device reads without end.
  ASSERT_EQ(::mkfifo((core.home() / "profiles/fifo.yaml").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", core.home() / "profiles/zero.yaml");
  for (const Case& c : cases) {
    const Json reply = core.call("config.read", Json{{"path", (core.home() / c.path).string()}});
    EXPECT_EQ(CoreHarness::errorCode(reply), "file_error") << c.path;
    EXPECT_EQ(reply["error"].value("message", std::string()), c.message);
    // The search goes through the whole reply, so a path in another field than the message would
    // be found as well.
    EXPECT_EQ(reply.dump().find(core.home().string()), std::string::npos) << "no absolute path";
  }
  // As the current profile too: refused in words, and the core goes on answering.
  for (const char* path : {"profiles/fifo.yaml", "profiles/zero.yaml"}) {
    const Json refused = core.call("config.setup", setupArgs(core, path));
    EXPECT_NE(refused["error"].value("message", std::string()).find(std::string("Not a regular file: ") + path),
              std::string::npos)
        << refused.dump();
  }
  core.writeFile("profiles/2.yaml", kProfile);
  // errorCode gives an empty string for a reply without an error: after the refusals a normal
  // profile is still taken.
  EXPECT_EQ(CoreHarness::errorCode(core.call("config.setup", setupArgs(core, "profiles/2.yaml"))), "");
}

TEST(CoreEndToEnd, ConfinedCoreOpensOnlyItsHome) {
  CoreHarness core(true);
  core.result("core.init", initArgs(core));
  // One path lies elsewhere altogether; the other begins with the home folder and climbs out
  // through "..", so comparing just the start of the text would let it pass.
  for (const std::string& path : std::vector<std::string>{"/etc/hostname", (core.home() / ".." / "pipe.sock").string()}) {
    Json reply = core.call("config.read", Json{{"path", path}});
    EXPECT_EQ(CoreHarness::errorCode(reply), "path_denied") << path;
  }
  // A link out of the home folder does not get around it.
  fs::create_symlink("/etc", core.home() / "etc-link");
  EXPECT_EQ(CoreHarness::errorCode(core.call("ruleSet.dump", Json{{"path", (core.home() / "etc-link/hostname").string()}})),
            "path_denied");
  // Nor does a "responses" folder that was swapped for a link.
  const fs::path outside = core.home().parent_path() / "outside";
  fs::create_directories(outside);
  // fs::remove takes away a folder only when it is empty, so the swap has to come before a reply
  // has been written there.
  fs::remove(core.home() / "responses");
  fs::create_directory_symlink(outside, core.home() / "responses");
  core.writeFile("profiles/1.yaml", kProfile);
  // profile.build writes its result into "responses", so it is a call that runs into the link.
  Json built = core.call("profile.build", Json{{"path", (core.home() / "profiles/1.yaml").string()}, {"overlay", ""}});
  EXPECT_EQ(CoreHarness::errorCode(built), "path_denied");
  // The refusal came before anything was written: the folder the link leads to is still empty.
  EXPECT_TRUE(fs::is_empty(outside));
  // A provider file outside the home folder: the check says beforehand what the set-up refuses.
  core.writeFile("profiles/out.yaml", "proxy-providers:\n  p: {type: file, path: /etc/hostname}\n");
  const Json problem = core.result("config.validate", Json{{"path", (core.home() / "profiles/out.yaml").string()}});
  ASSERT_TRUE(problem.is_string()) << problem.dump();
  const Json refused = core.call("config.setup", setupArgs(core, "profiles/out.yaml"));
  EXPECT_EQ(CoreHarness::errorCode(refused), "config_rejected");
  // Both calls give the same words, so an app can show the problem before it tries the set-up.
  EXPECT_EQ(refused["error"]["message"], problem);
}

TEST(CoreEndToEnd, DecryptsAgeProfiles) {
  CoreHarness core;
  core.result("core.init", initArgs(core));
  const AgeKeyPair key = makeAgeKey();
  // The same text in both forms age knows, raw bytes and armoured lines. config.decrypt is not
  // told which one it gets and has to see it from the file.
  core.writeFile("enc/binary.age", ageEncrypt(kProfile, key.publicKey, false));
  core.writeFile("enc/armoured.age", ageEncrypt(kProfile, key.publicKey, true));
  for (const char* file : {"enc/binary.age", "enc/armoured.age"}) {
    EXPECT_EQ(core.result("config.decrypt", Json{{"path", (core.home() / file).string()}, {"age-secret-key", key.identity}}),
              kProfile)
        << file;
  }
  // The key is well formed but belongs to someone else, so the failure must come from the
  // decryption and not from the check of the arguments.
  Json wrong = core.call("config.decrypt", Json{{"path", (core.home() / "enc/binary.age").string()},
                                                {"age-secret-key", makeAgeKey().identity}});
  EXPECT_EQ(CoreHarness::errorCode(wrong), "decrypt_failed");
  // The key never shows up in what the core says back.
  EXPECT_EQ(wrong.dump().find(key.identity), std::string::npos);
}

TEST(CoreEndToEnd, CrashAndOversizedFramesEndTheCore) {
  {
    CoreHarness core;
    Json reply = core.call("core.crash");
    // The call is answered before the core goes down; then comes the event with the reason, and
    // last the exit code 2.
    EXPECT_TRUE(reply.contains("result"));
    EXPECT_EQ(core.waitEvent("crash"), "core.crash was called");
    EXPECT_EQ(core.closeAndWait(), 2);
  }
  {
    CoreHarness core;
    // A header that announces one byte more than 64 MB, with no body behind it. The announced
    // length alone ends the core, with code 1 and not the crash's 2.
    core.sendRawHeader(64u * 1024 * 1024 + 1);
    EXPECT_EQ(core.closeAndWait(), 1);
  }
}

TEST(CoreEndToEnd, ExitsCleanlyWhenThePipeCloses) {
  CoreHarness core;
  core.result("core.init", initArgs(core));
  EXPECT_EQ(core.closeAndWait(5000), 0);
}

// A call still waiting on a peer that never answers (here a probe with a
// minute's time-out) does not keep the core once its app has gone.
TEST(CoreEndToEnd, EndsSoonAfterThePipeClosesThoughACallStillWaits) {
  // This peer never reads or answers. The system completes the connection from the listen queue,
  // so the probe gets through and then waits for its reply.
  const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(silent, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // Bound with port zero, so the system chooses one; getsockname fetches it for the URL below.
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(silent, 4), 0);
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  CoreHarness core;
  core.result("core.init", initArgs(core));
  core.writeFile("1.yaml", "rules:\n  - MATCH,DIRECT\n");
  core.result("config.setup", Json{{"base", {{"path", (core.home() / "1.yaml").string()}, {"overlay", ""}}},
                                   {"selected-map", Json::object()},
                                   {"options", {{"test-url", ""}, {"delay-test-timeout", 3000}}}});
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/ip";
  // send does not wait for the reply as call does, which leaves the test free to close the pipe
  // while the probe is under way.
  core.send("probe.outboundIp", Json{{"proxy-name", ""}, {"urls", Json::array({url})}, {"timeout", 60000}});
  // The probe has reached the peer, which holds it unanswered.
  pollfd pending{silent, POLLIN, 0};
  // A listening socket becomes readable when a connection waits to be accepted. Without this step
  // the pipe might close before the probe had begun, and the test would prove nothing.
  ASSERT_EQ(::poll(&pending, 1, 20000), 1) << "the probe never reached its peer";
  // Accepted and kept open until the core has ended: closing it sooner would finish the probe
  // early.
  const int held = ::accept4(silent, nullptr, nullptr, SOCK_CLOEXEC);
  EXPECT_GE(held, 0);
  // Well under the probe's minute, with room for a busy machine.
  EXPECT_EQ(core.closeAndWait(10000), 0);
  if (held >= 0) ::close(held);
  ::close(silent);
}

// The same change of network is reported three times: before logging, during it and after it. Just
// the middle one may become a log event.
TEST(CoreEndToEnd, LogEventsOnlyWhileLogging) {
  CoreHarness core;
  core.result("core.init", initArgs(core));
  core.result("network.changed");
  core.result("log.start");
  core.result("network.changed");
  // Had the first report been logged too, its event would still be in the list and the last check
  // would find it.
  Json log = core.waitEvent("log");
  ASSERT_TRUE(log.is_object());
  EXPECT_EQ(log["Payload"], "Network changed");
  EXPECT_EQ(log["LogLevel"], "info");
  core.result("log.stop");
  core.result("dns.clearCache");
  core.result("network.changed");
  // One more round trip, so that an event from the calls before has had time to arrive when the
  // list is read.
  core.result("core.initialized");
  // waitEvent has taken the one expected event out of the list, so no log event may be left in it.
  for (const auto& e : core.events()) EXPECT_NE(e["type"], "log") << e.dump();
}

// A loopback server whose provider answer is held back until released.
class SlowServer {
 public:
  // Only /sub is held back; the other routes answer at once. The handlers run on the server's own
  // threads, which is why the counters are touched under the mutex.
  SlowServer() {
    server_.Get("/sub", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      // Counted and announced before the wait, so waitRequests can see a request that is still
      // being held.
      ++requests_;
      cv_.notify_all();
      // The wait lets go of the mutex, so several requests can be held at once. It ends after 15 s
      // at the latest, in case nothing releases it.
      cv_.wait_for(lock, std::chrono::seconds(15), [&] { return released_; });
      res.set_header("subscription-userinfo", "upload=1; download=2; total=30; expire=40");
      res.set_content(body_, "text/yaml");
    });
    server_.Get("/geo", [](const httplib::Request&, httplib::Response& res) { res.set_content("GEODATA", "application/octet-stream"); });
    server_.Get("/rules", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("payload:\n  - example.com\n  - '+.example.org'\n", "text/yaml");
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    // One request a connection: a kept-alive connection holds stop() for
    // the keep-alive time-out (5 s) after the test is done.
    server_.set_keep_alive_max_count(1);
    // Binding happens before the thread starts, so the port is known, and url() usable, as soon as
    // the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // The release comes first: with handlers still held, stopping and joining would have to wait for
  // their time to run out.
  ~SlowServer() {
    release();
    server_.stop();
    thread_.join();
  }
  // There is no way back: once released, later requests pass straight through. A second call, such
  // as the one from the destructor, changes nothing.
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Until `n` requests for /sub are held (or 10 s passed).
  bool waitRequests(int n) {
    // requests_ counts what has arrived since the start, released or not, so `n` is a total and
    // not the number held at the moment.
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return requests_ >= n; });
  }

  // Two proxies, which the tests find again as a count of 2 and as the members sub-1 and sub-2.
  std::string body_ = "proxies:\n  - {name: sub-1, type: http, server: 198.51.100.1, port: 8080}\n  - {name: sub-2, type: http, server: 198.51.100.2, port: 8080}\n";

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  // Both this flag and the counter below are read and written with mutex_ held.
  bool released_ = false;
  int requests_ = 0;
};

// Two downloads are on their way when the user's own data is loaded. Their answers arrive later
// but are older, so they must lose against it, in memory and on disk.
TEST(CoreEndToEnd, ADownloadThatStartedBeforeASideLoadDoesNotOverwriteIt) {
  SlowServer server;
  CoreHarness core;
  core.result("core.init", initArgs(core));
  core.writeFile("profiles/2.yaml", "proxy-providers:\n  sub:\n    type: http\n    url: " + server.url("/sub") +
                                        "\n    path: providers/2/sub.yaml\nproxy-groups:\n  - {name: G, type: select, use: [sub]}\n");
  core.result("config.setup", setupArgs(core, "profiles/2.yaml"));
  // send returns the call's id, with which waitReply later picks up the answer; the side load can
  // take place in between.
  const std::string update = core.send("provider.update", Json{{"name", "sub"}});
  // Both the background load and the update are held at the server now.
  ASSERT_TRUE(server.waitRequests(2));
  core.result("provider.sideLoad", Json{{"name", "sub"}, {"data", "proxies:\n  - {name: side, type: http, server: h, port: 1}\n"}});
  server.release();
  // Waits until the update has ended. Looking sooner would pass even if its data came in
  // afterwards.
  Json updated = core.waitReply(update);
  // Being overtaken is not a failure: the update answers without an error though its data is not
  // used.
  EXPECT_FALSE(updated.contains("error")) << updated.dump();
  EXPECT_EQ(core.result("proxy.list")["proxies"]["G"]["all"], Json::array({"side"}));
  // The file is checked as well as the group, because an old download written there would come
  // back at the next start from it.
  std::ifstream stored(core.home() / "providers/2/sub.yaml");
  const std::string file((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
  EXPECT_NE(file.find("side"), std::string::npos) << "the file holds the side-loaded data";
}

TEST(CoreEndToEnd, SlowDownloadBlocksNoOtherReply) {
  SlowServer server;
  CoreHarness core;
  core.result("core.init", initArgs(core));
  core.writeFile("profiles/2.yaml", "proxy-providers:\n  sub:\n    type: http\n    url: " + server.url("/sub") +
                                        "\n    path: providers/2/sub.yaml\nproxy-groups:\n  - {name: G, type: select, use: [sub]}\n");
  // The set-up answers at once; the provider loads in the background.
  core.result("config.setup", setupArgs(core, "profiles/2.yaml"));
  const std::string update = core.send("provider.update", Json{{"name", "sub"}});
  // The server is still holding the update, so this answer shows that calls are not worked off
  // strictly one after the other.
  EXPECT_EQ(core.result("core.initialized"), true);
  Json provider = core.result("provider.get", Json{{"name", "sub"}});
  // The provider is already known, with its kind, but has no proxies until its first load is
  // through.
  EXPECT_EQ(provider["count"], 0);
  EXPECT_EQ(provider["vehicle-type"], "HTTP");
  server.release();
  Json updated = core.waitReply(update);
  EXPECT_FALSE(updated.contains("error")) << updated.dump();
  // The event carries the name of the provider that was loaded.
  EXPECT_EQ(core.waitEvent("loaded"), "sub");
  provider = core.result("provider.get", Json{{"name", "sub"}});
  EXPECT_EQ(provider["count"], 2);
  // Comes from the header the server sends with the body (total=30), not from the body.
  EXPECT_EQ(provider["subscription-info"]["Total"], 30);
  EXPECT_TRUE(fs::exists(core.home() / "providers/2/sub.yaml"));
  Json group = core.result("proxy.list")["proxies"]["G"];
  // The group names no proxies of its own: `use: [sub]` fills it from the provider, in the
  // provider's order.
  EXPECT_EQ(group["all"], Json::array({"sub-1", "sub-2"}));
  EXPECT_EQ(core.result("provider.list").size(), 1u);
  EXPECT_TRUE(core.result("provider.get", Json{{"name", "other"}}).is_null());

  core.result("provider.sideLoad", Json{{"name", "sub"}, {"data", "proxies:\n  - {name: side, type: http, server: h, port: 1}\n"}});
  // A side load replaces the provider's proxies; sub-1 and sub-2 are gone, not joined by the new
  // one.
  EXPECT_EQ(core.result("proxy.list")["proxies"]["G"]["all"], Json::array({"side"}));
  // Data in which no proxy can be found is refused with a code of its own.
  EXPECT_EQ(CoreHarness::errorCode(core.call("provider.sideLoad", Json{{"name", "sub"}, {"data", "nothing here"}})),
            "provider_invalid");
  // Forgetting the profile drops the core's cache for it, and only that.
  core.result("profile.clearEffect", Json{{"profile-id", 2}});
  EXPECT_FALSE(fs::exists(core.home() / "providers/2"));
  EXPECT_TRUE(fs::exists(core.home() / "profiles/2.yaml"));
}

TEST(CoreEndToEnd, ProvidersUpdateAndCheckOnTheirOwnTimers) {
  SlowServer server;
  // Released before the core starts, so no answer is held back in this test.
  server.release();
  CoreHarness core;
  core.result("core.init", initArgs(core));
  // Both intervals are 1: one for fetching the provider again, one for testing its proxies. The
  // third request can therefore arrive well inside the 10 s of waitRequests.
  core.writeFile("profiles/6.yaml",
                 "proxy-providers:\n  sub:\n    type: http\n    url: " + server.url("/sub") +
                     "\n    path: providers/6/sub.yaml\n    interval: 1\n"
                     "    health-check: {enable: true, url: 'http://127.0.0.1:9/x', interval: 1, timeout: 200}\n"
                     "proxy-groups:\n  - {name: G, type: select, use: [sub]}\n");
  core.result("config.setup", setupArgs(core, "profiles/6.yaml"));
  // The set-up's own load, then more on the provider's interval.
  EXPECT_TRUE(server.waitRequests(3));
  // The health check tests every proxy of the provider.
  std::set<std::string> delayed;
  // events() is read afresh in each round and the set built anew; repeated tests of one proxy fall
  // together in it. 250 rounds of 20 ms allow at least 5 s.
  for (int i = 0; i < 250 && delayed.size() < 2; ++i) {
    delayed.clear();
    for (const auto& e : core.events())
      if (e["type"] == "delay") delayed.insert(e["data"]["name"].get<std::string>());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(delayed, (std::set<std::string>{"sub-1", "sub-2"}));
  // Both timers are still running here and must not keep the core from ending.
  EXPECT_EQ(core.closeAndWait(5000), 0);
}

TEST(CoreEndToEnd, ClosingThePipeCancelsRunningDownloads) {
  // Declared before the core and so destroyed after it: its destructor is what releases the held
  // answers, when the core has already gone.
  SlowServer server;
  CoreHarness core;
  core.result("core.init", initArgs(core));
  core.writeFile("profiles/5.yaml", "proxy-providers:\n  sub: {type: http, url: " + server.url("/sub") + "}\n");
  core.result("config.setup", setupArgs(core, "profiles/5.yaml"));
  // Neither call is waited for. Together with the set-up's own load they leave several downloads
  // open when the pipe closes.
  core.send("provider.update", Json{{"name", "sub"}});
  core.send("ruleSet.compile", Json{{"name", "x"}, {"url", server.url("/sub")}});
  // The server still holds every answer back; the core must not wait for it.
  EXPECT_EQ(core.closeAndWait(5000), 0);
}

TEST(CoreEndToEnd, GeoUpdateAndRuleSets) {
  SlowServer server;
  CoreHarness core;
  core.result("core.init", initArgs(core));
  // Asked before an address is known: the code says what is missing instead of reporting a failed
  // download.
  EXPECT_EQ(CoreHarness::errorCode(core.call("geo.update", Json{{"type", "geoip"}})), "geo_url_missing");
  // The second address always answers 404, which serves the failure case further down.
  core.result("config.update", Json{{"geox-url", {{"geoip", server.url("/geo")}, {"geosite", server.url("/missing")}}}});
  // The type is taken in upper case too; the event below gives it in lower case.
  core.result("geo.update", Json{{"type", "GEOIP"}});
  EXPECT_EQ(readText(core.home() / "GEOIP.dat"), "GEODATA");
  Json start = core.waitEvent("geoUpdate");
  EXPECT_EQ(start, Json({{"type", "geoip"}, {"updating", true}}));
  // waitEvent hands the events out in order, each once: the first told of the start, this one of
  // the end.
  EXPECT_EQ(core.waitEvent("geoUpdate")["updating"], false);
  Json failed = core.call("geo.update", Json{{"type", "geosite"}});
  EXPECT_EQ(CoreHarness::errorCode(failed), "request_bad_response");
  // The server's status goes into the details, and no file is left from the failed download.
  EXPECT_EQ(failed["error"]["details"]["statusCode"], 404);
  EXPECT_FALSE(fs::exists(core.home() / "GEOSITE.dat"));

  // Rule sets compile by file name in the app's rule-set folder: a download
  // lands there and the binary form beside it.
  Json compiled = core.result("ruleSet.compile", Json{{"name", "ads"}, {"url", server.url("/rules")}});
  EXPECT_EQ(compiled, Json({{"behavior", "domain"}, {"format", "yaml"}}));
  EXPECT_TRUE(fs::exists(core.home() / "providers/rules/ads"));
  // Turns the binary form back into lines, which shows that both entries, the plain domain and the
  // one for its subdomains, came through.
  EXPECT_EQ(core.result("ruleSet.dump", Json{{"path", (core.home() / "providers/rules/ads.mrs").string()}}),
            "example.com\n+.example.org\n");
  // The compiled file reads back as a source of its own: no second binary.
  fs::copy_file(core.home() / "providers/rules/ads.mrs", core.home() / "providers/rules/bin");
  // The copy has no extension, so the format must be recognised from the bytes.
  EXPECT_EQ(core.result("ruleSet.compile", Json{{"name", "bin"}, {"url", ""}}),
            Json({{"behavior", "domain"}, {"format", "mrs"}}));
  EXPECT_FALSE(fs::exists(core.home() / "providers/rules/bin.mrs"));

  core.writeFile("providers/rules/mixed", "example.com\n10.0.0.0/8\n");
  core.writeFile("providers/rules/empty", "# nothing\n");
  core.writeFile("providers/rules/bad", "exa mple\n");
  core.writeFile("providers/rules/cls", "payload:\n  - DOMAIN,a.com\n  - IP-CIDR,10.0.0.0/8,no-resolve\n");
  // The files fail by content: a domain next to an address range, nothing but a remark, a domain
  // with a blank in it. "none" does not exist. The last two would leave the folder, so they are
  // refused as arguments, not as file errors.
  const std::vector<std::pair<std::string, std::string>> cases = {{"mixed", "rule_set_mixed"},
                                                                  {"empty", "rule_set_empty"},
                                                                  {"bad", "rule_set_invalid"},
                                                                  {"none", "file_error"},
                                                                  {"../profiles/3.yaml", "invalid_arguments"},
                                                                  {"..", "invalid_arguments"}};
  for (const auto& [name, code] : cases) {
    EXPECT_EQ(CoreHarness::errorCode(core.call("ruleSet.compile", Json{{"name", name}, {"url", ""}})), code) << name;
  }
  EXPECT_EQ(core.result("ruleSet.compile", Json{{"name", "cls"}, {"url", ""}}),
            Json({{"behavior", "classical"}, {"format", "yaml"}}));
  EXPECT_FALSE(fs::exists(core.home() / "providers/rules/cls.mrs")) << "rule lines stay as they are";
  // A broken download leaves the file that was there.
  EXPECT_FALSE(core.call("ruleSet.compile", Json{{"name", "ads"}, {"url", server.url("/missing")}}).contains("result"));
  EXPECT_TRUE(fs::exists(core.home() / "providers/rules/ads"));

  core.writeFile("rules/mixed.txt", "example.com\n10.0.0.0/8\n");
  // Four rule providers: three read the files below and one carries its entries inline. Broken
  // content is no reason to refuse a set-up, unlike in ruleSet.compile; a file that is not there
  // is, so the files are written first.
  core.writeFile("profiles/3.yaml",
                 "rule-providers:\n"
                 "  mixed: {type: file, behavior: domain, path: rules/mixed.txt}\n"
                 "  empty: {type: file, behavior: domain, path: rules/empty.txt}\n"
                 "  bad: {type: file, behavior: domain, path: rules/bad.txt}\n"
                 "  cls: {type: inline, behavior: classical, payload: ['DOMAIN,a.com', 'IP-CIDR,10.0.0.0/8,no-resolve']}\n"
                 "rules:\n  - RULE-SET,cls,DIRECT\n  - MATCH,DIRECT\n");
  core.writeFile("rules/empty.txt", "# nothing\n");
  core.writeFile("rules/bad.txt", "exa mple\n");
  core.result("config.setup", setupArgs(core, "profiles/3.yaml"));

  // Rule providers are listed beside proxy providers.
  Json cls = core.result("provider.get", Json{{"name", "cls"}});
  EXPECT_EQ(cls["type"], "Rule");
  EXPECT_EQ(cls["vehicle-type"], "Inline");
  // The two inline entries are counted, one domain rule and one address rule.
  EXPECT_EQ(cls["count"], 2);
  EXPECT_EQ(core.result("provider.list").size(), 4u);
  // For a file provider the new data also goes into its own file, as the read below shows, so the
  // three lines replace the two mixed ones there too.
  core.result("provider.sideLoad", Json{{"name", "mixed"}, {"data", "a.example\nb.example\nc.example\n"}});
  EXPECT_EQ(core.result("provider.get", Json{{"name", "mixed"}})["count"], 3);
  EXPECT_EQ(readText(core.home() / "rules/mixed.txt"), "a.example\nb.example\nc.example\n");

  // A file provider without its file cannot run.
  core.writeFile("profiles/4.yaml", "proxy-providers:\n  f: {type: file, path: providers/none.yaml}\n");
  EXPECT_EQ(CoreHarness::errorCode(core.call("config.setup", setupArgs(core, "profiles/4.yaml"))), "config_rejected");
  // Still the four of the profile before: the refused one, with its single provider, left nothing
  // behind.
  EXPECT_EQ(core.result("provider.list").size(), 4u);
}

}  // namespace
}  // namespace quorvex::test
