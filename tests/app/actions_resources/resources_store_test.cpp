// The rule-set library and MITM module actions over a real store: their
// default hooks write through the app's list cells and read the tables.
#include "app/providers/state/optimistic.h"
#include "app/database/database.h"
#include "app/providers/actions/dirar_providers_action.h"
#include "app/providers/actions/mitm_modules_action.h"
#include "tests/app/actions_resources/resources_fixture.h"

using namespace quorvex;
using namespace quorvex::testing;

namespace {

// Uses a container of its own beside the base fixture's, with a real database file and the
// fixture's scripted core behind it. The hooks keep their defaults except for the folders and the
// module ids, so nothing lands outside the scratch folder.
struct ResourcesStoreTest : ResourcesFixture {
  std::unique_ptr<db::Database> database;
  std::unique_ptr<state::Container> storeContainer;
  std::unique_ptr<ActionContext> storeCtx;
  std::unique_ptr<DirarProvidersAction> library;
  std::unique_ptr<MitmModulesAction> mitm;
  // The two modules of a test get 900 and 901, which leaves 999 free as the name of a file without
  // a module.
  Int nextId = 900;

  void SetUp() override {
    ResourcesFixture::SetUp();
    database = std::make_unique<db::Database>(dir("database.sqlite"));
    db::Database* d = database.get();
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
    // std::any gives a value back only under its exact type, so the pointer is cast to the
    // interface before it is stored.
    overrides.push_back({&state::coreHandlerProvider, [this] { return std::any(static_cast<CoreHandlerInterface*>(&core)); }});
    // A plain pointer: the fixture keeps ownership, and the database has to outlive the container.
    overrides.push_back({&state::databaseProvider, [d] { return std::any(d); }});
    storeContainer = std::make_unique<state::Container>(std::move(overrides));
    storeCtx = std::make_unique<ActionContext>(*storeContainer);
    DirarProvidersEnvironment le = DirarProvidersEnvironment::defaults(*storeContainer);
    le.cacheDir = [this] { return Task<std::string>::fromValue(dir("rules")); };
    library = std::make_unique<DirarProvidersAction>(*storeCtx, std::move(le));
    MitmModulesEnvironment me = MitmModulesEnvironment::defaults(*storeContainer);
    me.modulesDir = [this] { return Task<std::string>::fromValue(dir("modules")); };
    me.resourcesDir = [this] { return Task<std::string>::fromValue(dir("resources")); };
    me.newId = [this] { return nextId++; };
    mitm = std::make_unique<MitmModulesAction>(*storeCtx, std::move(me));
  }
  void TearDown() override {
    // Taken down from the users to what they use: actions, context, container. settle() stands
    // before database.reset() so that work still queued does not meet a closed database.
    mitm.reset();
    library.reset();
    storeCtx.reset();
    storeContainer.reset();
    settle();
    database.reset();
    ResourcesFixture::TearDown();
  }
  // Reads the table and not the list cell, so the tests see what was really written.
  std::vector<DirarProvider> providerRows() { return pump(database->dirarProvidersDao().query().get()); }
  std::vector<MitmModule> moduleRows() { return pump(database->mitmModulesDao().query().get()); }
};

TEST_F(ResourcesStoreTest, LibraryEntriesAreStoredRenamedRepairedAndDeleted) {
  DirarProvider p;
  p.id = 7;
  p.label = "mine";
  pump(library->putProvider(p));
  // The write goes through the list cell, so the table is read after things have settled.
  settle();
  ASSERT_EQ(providerRows().size(), 1u);
  EXPECT_EQ(providerRows()[0].label, "mine");

  DirarProvider renamed = providerRows()[0];
  renamed.label = "ours";
  DirarProvidersAction::PutOptions o;
  // Tells putProvider what the entry was before. With just the label different there is nothing to
  // compile.
  o.previous = providerRows()[0];
  pump(library->putProvider(renamed, o));
  settle();
  EXPECT_EQ(providerRows()[0].label, "ours");
  // Still zero after both puts: the entry has neither a URL nor uploaded content.
  EXPECT_EQ(core.count(CoreMethod::ruleSetCompile), 0);

  // The core finds a domain set in the file: the repaired row is written
  // straight to the table.
  core.answer(CoreMethod::ruleSetCompile, Json{{"behavior", "domain"}, {"format", "text"}});
  const DirarProvider prepared = pump(library->prepare(providerRows()[0]));
  settle();
  EXPECT_EQ(prepared.behavior, RuleProviderBehavior::domain);
  // Compares the whole row, so the format is covered as well as the behaviour.
  EXPECT_EQ(providerRows()[0], prepared);

  pump(library->delProvider(prepared));
  settle();
  EXPECT_TRUE(providerRows().empty());
}

TEST_F(ResourcesStoreTest, ModulesAreStoredFirstAttachedAndTheirFilesKeptByTheirRows) {
  // The modules take their names from the "#!name=" line. A gets id 900 and B 901, yet B is listed
  // first.
  const MitmModule a = pump(mitm->create("#!name=A\n[URL Rewrite]\n^a reject\n"));
  const MitmModule b = pump(mitm->create("#!name=B\n[URL Rewrite]\n^b reject\n"));
  settle();
  std::vector<MitmModule> rows = moduleRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, b.id) << "a new module goes to the top";
  EXPECT_EQ(rows[1].name, "A");

  // A is the lower row, hence rows[1] below. The row maps the name "notes.txt" to the name of the
  // file that holds the content in the resources folder.
  pump(mitm->attach(a, "notes.txt", "hello"));
  settle();
  rows = moduleRows();
  const std::string* stored = rows[1].resources.find("notes.txt");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(readFile(dir("resources") + "/" + *stored), "hello");

  // One file in each folder that no row refers to. clean() must remove these two and leave the
  // modules' own files and the attachment.
  writeFile(dir("modules") + "/999.txt", "stray");
  writeFile(dir("resources") + "/00000000000000000000000000000000.js", "stray");
  pump(mitm->clean());
  EXPECT_EQ(filesIn(dir("modules")), (std::vector<std::string>{a.fileName(), b.fileName()}));
  EXPECT_EQ(filesIn(dir("resources")), std::vector<std::string>{*stored});
}

}  // namespace
