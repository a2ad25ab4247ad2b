#include "app/common/app_exception.h"
#include "app/common/app_path.h"
#include "app/common/task_wait.h"
#include "app/providers/state/cell.h"
#include "app/views/external_providers_sliver.h"
#include "tests/support/app_dirs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

std::string fileText(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// Nothing reaches the core: the container has no actions at all, so a
// call that got that far would fail otherwise than with the message.
TEST(ProviderSideLoad, RefusesNonTextAndFilesOutsideHome) {
  static QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  testing::useAppDirsUnder(root, QDir::currentPath());
  const std::string home = waitFor(appPath().homeDirPath());
  QTemporaryDir outside;
  ASSERT_TRUE(outside.isValid());
  const std::string target = outside.filePath("theirs.yaml").toStdString();
  {
    QFile f(QString::fromStdString(target));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("payload: []\n");
  }
  // The home folder is the process's own (read once), so what is made in
  // it here goes again at the end: a repeated run makes it anew.
  const fs::path made = fs::path(home) / "providers";
  struct RemoveMade {
    fs::path path;
    ~RemoveMade() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } removeMade{made};
  fs::create_directories(made);
  const std::string inside = (fs::path(home) / "providers" / "ours.yaml").string();
  {
    QFile f(QString::fromStdString(inside));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("payload: []\n");
  }
  const std::string link = (fs::path(home) / "providers" / "link.yaml").string();
  fs::create_symlink(target, link);

  state::Container cells;
  const views::AppServices services{cells};
  ExternalProvider provider;
  provider.name = "p";
  provider.type = "Rule";

  struct Case {
    std::string path;
    QByteArray bytes;
  };
  for (const Case& c : std::vector<Case>{{inside, QByteArray("payload:\n  - \xc3(\n")},
                                         {link, QByteArray("payload:\n  - DOMAIN,a.com\n")}}) {
    SCOPED_TRACE(c.path);
    provider.path = c.path;
    try {
      waitFor(views::sideLoadProvider(services, provider, c.bytes));
      ADD_FAILURE() << "side-loaded";
    } catch (const MessageException& e) {
      EXPECT_STREQ(e.what(), "This external resource is not a text file");
    }
  }
  EXPECT_EQ(fileText(inside), "payload: []\n");
  EXPECT_EQ(fileText(target), "payload: []\n");
  EXPECT_TRUE(fs::is_symlink(link));

  // Without a path there is nothing to load into.
  provider.path.reset();
  EXPECT_NO_THROW(waitFor(views::sideLoadProvider(services, provider, QByteArray("\xff"))));
}

}  // namespace
}  // namespace quorvex
