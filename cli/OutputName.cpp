/*
 * Builds the CLI11 validators that accept or refuse a file name by its extension. Both public
 * functions share one check, and the output one also lets standard output through.
 */
#include "cli/OutputName.h"

#include "cli/OutputFile.h"
#include "core/FileExtension.h"

namespace tkv::tool {

namespace {

CLI::Validator Extensions(const std::vector<std::string_view>& extensions, bool output) {
  // The validator outlives this call, so it keeps copies; the copied views still point at the
  // caller's characters, which must live as long.
  const std::string list = ExtensionList(extensions);
  return CLI::Validator(
      [extensions, list, output](std::string& name) -> std::string {
        if (HasExtension(name, extensions) || (output && IsStandardOutput(name))) return {};
        // ".png" alone ends in .png, but names no file before it.
        if (HasExtension("x" + name, extensions))
          return "'" + name + "' has no file name before its extension";
        return "'" + name + "' must end in " + list;
      },
      "FILE (" + list + ")");
}

}  // namespace

CLI::Validator OutputExtensions(const std::vector<std::string_view>& extensions) {
  return Extensions(extensions, true);
}

CLI::Validator InputExtensions(const std::vector<std::string_view>& extensions) {
  return Extensions(extensions, false);
}

}  // namespace tkv::tool
