/*
 * Scans one folder, not its subfolders, and collects the matching names; a failed scan throws
 * rather than returning a partial list.
 */
#include "core/TkvFolder.h"

#include <filesystem>

#include "core/FileExtension.h"
#include "core/FileReading.h"

namespace tkv {

namespace fs = std::filesystem;

std::vector<std::string> TkvFileNames(const std::string& folder) {
  const auto fail = [&](const std::error_code& error) {
    ThrowIoErrorFromErrno(error.value(), folder);
  };
  std::error_code error;
  fs::directory_iterator entry(folder, error);
  if (error) fail(error);
  std::vector<std::string> names;
  for (; entry != fs::directory_iterator(); entry.increment(error)) {
    if (error) fail(error);
    std::string name = entry->path().filename().string();
    std::error_code ignored;
    if (HasExtension(name, {".tkv"}) && !entry->is_directory(ignored))
      names.push_back(std::move(name));
  }
  // A failing increment also turns the iterator into the end one, so the loop stops as if
  // finished; this check tells the two apart.
  if (error) fail(error);
  return names;
}

}  // namespace tkv
