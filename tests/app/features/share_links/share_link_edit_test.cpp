// The custom proxies as link text: reading an edited text against the
// list, decoding the new lines through the core and building the new list.
#include "app/common/app_exception.h"
#include "app/common/task_wait.h"
#include "app/core/core_method.h"
#include "app/features/custom_proxies/share_link_edit.h"
#include "tests/app/features/share_links/link_core.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace quorvex {
namespace {

using testing_support::LinkCore;

CustomProxy proxy(Int id, const std::string& name, const std::string& server, Json extra = Json::object()) {
  Json d{{"name", name}, {"type", "ss"}, {"server", server}, {"port", 1}};
  // The extra keys are written last, so they can also replace one of the four basic ones.
  for (const auto& [k, v] : extra.items()) d[k] = v;
  return CustomProxy::fromDefinition(d, id);
}

CustomProxy direct(Int id, const std::string& name) {
  return CustomProxy::fromDefinition(Json{{"name", name}, {"type", "direct"}}, id);
}

// This must stay identical to what LinkCore::linkOf() builds for proxy(), port 1 included, because
// lines are matched to proxies by their link text.
std::string link(const std::string& name, const std::string& server) { return "x://ss/" + name + "/" + server + "/1"; }

// a, [free], b, c (c carries "tfo", which no link holds), [solo] at the end.
std::vector<CustomProxy> fixture() {
  // "lead" stands before any proxy with a link, so it has nothing to follow and stays in front.
  // The ids are out of order so that a result sorted by id would be noticed. Other tests reach c
  // by its position, 4.
  return {direct(9, "lead"), proxy(1, "a", "s1"), direct(5, "free"), proxy(2, "b", "s2"),
          proxy(3, "c", "s3", Json{{"tfo", true}, {"password", "hunter2"}}), direct(6, "solo")};
}

// The pending count is set before anything is decoded, so it is still valid when a later step
// fails; the list is filled only on success.
struct Outcome {
  std::vector<CustomProxy> list;
  std::size_t pending = 0;
  std::string error;
};

class ShareLinks : public ::testing::Test {
 protected:
  // Runs the whole edit: the proxies are encoded, the text is read against those links, the
  // unmatched lines and the links that dropped out are decoded, and apply() builds the new list
  // from all of it. An exception at any step ends up as text in the outcome, so tests can compare
  // messages.
  Outcome edit(const std::string& text, std::vector<CustomProxy> proxies = fixture(),
               std::set<std::string> groups = {"G"}) {
    Outcome out;
    try {
      const auto links = waitFor(encodeShareLinks(core, proxies));
      // The links must match the proxies one to one by position, with an empty string for a proxy
      // that has none.
      const ShareLinkEdit e = ShareLinkEdit::read(text, links, proxies);
      out.pending = e.pending().size();
      const DecodedLinks decoded = waitFor(decodeShareLinks(core, e.pending()));
      const UnlinkedForms unlinked = waitFor(decodeUnlinkedForms(core, e.droppedLinks()));
      // Fresh ids start far above those of the fixture, so a new proxy is recognised in the tables
      // by its id alone.
      Int next = 1000;
      out.list = e.apply(decoded, groups, unlinked, [&] { return next++; });
    } catch (const std::exception& ex) {
      out.error = ex.what();
    }
    return out;
  }
  static std::vector<std::pair<Int, std::string>> idsAndNames(const std::vector<CustomProxy>& list) {
    std::vector<std::pair<Int, std::string>> out;
    for (const auto& p : list) out.emplace_back(p.id, p.name());
    return out;
  }

  // Each test gets its own core, but the recorded calls add up over several edits within one test.
  LinkCore core;
};

TEST_F(ShareLinks, TextOfSkipsProxiesWithoutALink) {
  // Proxies without a link leave neither an empty line nor a trailing line break.
  EXPECT_EQ(ShareLinkEdit::textOf({"", "x", "", "y", ""}), "x\ny");
  const auto links = waitFor(encodeShareLinks(core, fixture()));
  EXPECT_EQ(ShareLinkEdit::textOf(links), link("a", "s1") + "\n" + link("b", "s2") + "\n" + link("c", "s3"));
}

TEST_F(ShareLinks, ReadAndApplyTable) {
  using IdName = std::pair<Int, std::string>;
  struct Case {
    const char* what;
    std::string text;
    std::size_t pending;
    std::vector<IdName> result;
  };
  const std::string a = link("a", "s1"), b = link("b", "s2"), c = link("c", "s3");
  // Proxies without a link travel with the nearest kept, unchanged proxy before them. In the moved
  // case "solo" follows c and "free" follows a, while "lead" stays first. Where the line of a
  // changes it no longer anchors anything, so "free" falls back behind "lead" and ahead of a.
  const std::vector<Case> cases = {
      {"identical text keeps every id and decodes nothing", a + "\n" + b + "\n" + c, 0,
       {{9, "lead"}, {1, "a"}, {5, "free"}, {2, "b"}, {3, "c"}, {6, "solo"}}},
      {"blanks around lines and empty lines change nothing", "  " + a + "\t\n\n" + b + "\n\n" + c + "\n", 0,
       {{9, "lead"}, {1, "a"}, {5, "free"}, {2, "b"}, {3, "c"}, {6, "solo"}}},
      {"moving lines only reorders; unlinked proxies follow their anchor", c + "\n" + a + "\n" + b, 0,
       {{9, "lead"}, {3, "c"}, {6, "solo"}, {1, "a"}, {5, "free"}, {2, "b"}}},
      {"a deleted line drops that proxy; its follower moves to the kept one above", b + "\n" + c, 0,
       {{9, "lead"}, {5, "free"}, {2, "b"}, {3, "c"}, {6, "solo"}}},
      {"an appended link is a new proxy with a fresh id", a + "\n" + b + "\n" + c + "\n" + link("n", "s9"), 1,
       {{9, "lead"}, {1, "a"}, {5, "free"}, {2, "b"}, {3, "c"}, {6, "solo"}, {1000, "n"}}},
      {"a changed line of the same name keeps the id; a changed proxy is no anchor",
       link("a", "s7") + "\n" + b + "\n" + c, 1, {{9, "lead"}, {5, "free"}, {1, "a"}, {2, "b"}, {3, "c"}, {6, "solo"}}},
      {"a changed name is a new proxy", link("a2", "s1") + "\n" + b + "\n" + c, 1,
       {{9, "lead"}, {5, "free"}, {1000, "a2"}, {2, "b"}, {3, "c"}, {6, "solo"}}},
      {"reserved, group and kept names get -01", a + "\n" + link("DIRECT", "s") + "\n" + link("G", "s") + "\n" +
           link("a", "s8") + "\n" + link("PASS", "s"),
       4, {{9, "lead"}, {1, "a"}, {5, "free"}, {6, "solo"}, {1000, "DIRECT-01"}, {1001, "G-01"}, {1002, "a-01"}, {1003, "PASS-01"}}},
      {"an empty or dash-digit name is named after the server", link("", "host") + "\n" + link("-12", "host"), 2,
       {{9, "lead"}, {5, "free"}, {6, "solo"}, {1000, "host"}, {1001, "host-01"}}},
      {"one line that yields two proxies", a + "\nx://ss/p/s/1+ss/p/s/2", 1,
       {{9, "lead"}, {1, "a"}, {5, "free"}, {6, "solo"}, {1000, "p"}, {1001, "p-01"}}},
  };
  for (const Case& k : cases) {
    // Every row starts from the unchanged fixture with one group named "G", which is why a new
    // proxy of that name is renamed.
    const Outcome o = edit(k.text);
    EXPECT_EQ(o.error, "") << k.what;
    EXPECT_EQ(o.pending, k.pending) << k.what;
    EXPECT_EQ(idsAndNames(o.list), k.result) << k.what;
  }
}

TEST_F(ShareLinks, IdenticalTextMakesNoDecodeOrValidateCall) {
  const auto links = waitFor(encodeShareLinks(core, fixture()));
  core.calls.clear();
  const Outcome o = edit(ShareLinkEdit::textOf(links));
  ASSERT_EQ(o.error, "");
  // Compares whole proxies, not just ids and names, so a definition altered on the way would show.
  EXPECT_EQ(o.list, fixture());
  // With nothing pending and nothing dropped the decoding steps must not reach the core at all.
  // The encode call still happens, so only these two methods are counted.
  EXPECT_EQ(core.count(CoreMethod::shareLinkDecode), 0);
  EXPECT_EQ(core.count(CoreMethod::proxyValidate), 0);
}

// Each line uses up one proxy with that link, in list order. The third equal line finds none left,
// so it is decoded as a new proxy and renamed. The two kept twins keep their equal names: only new
// proxies are made unique.
TEST_F(ShareLinks, DuplicateLinksMatchProxiesOneByOne) {
  const std::vector<CustomProxy> twins = {proxy(1, "d", "s"), proxy(2, "d", "s")};
  const std::string d = link("d", "s");
  const Outcome two = edit(d + "\n" + d, twins);
  EXPECT_EQ(two.pending, 0u);
  EXPECT_EQ(idsAndNames(two.list), (std::vector<std::pair<Int, std::string>>{{1, "d"}, {2, "d"}}));
  const Outcome three = edit(d + "\n" + d + "\n" + d, twins);
  EXPECT_EQ(three.pending, 1u);
  EXPECT_EQ(idsAndNames(three.list), (std::vector<std::pair<Int, std::string>>{{1, "d"}, {2, "d"}, {1000, "d-01"}}));
}

TEST_F(ShareLinks, ChangedLineCarriesWhatALinkCannotHold) {
  std::vector<CustomProxy> list = fixture();
  list[4].emptyOptions = {ProxyField::tfo, ProxyField::sni};
  // Name and type of c stay the same and only the server changes, so id 3 is kept. apply() also
  // receives the decoded form of c's old link, which lacks "tfo" and the password, and the new
  // definition has to hold both again.
  const Outcome o = edit(link("a", "s1") + "\n" + link("b", "s2") + "\n" + link("c", "new"), list);
  ASSERT_EQ(o.error, "");
  const auto it = std::find_if(o.list.begin(), o.list.end(), [](const CustomProxy& p) { return p.id == 3; });
  ASSERT_NE(it, o.list.end());
  EXPECT_EQ(it->definition["server"], "new");
  EXPECT_EQ(it->definition["tfo"], true);
  EXPECT_EQ(it->definition["password"], "hunter2");
  // tfo holds a value, so only sni stays an empty option.
  EXPECT_EQ(it->emptyOptions, (ProxyFieldSet{ProxyField::sni}));
  EXPECT_FALSE(it->order.has_value());

  // Another type keeps nothing of the old definition.
  const Outcome typed = edit(link("a", "s1") + "\n" + link("b", "s2") + "\nx://http/c/s3/1");
  const auto t = std::find_if(typed.list.begin(), typed.list.end(), [](const CustomProxy& p) { return p.id == 3; });
  // The id is still kept because the name matches; only the old definition is given up when the
  // type differs.
  ASSERT_NE(t, typed.list.end());
  EXPECT_FALSE(t->definition.contains("tfo"));
}

TEST_F(ShareLinks, ErrorsNameTheLineAsTheUserSeesIt) {
  const Outcome unreadable = edit(link("n1", "s") + "\n\nnot a link");
  // Empty lines count, so the number agrees with the text field. Reading fails before validation,
  // hence no validate call.
  EXPECT_EQ(unreadable.error, "Line 3: No proxy could be read from the links");
  EXPECT_EQ(core.count(CoreMethod::proxyValidate), 0);

  const Outcome refused = edit(link("a", "s1") + "\n" + link("n1", "s") + "\n\n" + link("n2", "bad"));
  EXPECT_EQ(refused.error.rfind("Line 4: ", 0), 0u) << refused.error;
}

TEST_F(ShareLinks, CoreMessagesLoseTheirSecrets) {
  // The refused proxy's password reaches the core's message.
  const Outcome o = edit("x://ss/n/bad/1/pw-1");
  EXPECT_EQ(o.error.rfind("Line 1: ", 0), 0u) << o.error;
  EXPECT_EQ(o.error.find("pw-1"), std::string::npos) << o.error;
  // Secrets are gathered from the definitions and from the links. In a link only the part before
  // the host is masked, so the address stays readable in the message.
  EXPECT_EQ(withoutSecrets("auth sekrit failed for ss://c2VjcmV0@host:1", {Json{{"password", "sekrit"}}},
                           {"ss://c2VjcmV0@host:1"}),
            "auth *** failed for ss://***@host:1");
  EXPECT_EQ(withoutSecrets("bad uuid 1234-abcd", {Json{{"type", "vless"}, {"uuid", "1234-abcd"}}}), "bad uuid ***");
  // No definition is given here, so the value can only come from the link's query.
  EXPECT_EQ(withoutSecrets("key QQQ", {}, {"hy2://h:1?obfs-password=QQQ&sni=x"}), "key ***");
}

TEST_F(ShareLinks, AnswersThatDoNotFitTheRequestFail) {
  // Answers belong to requests by position, so one answer too few would attach results to the
  // wrong proxy; it must fail instead.
  core.shortAnswers = true;
  EXPECT_THROW(waitFor(encodeShareLinks(core, fixture())), CoreMethodException);
  EXPECT_THROW(waitFor(decodeShareLinks(core, {{std::nullopt, 1, link("a", "s")}, {std::nullopt, 2, link("b", "s")}})),
               CoreMethodException);
  core.shortAnswers = false;
  // The stray index equals the number of proxies, which is one past the last, and must be refused
  // before it is used to look up a line.
  core.validateIndexOutOfRange = true;
  EXPECT_THROW(waitFor(decodeShareLinks(core, {{std::nullopt, 1, link("a", "s")}})), CoreMethodException);
  // One link for no proxies breaks the one-to-one rule, which is an error of the caller and not of
  // the core.
  EXPECT_THROW(ShareLinkEdit::read("", {"x"}, {}), std::invalid_argument);
}

TEST_F(ShareLinks, DroppedLinksDecodeToTheirSingleForm) {
  const auto links = waitFor(encodeShareLinks(core, fixture()));
  const ShareLinkEdit e = ShareLinkEdit::read(link("b", "s2"), links, fixture());
  const auto dropped = e.droppedLinks();
  // Only proxies that had a link and lost their line are listed, under their ids. The direct ones
  // never had a link, so they are not dropped.
  EXPECT_EQ(dropped.entries(), (std::vector<std::pair<Int, std::string>>{{1, link("a", "s1")}, {3, link("c", "s3")}}));
  const UnlinkedForms forms = waitFor(decodeUnlinkedForms(core, dropped));
  ASSERT_EQ(forms.size(), 2u);
  // The form holds just what the link carries, so the missing "tfo" shows that a link cannot
  // express it.
  EXPECT_FALSE(forms.at(3).contains("tfo"));
}

TEST_F(ShareLinks, SingleLinkAcceptsExactlyOneProxy) {
  const Json current = fixture()[4].definition;
  const std::string currentLink = LinkCore::linkOf(current);
  // The new link and the current one are decoded in a single request. The current link's form
  // tells what a link can hold, and the rest of the definition is carried over.
  const Json filled = waitFor(decodeSingleShareLink(core, link("c", "s9"), currentLink, current));
  EXPECT_EQ(filled["server"], "s9");
  EXPECT_EQ(filled["tfo"], true);
  EXPECT_EQ(core.decodedLines.back(), (std::vector<std::string>{link("c", "s9"), currentLink}));

  try {
    // One line may still hold two proxies, so counting lines would not be enough.
    waitFor(decodeSingleShareLink(core, "x://ss/a/s/1+ss/b/s/1", "", current));
    ADD_FAILURE() << "two links accepted";
  } catch (const MessageException& e) {
    EXPECT_STREQ(e.what(), "Enter one link here; edit several from the quick edit of the list");
  }
  // Text that yields no proxy is refused as well, even when the current link itself is readable.
  EXPECT_THROW(waitFor(decodeSingleShareLink(core, "nonsense", currentLink, current)), MessageException);
}

}  // namespace
}  // namespace quorvex
