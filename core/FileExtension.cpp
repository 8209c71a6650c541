/*
 * Matches file names against extensions by their last characters, and joins extensions into a list
 * for messages; both work on ASCII text alone.
 */
#include "core/FileExtension.h"

#include <algorithm>

namespace tkv {

namespace {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool HasExtension(std::string_view name, const std::vector<std::string_view>& extensions) {
  return std::any_of(extensions.begin(), extensions.end(), [name](std::string_view extension) {
    if (name.size() <= extension.size()) return false;
    const std::string_view end = name.substr(name.size() - extension.size());
    // Only the name's side is lowered, so an extension given with a capital letter would never
    // match.
    return std::equal(end.begin(), end.end(), extension.begin(),
                      [](char a, char b) { return LowerAscii(a) == b; });
  });
}

std::string ExtensionList(const std::vector<std::string_view>& extensions) {
  std::string list;
  for (std::size_t i = 0; i < extensions.size(); ++i) {
    // One extension gets no separator, two get just " or ".
    if (i > 0) list += i + 1 == extensions.size() ? " or " : ", ";
    list += extensions[i];
  }
  return list;
}

}  // namespace tkv
