// Runs the build-time generator on small catalogues of its own to check that
// each kind of broken catalogue fails the build with a clear message.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <initializer_list>
#include <utility>

namespace {

// The default values describe a run that never finished. A caller that tests for 0 or 1 fails on
// them, so a hung or unstartable generator can't pass for an accepted or a rejected catalogue.
struct Result {
  int exitCode = -1;
  QString stderrText;
  // Stays empty when the file can't be opened. The out directory is shared by the runs of one
  // test, so the text may come from an earlier run; check exitCode before relying on it.
  QString catalogues;  // generated_catalogues.cpp, when written
};

// GoogleTest makes a new fixture object for each test, so each one starts with its own empty
// directory and the English catalogue from SetUp(). Within a test the files stay: a catalogue
// written once is used by later run() calls until it is written again.
class L10nGeneratorTest : public ::testing::Test {
 protected:
  // Replaces the whole file, because WriteOnly truncates an existing one. The QFile closes at the
  // end of the function, so the content is on disk before run() starts the generator. A failed
  // ASSERT_TRUE leaves only this function, not the test that called it.
  void write(const QString& name, const QByteArray& json) {
    QFile f(dir_.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json);
  }

  // `status` is the content of the status file; none means every translation is a draft.
  Result run(const QStringList& catalogues, const QByteArray& status = {}) {
    // The QV_ macros must expand to string literals, since QStringLiteral accepts nothing else.
    // The out directory is only named here, not created; the tests that read from it rely on the
    // generator to make it.
    QStringList args = {QStringLiteral(QV_L10N_GENERATOR), QStringLiteral("--out"), dir_.filePath(QStringLiteral("out"))};
    // Without a status the option is left out, which is a different case from a status file that
    // has no entry for a language: that one is an error, as TranslationStatusGatesMissingKeys
    // shows. A status.json from an earlier run may still lie in the directory, but is then not
    // passed.
    if (!status.isEmpty()) {
      write(QStringLiteral("status.json"), status);
      args << QStringLiteral("--status") << dir_.filePath(QStringLiteral("status.json"));
    }
    for (const QString& c : catalogues) {
      // Operator + binds tighter than <<, so this adds one argument after the option: for "ru" it
      // is ru=<directory>/ru.json.
      args << QStringLiteral("--catalogue") << c + u'=' + dir_.filePath(c + QStringLiteral(".json"));
    }
    QProcess p;
    // The arguments go to the process as a list, without a shell, so a path with spaces or quotes
    // stays one argument.
    p.start(QStringLiteral(QV_PYTHON), args);
    Result r;
    // Waits up to 60 seconds. On a timeout or a failed start the result keeps exit code -1 and an
    // empty error text, so the exit code and message checks of the caller both fail. The QProcess
    // destructor kills a process that is still running.
    if (!p.waitForFinished(60000)) return r;
    r.exitCode = p.exitCode();
    // Messages quote catalogue text such as Cyrillic or kana, so the bytes have to be decoded as
    // UTF-8 before they are compared.
    r.stderrText = QString::fromUtf8(p.readAllStandardError());
    QFile out(dir_.filePath(QStringLiteral("out/generated_catalogues.cpp")));
    // A missing file is not an error at this point, as the runs with a broken catalogue come
    // through here too.
    if (out.open(QIODevice::ReadOnly)) r.catalogues = QString::fromUtf8(out.readAll());
    return r;
  }

  // One broken text at a time in an otherwise good catalogue of `lang`, made
  // by `build(key, text)`: each must fail with its message, naming its key.
  struct FaultCase {
    // Printed with a failed check, since the rows share one loop and the line number alone would
    // not tell them apart.
    const char* name;
    // Has to be a key that `build` knows. With an unknown key nothing is swapped, the catalogue
    // stays good and the check for exit code 1 fails.
    const char* key;
    const char* text;  // JSON string body in place of the good text of `key`
    // Looked for as a substring of the error output, so a row may give just the start of a long
    // message.
    const char* message;
  };
  // `en.json` must already be in place and hold the keys that `build` writes. `build` is a plain
  // function pointer, which carries no default arguments, so both arguments are passed in each
  // call. Afterwards the language's file still holds the last broken text; a test that goes on
  // must write it again.
  void expectEachFault(const char* lang, QByteArray (*build)(const char*, const char*), const char* status,
                       std::initializer_list<FaultCase> cases) {
    const QString language = QString::fromLatin1(lang);
    for (const FaultCase& c : cases) {
      // The catalogue is built anew for each case, so a fault does not carry over into the next
      // one.
      write(language + QStringLiteral(".json"), build(c.key, c.text));
      const Result r = run({QStringLiteral("en"), language}, status);
      // The EXPECT macros let the loop go on after a failure, so one run of the test shows all the
      // cases that are wrong.
      EXPECT_EQ(r.exitCode, 1) << c.name;
      // Only the listed message is looked for, so a text may break further rules. The Spanish
      // "final mark dropped" row, for example, also leaves its ¿ without a partner.
      EXPECT_TRUE(r.stderrText.contains(QString::fromUtf8(c.message))) << c.name << ": " << r.stderrText.toStdString();
      // The quotes are part of the search: "tun" must appear as a quoted key, not as a piece of a
      // longer word.
      EXPECT_TRUE(r.stderrText.contains(u'"' + QString::fromLatin1(c.key) + u'"')) << c.name;
    }
  }

  // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
  // directory.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The reference that the other catalogues are checked against. itemsCount shows the number it
    // selects by, while proxiesCount selects by count and shows countText, so both kinds of plural
    // text are covered. The builders for Russian, Spanish, French, Chinese and Korean hold these
    // same six keys, and the status test expects a count based on them; a new key here has to be
    // added there too.
    write(QStringLiteral("en.json"), R"({
  "about": "About",
  "delete": "Delete",
  "itemsCount": "{count, plural, one {1 item} other {{count} items}}",
  "@itemsCount": {"placeholders": {"count": {"type": "int"}}},
  "proxiesCount": "{count, plural, one {1 proxy} other {{countText} proxies}}",
  "@proxiesCount": {"placeholders": {"count": {"type": "int"}, "countText": {"type": "String"}}},
  "resetTip": "Are you sure you want to reset?",
  "tun": "TUN"
})");
  }

  // Deletes the directory and its content when the fixture object is destroyed after the test.
  QTemporaryDir dir_;
};

// Besides the exit code, looks into two generated files to see that the translation was emitted
// and how the English metadata becomes C++ signatures.
TEST_F(L10nGeneratorTest, ValidCataloguesGenerate) {
  // Has two of the six English keys. That is accepted because run() gets no status, which makes
  // the translation a draft.
  write(QStringLiteral("ru.json"), R"({
  "about": "О программе",
  "itemsCount": "{count, plural, one {{count} элемент} few {{count} элемента} many {{count} элементов} other {{count} элемента}}"
})");
  const Result r = run({QStringLiteral("en"), QStringLiteral("ru")});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText.toStdString();
  EXPECT_TRUE(r.catalogues.contains(QStringLiteral("kTranslation_ru")));
  // Result carries only the catalogues source, so the accessor declarations are read from the out
  // directory here.
  QFile decl(dir_.filePath(QStringLiteral("out/generated_accessors.inc")));
  ASSERT_TRUE(decl.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(decl.readAll());
  // "delete" is a C++ keyword and can't name a method, so the accessor gets an underscore at its
  // end.
  EXPECT_TRUE(text.contains(QStringLiteral("QString delete_() const;")));
  // The parameter types come from the placeholder metadata: int turns into qint64 and String into
  // const QString&.
  EXPECT_TRUE(text.contains(QStringLiteral("QString proxiesCount(qint64 count, const QString& countText) const;")));
}

// These faults concern the structure of a catalogue and are caught without a status file. Most
// cases hold a single key, which a draft may do, so the missing keys add no error of their own.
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
    // Several cases use "fr" and overwrite each other's file. Files left by other languages do no
    // harm, since run() passes only the catalogues it is given.
    write(QString::fromLatin1(c.lang) + QStringLiteral(".json"), c.json);
    const Result r = run({QStringLiteral("en"), QString::fromLatin1(c.lang)});
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_TRUE(r.stderrText.contains(QString::fromUtf8(c.message))) << c.name << ": " << r.stderrText.toStdString();
    // The error has to name the file as well, for example fr.json, so that a translator knows
    // where to look.
    EXPECT_TRUE(r.stderrText.contains(QString::fromLatin1(c.lang) + QStringLiteral(".json"))) << c.name;
  }
}

// A catalogue as JSON from key and JSON string body pairs; `replaceKey`
// swaps one body.
template <std::size_t N>
QByteArray catalogueJson(const std::pair<const char*, const char*> (&good)[N], const char* replaceKey,
                         const char* body) {
  // The array comes in by reference, which lets the compiler deduce N from the list; a builder can
  // gain or lose a row without any count to adjust.
  QByteArray json = "{";
  for (const auto& [key, text] : good) {
    // The size is 1 while only the opening brace is there, so the comma goes before each pair but
    // the first. A trailing comma would not be valid JSON.
    if (json.size() > 1) json += ",";
    // Text goes in as it is, without escaping, so the bodies must already be valid inside a JSON
    // string. Each pair starts a new line. With a null replaceKey, or one that is not in the list,
    // the good catalogue comes out unchanged.
    json += "\n  \"" + QByteArray(key) + "\": \"" +
            QByteArray(replaceKey && qstrcmp(key, replaceKey) == 0 ? body : text) + "\"";
  }
  return json + "\n}";
}

// A complete Russian catalogue of the fixture's keys that keeps every rule,
// as key and JSON string body; `replace` swaps one body.
QByteArray russian(const char* replaceKey = nullptr, const char* body = nullptr) {
  // The two plural texts show the two shapes accepted for Russian: itemsCount gives one, few, many
  // and other, and proxiesCount gives other alone, which suits a noun that does not change with
  // the number. "tun" has to stay in English.
  const std::pair<const char*, const char*> good[] = {
      {"about", "О программе"},
      {"delete", "Удалить"},
      {"itemsCount",
       "{count, plural, one {{count} элемент} few {{count} элемента} many {{count} элементов} other {{count} элемента}}"},
      {"proxiesCount", "{count, plural, other {{countText} прокси}}"},
      {"resetTip", "Вы уверены, что хотите выполнить сброс?"},
      {"tun", "TUN"},
  };
  return catalogueJson(good, replaceKey, body);
}

// The status file maps a language to its state. The reference catalogue needs no entry: runs with
// "en" and this status succeed.
constexpr char kRussianComplete[] = R"({"ru": "complete"})";

// Follows one language through the states. A complete translation must have each English key, a
// draft may lack some, and a wrong or missing state is an error in itself.
TEST_F(L10nGeneratorTest, TranslationStatusGatesMissingKeys) {
  write(QStringLiteral("ru.json"), russian());
  Result r = run({QStringLiteral("en"), QStringLiteral("ru")}, kRussianComplete);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText.toStdString();

  // Only one of the six keys is left. The same file serves the next two runs, so their different
  // results come from the status alone.
  write(QStringLiteral("ru.json"), R"({"about": "О программе"})");
  r = run({QStringLiteral("en"), QStringLiteral("ru")}, R"({"ru": "draft"})");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText.toStdString();
  r = run({QStringLiteral("en"), QStringLiteral("ru")}, kRussianComplete);
  EXPECT_EQ(r.exitCode, 1);
  // Six English keys less "about" make five, and the message names them in this order. Adding a
  // key to the English catalogue in SetUp() changes both the number and the list.
  EXPECT_TRUE(r.stderrText.contains(
      QStringLiteral("[keys] the catalogue is complete but lacks 5 keys: delete, itemsCount, proxiesCount, resetTip, tun")))
      << r.stderrText.toStdString();

  // The catalogue still lacks keys here, so only the message about the state is checked, not the
  // exit code.
  EXPECT_TRUE(run({QStringLiteral("en"), QStringLiteral("ru")}, R"({"ru": "done"})")
                  .stderrText.contains(QStringLiteral("the state of ru must be draft or complete")));
  // A status file that omits a catalogue of the run is refused; it does not make that language a
  // draft.
  EXPECT_TRUE(run({QStringLiteral("en"), QStringLiteral("ru")}, R"({"fr": "draft"})")
                  .stderrText.contains(QStringLiteral("no state for the ru catalogue")));
}

TEST_F(L10nGeneratorTest, RussianRulesCatchEachFaultClass) {
  // Some rules depend on the key. An em dash in "about" is refused outright, whereas in itemsCount
  // the complaint is about the spaces around it. "Delete it" is not the English text "Delete", so
  // it has to be caught by its script instead. The decomposed letter is U+0435 followed by U+0308,
  // which normal form C joins into the single letter ё.
  expectEachFault("ru", russian, kRussianComplete, {
      {"plural forms neither all nor other only", "itemsCount",
       "{count, plural, one {{count} элемент} other {{count} элемента}}",
       "[plural] the selection by {count} gives the forms one, other; ru wants one, few, many, other or other"},
      {"a form other than one without its number", "itemsCount",
       "{count, plural, one {{count} элемент} few {несколько элементов} many {{count} элементов} other {{count} элемента}}",
       "[plural] the form 'few' does not insert {count}"},
      {"text left in English", "about", "About", "[english] is left in English"},
      {"listed English text changed", "tun", "ТУН", "[english] must stay the English text 'TUN'"},
      {"Latin letters only", "delete", "Delete it", "[english] has Latin letters but no Cyrillic ones"},
      {"escaped no-break space", "about", "О\\u00A0программе", "[typography] holds the special space U+00A0"},
      {"decomposed letter", "delete", "Удалить вс\\u0435\\u0308", "[unicode] is not in Unicode normal form C"},
      {"tab", "delete", "Удалить\\tвсё", "[unicode] holds a tab"},
      {"carriage return", "delete", "Удалить\\r", "[unicode] holds a carriage return"},
      {"line break the English lacks", "about", "О\\nпрограмме", "[lines] holds 1 line break where the English text has 0"},
      {"space at an edge", "about", "О программе ", "[spaces] has white space at its end"},
      {"final mark dropped", "resetTip", "Вы уверены, что хотите выполнить сброс", "[punctuation] ends without a final mark where the English text ends in '?'"},
      {"final mark added", "delete", "Удалить.", "[punctuation] ends in '.' where the English text ends without one"},
      {"straight quotes", "about", "О \\\"программе\\\"", "[typography] holds a straight double quote"},
      {"curly quotes", "about", "О \\u201cпрограмме\\u201d", "[typography] holds a curly quote"},
      {"unclosed guillemet", "about", "О «программе", "[typography] leaves « unclosed"},
      {"nested guillemets", "about", "О «про «грамме»»", "[typography] opens « inside « »"},
      {"en dash", "about", "О – программе", "[typography] holds an en dash"},
      {"em dash outside the subject-predicate texts", "about", "О — программе", "[typography] holds the em dash, which only"},
      {"unspaced em dash in a message", "itemsCount",
       "{count, plural, one {{count}—элемент} few {{count} элемента} many {{count} элементов} other {{count} элемента}}",
       "[typography] holds an em dash without a space on each side"},
      {"three full stops", "delete", "Удалить...", "[typography] holds three full stops"},
  });
}

// Covers the rules that compare several texts of one catalogue: texts that must differ, texts that
// must be equal, and messages that quote a button by its label.
TEST_F(L10nGeneratorTest, RussianRulesAcrossTexts) {
  // Overwrites the fixture's catalogue, so for this test "complete" means these six keys and not
  // those of SetUp().
  write(QStringLiteral("en.json"), R"({"copyLink": "Copy link", "error": "Error", "delayFailed": "Failed",
    "no": "No", "none": "None", "qrcodeTooLongTip": "Too long for a QR code. Use Copy link."})");
  // Keeps all three rules: error and delayFailed differ, no and none are the same word, and the
  // tip quotes the text of copyLink exactly.
  write(QStringLiteral("ru.json"), R"({"copyLink": "Копировать ссылку", "error": "Ошибка", "delayFailed": "Сбой",
    "no": "Нет", "none": "Нет", "qrcodeTooLongTip": "Слишком длинная для QR-кода. Используйте «Копировать ссылку»."})");
  EXPECT_EQ(run({QStringLiteral("en"), QStringLiteral("ru")}, kRussianComplete).exitCode, 0);

  // Breaks each rule once. delayFailed now equals error, none differs from no, and copyLink has a
  // new text while the tip still quotes the old one.
  write(QStringLiteral("ru.json"), R"({"copyLink": "Скопировать ссылку", "error": "Ошибка", "delayFailed": "Ошибка",
    "no": "Нет", "none": "Ничего", "qrcodeTooLongTip": "Слишком длинная для QR-кода. Используйте «Копировать ссылку»."})");
  // A single run has to report all three faults, so a generator that stopped at the first would
  // fail the loop below.
  const Result r = run({QStringLiteral("en"), QStringLiteral("ru")}, kRussianComplete);
  EXPECT_EQ(r.exitCode, 1);
  for (const char* message : {"[shared] delayFailed, error share the text", "[shared] no, none must share one text",
                              "[labels] \"qrcodeTooLongTip\" must quote the text of copyLink as «Скопировать ссылку»"}) {
    EXPECT_TRUE(r.stderrText.contains(QString::fromUtf8(message))) << message << ": " << r.stderrText.toStdString();
  }
}

// The Spanish counterpart of russian(): every rule kept.
QByteArray spanish(const char* replaceKey = nullptr, const char* body = nullptr) {
  // Unlike Russian, the form "one" may spell out its number, as in "1 elemento", without inserting
  // {count}.
  const std::pair<const char*, const char*> good[] = {
      {"about", "Acerca de"},
      {"delete", "Eliminar"},
      {"itemsCount", "{count, plural, one {1 elemento} other {{count} elementos}}"},
      {"proxiesCount", "{count, plural, one {1 proxy} other {{countText} proxies}}"},
      {"resetTip", "¿Seguro que quieres restablecer?"},
      {"tun", "TUN"},
  };
  return catalogueJson(good, replaceKey, body);
}

constexpr char kSpanishComplete[] = R"({"es": "complete"})";

TEST_F(L10nGeneratorTest, SpanishRulesCatchEachFaultClass) {
  write(QStringLiteral("es.json"), spanish());
  // Proves the unchanged catalogue good first. Otherwise the exit code 1 of a later case might
  // come from the base text and not from the fault put into it.
  Result good = run({QStringLiteral("en"), QStringLiteral("es")}, kSpanishComplete);
  EXPECT_EQ(good.exitCode, 0) << good.stderrText.toStdString();

  // A question needs its ¿ and its ?, properly paired, so there is a row for a missing opening
  // mark, one for a missing closing mark and one for nesting. The rows on usted, por favor, solo
  // and Ingresa check choice of words, which the generator also reports under [typography].
  expectEachFault("es", spanish, kSpanishComplete, {
      {"a many form", "itemsCount", "{count, plural, one {1 elemento} many {{count} elementos} other {{count} elementos}}",
       "[plural] the selection by {count} gives the forms one, many, other; es wants one, other or other"},
      {"question without its opening mark", "resetTip", "Seguro que quieres restablecer?",
       "[typography] closes ? without an opening ¿"},
      {"opening mark never closed", "about", "¿Acerca de", "[typography] leaves ¿ unclosed"},
      {"nested questions", "resetTip", "¿Seguro ¿que quieres? restablecer?", "[typography] opens ¿ inside ¿ ?"},
      {"exclamation", "delete", "¡Eliminar", "[typography] holds an inverted exclamation mark"},
      {"straight quotes", "about", "Acerca de \\\"Quorvex\\\"", "[typography] holds a straight double quote"},
      {"apostrophe", "about", "Acerca d'Quorvex", "[typography] holds an apostrophe"},
      {"angle quotes outside their texts", "about", "Acerca de «Quorvex»", "[typography] quotes with « », which only"},
      {"curly quotes outside their texts", "about", "Acerca de \\u201cQuorvex\\u201d", "[typography] quotes with “ ”, which only"},
      {"em dash", "about", "Acerca — de", "[typography] holds an em dash"},
      {"en dash", "about", "Acerca – de", "[typography] holds an en dash"},
      {"three full stops", "delete", "Eliminar...", "[typography] holds three full stops"},
      {"ellipsis after a space", "about", "Acerca de …", "[typography] holds an ellipsis that does not follow its word"},
      {"arrow without spaces", "about", "Acerca→de", "[typography] holds → without a space on each side"},
      {"escaped no-break space", "about", "Acerca\\u00A0de", "[typography] holds the special space U+00A0"},
      {"formal address", "resetTip", "¿Seguro que usted quiere restablecer?", "[typography] addresses the user as usted"},
      {"polite formula", "delete", "Por favor, elimina", "[typography] says por favor"},
      {"accented solo", "about", "Sólo acerca de", "[typography] accents solo"},
      {"regional verb", "about", "Ingresa acerca de", "[typography] says Ingresa"},
      {"text left in English", "about", "About", "[english] is left in English"},
      {"final mark dropped", "resetTip", "¿Seguro que quieres restablecer", "[punctuation] ends without a final mark"},
  });
}

TEST_F(L10nGeneratorTest, SpanishRulesAcrossTexts) {
  // The last text ends in a question mark that is a wildcard character and not punctuation. That
  // makes it an exception to the rule that a ? needs a ¿ before it.
  write(QStringLiteral("en.json"), R"({"agree": "Agree", "exit": "Exit", "copyLink": "Copy link",
    "destination": "Destination", "target": "Target", "disclaimerDesc": "Tap \"Agree\" or \"Exit\".",
    "qrcodeTooLongTip": "Too long for a QR code. Use Copy link.",
    "ruleActionDomainWildcardDesc": "Wildcard match; only * and ? are supported"})");
  // How a label is quoted depends on the message: disclaimerDesc puts the labels in « », while
  // qrcodeTooLongTip names copyLink without any quotes. destination and target share one text.
  write(QStringLiteral("es.json"), R"({"agree": "Aceptar", "exit": "Salir", "copyLink": "Copiar enlace",
    "destination": "Destino", "target": "Destino", "disclaimerDesc": "Toca «Aceptar» o «Salir».",
    "qrcodeTooLongTip": "Demasiado largo para un código QR. Usa Copiar enlace.",
    "ruleActionDomainWildcardDesc": "Coincidencia con comodines; solo se admiten * y ?"})");
  Result r = run({QStringLiteral("en"), QStringLiteral("es")}, kSpanishComplete);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText.toStdString();

  // Four faults at once: target differs from destination, Aceptar has lost its quotes, copyLink
  // was reworded without its tip, and the wildcard text opens a question with ¿.
  write(QStringLiteral("es.json"), R"({"agree": "Aceptar", "exit": "Salir", "copyLink": "Copiar el enlace",
    "destination": "Destino", "target": "Objetivo", "disclaimerDesc": "Toca Aceptar o «Salir».",
    "qrcodeTooLongTip": "Demasiado largo para un código QR. Usa Copiar enlace.",
    "ruleActionDomainWildcardDesc": "¿Coincidencia con comodines; solo se admiten * y ?"})");
  r = run({QStringLiteral("en"), QStringLiteral("es")}, kSpanishComplete);
  EXPECT_EQ(r.exitCode, 1);
  for (const char* message : {"[shared] destination, target must share one text",
                              "[labels] \"disclaimerDesc\" must quote the text of agree as «Aceptar»",
                              "[labels] \"qrcodeTooLongTip\" must quote the text of copyLink as Copiar el enlace",
                              "[typography] opens a question with ¿, but its ? is the wildcard character"}) {
    EXPECT_TRUE(r.stderrText.contains(QString::fromUtf8(message))) << message << ": " << r.stderrText.toStdString();
  }
}

// A complete French catalogue of the fixture's keys that keeps every rule.
QByteArray french(const char* replaceKey = nullptr, const char* body = nullptr) {
  // The no-break space before the question mark is written as a JSON escape, because the raw
  // character is refused as invisible.
  const std::pair<const char*, const char*> good[] = {
      {"about", "À propos"},
      {"delete", "Supprimer"},
      {"itemsCount", "{count, plural, one {1 élément} other {{count} éléments}}"},
      {"proxiesCount", "{count, plural, one {1 proxy} other {{countText} proxys}}"},
      {"resetTip", "Voulez-vous vraiment réinitialiser\\u00A0?"},
      {"tun", "TUN"},
  };
  return catalogueJson(good, replaceKey, body);
}

constexpr char kFrenchComplete[] = R"({"fr": "complete"})";

TEST_F(L10nGeneratorTest, FrenchRulesCatchEachFaultClass) {
  write(QStringLiteral("fr.json"), french());
  // A fatal check: if the base catalogue fails, the cases after it prove nothing, so the test
  // stops.
  ASSERT_EQ(run({QStringLiteral("en"), QStringLiteral("fr")}, kFrenchComplete).exitCode, 0);
  // Three rows are about the space before "?" in resetTip: an ordinary space, none, and the narrow
  // U+202F are each refused, as this text wants U+00A0. One more row shows that U+00A0 is not
  // accepted between ordinary words either.
  expectEachFault("fr", french, kFrenchComplete, {
      {"a many form", "itemsCount", "{count, plural, one {1 élément} many {{count} éléments} other {{count} éléments}}",
       "[plural] the selection by {count} gives the forms one, many, other; fr wants one, other or other"},
      {"ordinary space before a question mark", "resetTip", "Voulez-vous vraiment réinitialiser ?",
       "[typography] has an ordinary space at '?'; this text wants U+00A0"},
      {"no space before a question mark", "resetTip", "Voulez-vous vraiment réinitialiser?",
       "[typography] lacks the space before or inside '?'"},
      {"no-break space between words", "about", "À\\u00A0propos", "[typography] holds U+00A0 away from"},
      {"narrow no-break space", "resetTip", "Voulez-vous vraiment réinitialiser\\u202F?",
       "[typography] holds the special space U+202F"},
      {"straight apostrophe", "delete", "Supprimer l'élément", "[typography] holds the straight apostrophe"},
      {"both apostrophes", "delete", "Supprimer l'élément d\\u2019abord", "[typography] mixes the straight apostrophe"},
      {"guillemets in a text that quotes nothing", "delete", "Supprimer «\\u00A0tout\\u00A0»",
       "[typography] quotes with guillemets"},
      {"curly quotes", "delete", "Supprimer \\u201ctout\\u201d", "[typography] holds a curly quote"},
      {"exclamation mark", "delete", "Supprimer!", "[typography] holds an exclamation mark"},
      {"em dash", "about", "À propos — Quorvex", "[typography] holds an em dash"},
      {"three full stops", "delete", "Supprimer...", "[typography] holds three full stops"},
      {"text left in English", "delete", "Delete", "[english] is left in English"},
  });
}

TEST_F(L10nGeneratorTest, FrenchRulesAcrossTexts) {
  write(QStringLiteral("en.json"), R"({"agree": "Agree", "exit": "Exit", "cancel": "Cancel", "undo": "Undo",
    "disclaimerDesc": "Tap \"Agree\" or \"Exit\".", "originalUrl": "Original URL",
    "stopUpdateDownloadTip": "Stop downloading the update?"})");
  // Holds the exceptions among the French texts. originalUrl keeps the straight apostrophe, and
  // stopUpdateDownloadTip takes an ordinary space before its question mark, although resetTip must
  // have a no-break one.
  write(QStringLiteral("fr.json"), R"({"agree": "Accepter", "exit": "Quitter", "cancel": "Annuler", "undo": "Annuler",
    "disclaimerDesc": "Appuyez sur « Accepter » ou « Quitter ».", "originalUrl": "URL d'origine",
    "stopUpdateDownloadTip": "Arrêter le téléchargement de la mise à jour ?"})");
  const Result good = run({QStringLiteral("en"), QStringLiteral("fr")}, kFrenchComplete);
  EXPECT_EQ(good.exitCode, 0) << good.stderrText.toStdString();

  write(QStringLiteral("fr.json"), R"({"agree": "J’accepte", "exit": "Quitter", "cancel": "Annuler", "undo": "Défaire",
    "disclaimerDesc": "Appuyez sur « Accepter » ou « Quitter ».", "originalUrl": "URL d’origine",
    "stopUpdateDownloadTip": "Arrêter le téléchargement de la mise à jour\u00A0?"})");
  const Result r = run({QStringLiteral("en"), QStringLiteral("fr")}, kFrenchComplete);
  EXPECT_EQ(r.exitCode, 1);
  // The last two messages begin with the key, which ties each exception to its own text.
  for (const char* message : {"[shared] cancel, undo must share one text",
                              "[labels] \"disclaimerDesc\" must quote the text of agree as « J’accepte »",
                              "\"originalUrl\" [typography] holds U+2019 where this text keeps the straight apostrophe",
                              "\"stopUpdateDownloadTip\" [typography] has a no-break space at '?'; this text wants ordinary spaces"}) {
    EXPECT_TRUE(r.stderrText.contains(QString::fromUtf8(message))) << message << ": " << r.stderrText.toStdString();
  }
}

// The Chinese counterpart of russian(): every rule kept.
QByteArray chinese(const char* replaceKey = nullptr, const char* body = nullptr) {
  // itemsCount is plain text without a plural selection, though the English one selects;
  // proxiesCount does select, with the form other alone. "tun" is translated here, while the
  // Russian, Spanish, French, Korean and Japanese catalogues keep it in English.
  const std::pair<const char*, const char*> good[] = {
      {"about", "关于"},
      {"delete", "删除"},
      {"itemsCount", "{count} 项"},
      {"proxiesCount", "{count, plural, other {{countText} 个代理}}"},
      {"resetTip", "确定要重置吗？"},
      {"tun", "虚拟网卡"},
  };
  return catalogueJson(good, replaceKey, body);
}

constexpr char kChineseComplete[] = R"({"zh_CN": "complete"})";

TEST_F(L10nGeneratorTest, ChineseRulesCatchEachFaultClass) {
  write(QStringLiteral("zh_CN.json"), chinese());
  Result good = run({QStringLiteral("en"), QStringLiteral("zh_CN")}, kChineseComplete);
  ASSERT_EQ(good.exitCode, 0) << good.stderrText.toStdString();
  // Final marks are compared by kind and not by character: ？ answers the English "?", and 。 is
  // reported as '.' where the English has no mark. A half-width "?" therefore has the right kind,
  // and it is the typography rule that refuses it. The last row adds to itemsCount the selection
  // that it must not have in Chinese.
  expectEachFault("zh_CN", chinese, kChineseComplete, {
      {"half-width question mark", "resetTip", "确定要重置吗?", "[typography] has the half-width '?' after '吗'"},
      {"final mark dropped", "resetTip", "确定要重置吗", "[punctuation] ends without a final mark where the English text ends in '?'"},
      {"full stop the English lacks", "delete", "删除。", "[punctuation] ends in '.' where the English text ends without one"},
      {"traditional character", "about", "關于", "[typography] holds the traditional character 關"},
      {"straight quotes", "about", "关于 \\\"Quorvex\\\"", "[typography] holds a straight double quote"},
      {"corner brackets", "about", "关于「Quorvex」", "[typography] holds a corner bracket"},
      {"unclosed quote", "about", "关于“Quorvex", "[typography] leaves “ unclosed"},
      {"half-width parentheses", "about", "关于(Quorvex)", "[typography] has half-width parentheses beside Chinese text"},
      {"space before a full-width mark", "resetTip", "确定要重置吗 ？", "[typography] has a space beside a full-width mark"},
      {"ideographic space", "about", "关于\\u3000Quorvex", "[typography] holds the special space U+3000"},
      {"three full stops", "delete", "删除...", "[typography] holds three full stops"},
      {"Latin letters only", "delete", "Delete it", "[english] has Latin letters but no Han ones"},
      {"text left in English", "about", "About", "[english] is left in English"},
      {"a plural choice Chinese does not make", "itemsCount", "{count, plural, other {{count} 项}}",
       "[plural] chooses a plural form, but is not one of the 9 plural messages"},
  });
}

TEST_F(L10nGeneratorTest, ChineseRulesAcrossTexts) {
  write(QStringLiteral("en.json"), R"({"agree": "Agree", "exit": "Exit", "close": "Close", "turnOff": "Turn off",
    "disclaimerDesc": "Tap \"Agree\" or \"Exit\".", "iconSets": "Icon sets",
    "iconSetsEmptyTip": "No icon sets yet. Add them in Custom profile resources → Icon sets"})");
  // close and turnOff share one text. The tip names a place in the menus, so its label is marked
  // by an arrow before it and a space after it instead of quotes.
  write(QStringLiteral("zh_CN.json"), R"({"agree": "同意", "exit": "退出", "close": "关闭", "turnOff": "关闭",
    "disclaimerDesc": "点击“同意”或“退出”。", "iconSets": "图标集",
    "iconSetsEmptyTip": "暂无图标集，请在 自定义配置资源 → 图标集 中添加"})");
  Result r = run({QStringLiteral("en"), QStringLiteral("zh_CN")}, kChineseComplete);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText.toStdString();

  // Each fault breaks the link between two texts: turnOff no longer matches close, the statement
  // quotes 接受 where agree reads 同意, and the tip has 图标 instead of the full label 图标集.
  write(QStringLiteral("zh_CN.json"), R"({"agree": "同意", "exit": "退出", "close": "关闭", "turnOff": "停用",
    "disclaimerDesc": "点击“接受”或“退出”。", "iconSets": "图标集",
    "iconSetsEmptyTip": "暂无图标集，请在 自定义配置资源 → 图标 中添加"})");
  r = run({QStringLiteral("en"), QStringLiteral("zh_CN")}, kChineseComplete);
  EXPECT_EQ(r.exitCode, 1);
  // The space at the end of the third message is part of the expected text. It marks the end of
  // the label.
  for (const char* message : {"[shared] close, turnOff must share one text",
                              "[labels] \"disclaimerDesc\" must quote the text of agree as “同意”",
                              "[labels] \"iconSetsEmptyTip\" must quote the text of iconSets as → 图标集 "}) {
    EXPECT_TRUE(r.stderrText.contains(QString::fromUtf8(message))) << message << ": " << r.stderrText.toStdString();
  }
}

// The Korean counterpart of russian(): every rule kept.
QByteArray korean(const char* replaceKey = nullptr, const char* body = nullptr) {
  // Both plural texts make a selection with the single form other. Korean must keep the selection
  // even so, while Chinese must not have one in itemsCount.
  const std::pair<const char*, const char*> good[] = {
      {"about", "정보"},
      {"delete", "삭제"},
      {"itemsCount", "{count, plural, other {항목 {count}개}}"},
      {"proxiesCount", "{count, plural, other {프록시 {countText}개}}"},
      {"resetTip", "초기화하시겠습니까?"},
      {"tun", "TUN"},
  };
  return catalogueJson(good, replaceKey, body);
}

constexpr char kKoreanComplete[] = R"({"ko": "complete"})";

TEST_F(L10nGeneratorTest, KoreanRulesCatchEachFaultClass) {
  write(QStringLiteral("ko.json"), korean());
  Result good = run({QStringLiteral("en"), QStringLiteral("ko")}, kKoreanComplete);
  ASSERT_EQ(good.exitCode, 0) << good.stderrText.toStdString();
  // Korean takes ASCII final marks, so here the full-width ones are the fault, the reverse of
  // Chinese and Japanese. The last row has a well-formed particle pair, but it follows a fixed
  // word, where the right particle is already known.
  expectEachFault("ko", korean, kKoreanComplete, {
      {"full-width question mark", "resetTip", "초기화하시겠습니까？", "[typography] holds a full-width question mark"},
      {"ideographic full stop", "delete", "삭제。", "[typography] holds an ideographic full stop"},
      {"straight double quotes", "about", "\\\"정보\\\"", "[typography] holds a straight double quote"},
      {"unpaired single quote", "about", "'정보", "[typography] leaves a ' quote unpaired"},
      {"three full stops", "delete", "삭제...", "[typography] holds three full stops"},
      {"Latin letters only", "delete", "Delete it", "[english] has Latin letters but no Hangul ones"},
      {"listed English text changed", "tun", "턴", "[english] must stay the English text 'TUN'"},
      {"plural choice dropped", "itemsCount", "항목 {count}개", "[plural] must choose its text through a plural selection"},
      {"a particle pair with no argument before it", "about", "정보을(를)",
       "[particles] writes 을(를) where no argument comes before it"},
  });
}

// A Korean particle changes its form with the final sound of the word before it. After an argument
// that word is unknown until run time, so the text has to carry both forms, such as 을(를).
TEST_F(L10nGeneratorTest, KoreanParticlesAfterArguments) {
  write(QStringLiteral("en.json"), R"({
  "emptyTip": "{label} cannot be empty", "@emptyTip": {"placeholders": {"label": {"type": "Object"}}},
  "loop": "{a} dials through {b}, back to {a}",
  "@loop": {"placeholders": {"a": {"type": "String"}, "b": {"type": "String"}}},
  "httpCaptureLimitDesc": "Fills {memory}.", "@httpCaptureLimitDesc": {"placeholders": {"memory": {"type": "Object"}}}
})");
  // Shows the pairs 을(를), 이(가) and (으)로 after arguments. The last text has a bare 를 after {memory}
  // and still passes, so that message is an exception to the rule.
  write(QStringLiteral("ko.json"), R"({"emptyTip": "{label}을(를) 입력하세요",
    "loop": "{a}이(가) {b}을(를) 거쳐 다시 {a}(으)로", "httpCaptureLimitDesc": "메모리 {memory}를 채웁니다."})");
  Result r = run({QStringLiteral("en"), QStringLiteral("ko")}, kKoreanComplete);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText.toStdString();

  struct Case {
    const char* name;
    const char* json;
    const char* message;
  };
  // Three rows replace one pair with a bare particle and leave the other pairs intact, so the
  // message must pick out the right argument. The last row keeps both forms but swaps them: 를(을)
  // for 을(를).
  const Case cases[] = {
      {"bare object particle", R"({"emptyTip": "{label}를 입력하세요"})",
       "\"emptyTip\" [particles] writes the bare particle 를 after {label}"},
      {"bare direction particle", R"({"loop": "{a}이(가) {b}을(를) 거쳐 다시 {a}로"})",
       "\"loop\" [particles] writes the bare particle 로 after {a}"},
      {"bare subject particle", R"({"loop": "{a}가 {b}을(를) 거쳐 다시 {a}(으)로"})",
       "\"loop\" [particles] writes the bare particle 가 after {a}"},
      {"forms in the wrong order", R"({"emptyTip": "{label}를(을) 입력하세요"})",
       "\"emptyTip\" [particles] writes 를(을); the form after a vowel goes in parentheses second"},
  };
  for (const Case& c : cases) {
    write(QStringLiteral("ko.json"), c.json);
    // Runs without a status, because each of these catalogues holds one key and would be
    // incomplete if Korean were marked complete.
    r = run({QStringLiteral("en"), QStringLiteral("ko")});
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_TRUE(r.stderrText.contains(QString::fromUtf8(c.message))) << c.name << ": " << r.stderrText.toStdString();
  }
}

// A complete Japanese catalogue of its own keys that keeps every rule: one
// unspaced text from the list, one spaced one, the Latin-only confirm, the
// full-width final marks and the labels the statement quotes.
QByteArray japanese(const char* replaceKey = nullptr, const char* body = nullptr) {
  // Whether a space goes between Latin and Japanese text depends on the key: addSsid is written
  // without one and blockQuic with one. disclaimerDesc quotes the labels in 「」, so its text has to
  // change along with agree and exit.
  const std::pair<const char*, const char*> good[] = {
      {"about", "アプリについて"},
      {"addSsid", "SSIDを追加"},
      {"agree", "同意する"},
      {"blockQuic", "QUIC をブロック"},
      {"confirm", "OK"},
      {"connectivity", "接続状態："},
      {"disclaimerDesc", "「同意する」または「終了」をタップしてください。"},
      {"exit", "終了"},
      {"nameserverDesc", "既定で使う DNS サーバーです。例：223.5.5.5"},
      {"proxiesCount", "{count, plural, other {プロキシ {countText} 件}}"},
      {"resetTip", "リセットしてもよろしいですか？"},
      {"toggle", "開始/停止"},
      {"tun", "TUN"},
  };
  return catalogueJson(good, replaceKey, body);
}

constexpr char kJapaneseComplete[] = R"({"ja": "complete"})";

TEST_F(L10nGeneratorTest, JapaneseRulesCatchEachFaultClass) {
  // Replaces the fixture's catalogue, since japanese() has a key set of its own. The thirteen keys
  // must be the same in both, as the status demands a complete translation and an unknown key is
  // an error.
  write(QStringLiteral("en.json"), R"({"about": "About", "addSsid": "Add SSID", "agree": "Agree",
    "blockQuic": "Block QUIC", "confirm": "Confirm", "connectivity": "Connectivity: ",
    "disclaimerDesc": "Tap \"Agree\" or \"Exit\".", "exit": "Exit",
    "nameserverDesc": "The default DNS servers, such as 223.5.5.5.",
    "proxiesCount": "{count, plural, one {1 proxy} other {{countText} proxies}}",
    "@proxiesCount": {"placeholders": {"count": {"type": "int"}, "countText": {"type": "String"}}},
    "resetTip": "Are you sure you want to reset?", "toggle": "Start/Stop", "tun": "TUN"})");
  write(QStringLiteral("ja.json"), japanese());
  const Result good = run({QStringLiteral("en"), QStringLiteral("ja")}, kJapaneseComplete);
  ASSERT_EQ(good.exitCode, 0) << good.stderrText.toStdString();

  // The first two rows apply opposite rules to the same kind of boundary, each in the key that
  // shows the fault. In resetTip a final ASCII "?" is refused even though the English text ends in
  // one, because the full-width ？ is wanted there.
  expectEachFault("ja", japanese, kJapaneseComplete, {
      {"space in a text of the unspaced list", "addSsid", "SSID を追加",
       "[typography] must take the unspaced form where Latin text meets kana or kanji"},
      {"no space in a spaced text", "blockQuic", "QUICをブロック",
       "[typography] must take the spaced form where Latin text meets kana or kanji"},
      {"two spaces at a boundary", "blockQuic", "QUIC  をブロック", "[typography] has more than one space"},
      {"ASCII question mark", "resetTip", "リセットしてもよろしいですか?",
       "[punctuation] ends in '?' where the English text ends in '?' ('？' here)"},
      {"final mark dropped", "resetTip", "リセットしてもよろしいですか", "[punctuation] ends without a final mark"},
      {"final mark added", "nameserverDesc", "既定で使う DNS サーバーです。例：223.5.5.5。",
       "[punctuation] ends in '。' where the English text ends without one"},
      {"ASCII parenthesis", "about", "アプリ(情報)", "[typography] holds an ASCII parenthesis"},
      {"full-width Latin", "about", "ＱＶについて", "[typography] holds the full-width 'Ｑ'"},
      {"ideographic space", "about", "アプリ\\u3000について", "[typography] holds the special space U+3000"},
      {"no-break space", "about", "アプリ\\u00A0について", "[typography] holds the special space U+00A0"},
      {"exclamation mark", "about", "アプリ！", "[typography] holds a full-width exclamation mark"},
      {"straight quotes", "about", "\\\"アプリ\\\"", "[typography] holds a straight double quote"},
      {"space at a corner bracket", "about", "アプリ 「情報」", "[typography] has a space next to full-width punctuation"},
      {"unclosed corner bracket", "about", "「アプリ", "[typography] leaves 「 unclosed"},
      {"space between katakana words", "about", "アプリ ガイド", "[typography] has a space between two Japanese words"},
      {"confirm translated", "confirm", "確認", "[typography] must be wholly in Latin script"},
      {"text left in English", "about", "About", "[english] is left in English"},
      {"Latin letters only", "about", "Info", "[english] has Latin letters but no kana or kanji ones"},
      {"listed English text changed", "tun", "トンネル", "[english] must stay the English text 'TUN'"},
  });

  // Writes a fresh catalogue over the last broken one of the table. The statement now quotes 同意,
  // which is only the beginning of the label 同意する, so a partial match must not count as a
  // quotation.
  write(QStringLiteral("ja.json"), japanese("disclaimerDesc", "「同意」または「終了」をタップしてください。"));
  const Result r = run({QStringLiteral("en"), QStringLiteral("ja")}, kJapaneseComplete);
  EXPECT_TRUE(r.stderrText.contains(QString::fromUtf8("[labels] \"disclaimerDesc\" must quote the text of agree as 「同意する」")))
      << r.stderrText.toStdString();
}

TEST_F(L10nGeneratorTest, EveryBrokenRuleIsReportedAndInvalidUtf8IsCaught) {
  write(QStringLiteral("ru.json"), R"({"about": "About", "delete": "Удалить."})");
  Result r = run({QStringLiteral("en"), QStringLiteral("ru")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.stderrText.contains(QStringLiteral("ru.json:1: \"about\" [english]"))) << r.stderrText.toStdString();
  EXPECT_TRUE(r.stderrText.contains(QStringLiteral("ru.json:1: \"delete\" [punctuation]"))) << r.stderrText.toStdString();

  write(QStringLiteral("ru.json"), "{\n  \"about\": \"\xd0\x9e \xff\"\n}");
  r = run({QStringLiteral("en"), QStringLiteral("ru")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.stderrText.contains(QStringLiteral("ru.json:2: not valid UTF-8 (byte 0xFF)"))) << r.stderrText.toStdString();
}

// Runs the generator on the English catalogue alone, so the messages can't come from comparing it
// with a translation.
TEST_F(L10nGeneratorTest, ReferenceCatalogueRules) {
  // A plural selection needs a number, but the metadata declares the argument as String.
  write(QStringLiteral("en.json"), R"({"a": "{n, plural, one {x} other {y}}", "@a": {"placeholders": {"n": {"type": "String"}}}})");
  EXPECT_TRUE(run({QStringLiteral("en")}).stderrText.contains(QStringLiteral("which is not a number")));
  // The reverse of an undeclared placeholder: the metadata declares one that the text does not
  // insert.
  write(QStringLiteral("en.json"), R"({"a": "x", "@a": {"placeholders": {"n": {"type": "int"}}}})");
  EXPECT_TRUE(run({QStringLiteral("en")}).stderrText.contains(QStringLiteral("never uses it")));
  // Keys become names of C++ methods, and a hyphen can't be part of one.
  write(QStringLiteral("en.json"), R"({"Bad-Key": "x"})");
  EXPECT_TRUE(run({QStringLiteral("en")}).stderrText.contains(QStringLiteral("lower camel case")));
}

// Checks the real catalogues together with their real status file, so a bad edit to a translation
// shows up as a failed test. It doesn't need the fixture, whose small English catalogue plays no
// part here. The output goes to a temporary directory and is not looked at.
TEST(L10nShippedCataloguesTest, PassTheGeneratorChecks) {
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  // The macro and "/status.json" are adjacent string literals, which the compiler joins into one
  // before QStringLiteral takes it.
  QStringList args = {QStringLiteral(QV_L10N_GENERATOR), QStringLiteral("--out"), out.path(), QStringLiteral("--status"),
                      QStringLiteral(QV_L10N_CATALOGUES "/status.json")};
  // A language has to be added to this list by hand; nothing here searches the directory for
  // catalogues.
  for (const char* lang : {"en", "es", "fr", "ja", "ko", "ru", "zh_CN"}) {
    args << QStringLiteral("--catalogue")
         << QString::fromLatin1(lang) + u'=' + QStringLiteral(QV_L10N_CATALOGUES) + u'/' + QString::fromLatin1(lang) +
                QStringLiteral(".json");
  }
  QProcess p;
  p.start(QStringLiteral(QV_PYTHON), args);
  // Fatal, because the exit code means nothing while the process has not finished.
  ASSERT_TRUE(p.waitForFinished(60000));
  // Prints the generator's messages on failure, so the test log names the texts to correct.
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

}  // namespace
