// qv-devtool yaml write: JSON on standard input, the app's YAML text of it
// on standard output, byte for byte.
// qv-devtool yaml relax <schema>: hand-typed YAML on standard input, the
// relaxed text against that editor schema (config, dns, ntp, sniffer,
// proxyGroup, provider) on standard output.
#include "app/features/editor/relaxed_yaml.h"
#include "app/models/yaml_io.h"
#include "tools/qv_devtool/devtool.h"

#include <QString>

#include <ostream>

namespace quorvex::devtool {
namespace {

void runYamlRelax(const Invocation& inv) {
  inv.expectArgs(1, 1, "yaml relax <schema> < text.yaml");
  const auto schema = editorSchemaFromName(inv.args[0]);
  if (!schema) throw DevtoolError("unknown editor schema: " + inv.args[0]);
  const std::string text = inv.readAll();
  const auto relaxed = relaxYaml(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), *schema);
  if (!relaxed) throw DevtoolError("texts of the " + inv.args[0] + " schema are not relaxed");
  inv.out << relaxed->toUtf8().toStdString();
}

void runYaml(const Invocation& inv) {
  if (inv.command == "relax") return runYamlRelax(inv);
  if (inv.command != "write") throw DevtoolError("unknown command: yaml " + inv.command + " (write, relax)");
  inv.expectArgs(0, 0, "yaml write < value.json");
  inv.out << yaml::writeYaml(inv.readJson());
}

const Area yamlArea("yaml", "yaml write < value.json | yaml relax <schema> < text.yaml", runYaml);

}  // namespace
}  // namespace quorvex::devtool
