// The editor's relaxed YAML reader over every schema: rewriting never fails,
// text that reads as typed reads the same through it, and a failure is
// always the failure of the text as typed.
#include "app/features/editor/relaxed_yaml.h"
#include "app/models/yaml_io.h"
#include "fuzz/fuzz_check.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <typeinfo>

using namespace quorvex;

namespace {

constexpr EditorSchema kSchemas[] = {EditorSchema::config,     EditorSchema::dns,   EditorSchema::ntp,
                                     EditorSchema::sniffer,    EditorSchema::proxyGroup, EditorSchema::rules,
                                     EditorSchema::shareLinks, EditorSchema::provider};

struct Outcome {
  std::optional<nlohmann::ordered_json> value;
  std::string failure;  // type and message
};

template <class Read>
Outcome outcome(Read&& read) {
  Outcome o;
  try {
    o.value = read();
  } catch (const std::exception& e) {
    o.failure = std::string(typeid(e).name()) + ": " + e.what();
  }
  return o;
}

Outcome asTyped(const QString& text) {
  return outcome([&] {
    const QByteArray bytes = text.toUtf8();
    return yaml::loadPlainYaml(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                               YamlLimits{1024 * 1024, 64, 50000});
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const Outcome typed = asTyped(text);
  for (EditorSchema schema : kSchemas) {
    const std::string name(editorSchemaName(schema));
    const std::optional<QString> relaxed = relaxYaml(text, schema);
    if (!root(schema).isMap()) fuzz::check(!relaxed, name + ": a schema without a mapping root rewrote the text");
    const Outcome read = outcome([&] { return readRelaxedPlain(text, schema); });
    if (typed.value) {
      fuzz::check(read.value && fuzz::sameJson(*typed.value, *read.value),
                  name + ": text that reads as typed reads differently: " + read.failure);
      continue;
    }
    if (read.value) {
      fuzz::check(relaxed && *relaxed != text, name + ": a failing text read without a rewrite");
      const Outcome again = asTyped(*relaxed);
      fuzz::check(again.value && fuzz::sameJson(*again.value, *read.value), name + ": the value is not the rewrite's");
    } else {
      fuzz::check(read.failure == typed.failure,
                  name + ": the failure is not the typed text's:\n" + read.failure + "\n" + typed.failure);
    }
  }
  return 0;
}
