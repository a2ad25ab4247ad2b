// Runs the build-time generator on small catalogues of its own to check that
// each kind of broken catalogue fails the build with a clear message.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Result {
  int exitCode = -1;
  QString stderrText;
  QString catalogues;  // generated_catalogues.cpp, when written
};

class L10nGeneratorTest : public ::testing::Test {
 protected:
  void write(const QString& name, const QByteArray& json) {
    QFile f(dir_.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json);
  }

  Result run(const QStringList& catalogues) {
    QStringList args = {QStringLiteral(QV_L10N_GENERATOR), QStringLiteral("--out"), dir_.filePath(QStringLiteral("out"))};
    for (const QString& c : catalogues) {
      args << QStringLiteral("--catalogue") << c + u'=' + dir_.filePath(c + QStringLiteral(".json"));
    }
    QProcess p;
    p.start(QStringLiteral(QV_PYTHON), args);
    Result r;
    if (!p.waitForFinished(60000)) return r;
    r.exitCode = p.exitCode();
    r.stderrText = QString::fromUtf8(p.readAllStandardError());
    QFile out(dir_.filePath(QStringLiteral("out/generated_catalogues.cpp")));
    if (out.open(QIODevice::ReadOnly)) r.catalogues = QString::fromUtf8(out.readAll());
    return r;
  }

  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    write(QStringLiteral("en.json"), R"({
  "about": "About",
  "delete": "Delete",
  "itemsCount": "{count, plural, one {1 item} other {{count} items}}",
  "@itemsCount": {"placeholders": {"count": {"type": "int"}}},
  "proxiesCount": "{count, plural, one {1 proxy} other {{countText} proxies}}",
  "@proxiesCount": {"placeholders": {"count": {"type": "int"}, "countText": {"type": "String"}}}
})");
  }

  QTemporaryDir dir_;
};

TEST_F(L10nGeneratorTest, ValidCataloguesGenerate) {
  write(QStringLiteral("ru.json"), R"({
  "about": "О программе",
  "itemsCount": "{count, plural, one {{count} элемент} few {{count} элемента} many {{count} элементов} other {{count} элемента}}"
})");
  const Result r = run({QStringLiteral("en"), QStringLiteral("ru")});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText.toStdString();
  EXPECT_TRUE(r.catalogues.contains(QStringLiteral("kTranslation_ru")));
  QFile decl(dir_.filePath(QStringLiteral("out/generated_accessors.inc")));
  ASSERT_TRUE(decl.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(decl.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("QString delete_() const;")));
  EXPECT_TRUE(text.contains(QStringLiteral("QString proxiesCount(qint64 count, const QString& countText) const;")));
}

TEST_F(L10nGeneratorTest, BrokenCataloguesFailWithAClearMessage) {
  struct Case {
    const char* name;
    const char* lang;
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {"duplicate key", "fr", "{\n  \"about\": \"A propos\",\n  \"about\": \"Infos\"\n}",
       "duplicate key \"about\" (first at line 2)"},
      {"missing placeholder", "fr", R"({"proxiesCount": "{count, plural, one {1 proxy} other {beaucoup}}"})",
       "lacks the placeholder {countText}"},
      {"undeclared placeholder", "fr", R"({"about": "{name}"})", "does not declare"},
      {"plural category of another language", "ja", R"({"itemsCount": "{count, plural, one {1} other {{count}}}"})",
       "the plural form 'one', which ja does not have"},
      {"plural without other", "ru", R"({"itemsCount": "{count, plural, one {{count}}}"})", "without an 'other' form"},
      {"unknown key", "es", R"({"nothing": "x"})", "key \"nothing\" is not in the en catalogue"},
      {"raw no-break space", "fr", "{\"about\": \"A\xc2\xa0propos\"}", "invisible character U+00A0"},
      {"select is not supported", "fr", R"({"about": "{count, select, a {b} other {c}}"})", "only plural selections"},
      {"unbalanced brace", "fr", R"({"about": "About }"})", "unmatched '}'"},
  };
  for (const Case& c : cases) {
    write(QString::fromLatin1(c.lang) + QStringLiteral(".json"), c.json);
    const Result r = run({QStringLiteral("en"), QString::fromLatin1(c.lang)});
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_TRUE(r.stderrText.contains(QString::fromUtf8(c.message))) << c.name << ": " << r.stderrText.toStdString();
    EXPECT_TRUE(r.stderrText.contains(QString::fromLatin1(c.lang) + QStringLiteral(".json"))) << c.name;
  }
}

TEST_F(L10nGeneratorTest, ReferenceCatalogueRules) {
  write(QStringLiteral("en.json"), R"({"a": "{n, plural, one {x} other {y}}", "@a": {"placeholders": {"n": {"type": "String"}}}})");
  EXPECT_TRUE(run({QStringLiteral("en")}).stderrText.contains(QStringLiteral("which is not a number")));
  write(QStringLiteral("en.json"), R"({"a": "x", "@a": {"placeholders": {"n": {"type": "int"}}}})");
  EXPECT_TRUE(run({QStringLiteral("en")}).stderrText.contains(QStringLiteral("never uses it")));
  write(QStringLiteral("en.json"), R"({"Bad-Key": "x"})");
  EXPECT_TRUE(run({QStringLiteral("en")}).stderrText.contains(QStringLiteral("lower camel case")));
}

TEST(L10nShippedCataloguesTest, PassTheGeneratorChecks) {
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  QStringList args = {QStringLiteral(QV_L10N_GENERATOR), QStringLiteral("--out"), out.path()};
  for (const char* lang : {"en", "es", "fr", "ja", "ko", "ru", "zh_CN"}) {
    args << QStringLiteral("--catalogue")
         << QString::fromLatin1(lang) + u'=' + QStringLiteral(QV_L10N_CATALOGUES) + u'/' + QString::fromLatin1(lang) +
                QStringLiteral(".json");
  }
  QProcess p;
  p.start(QStringLiteral(QV_PYTHON), args);
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

}  // namespace
