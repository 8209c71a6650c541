/*
 * Builds the one-line messages of the tool. ErrorMessage picks the file to name from the type of
 * the exception, and ToolMessage adds the prefix and escapes that name through PrintableName, but
 * leaves the message text as it is.
 */
#include "cli/ToolMessage.h"

#include "core/FolderPairs.h"
#include "core/HexText.h"
#include "core/IoError.h"

namespace tkv::tool {

std::string PrintableName(std::string_view name) {
  std::string text;
  text.reserve(name.size());
  for (const char c : name) {
    // char may be signed; without the cast, bytes from 0x80 up, as in UTF-8 names, would compare
    // below 0x20 and be escaped.
    const auto byte = static_cast<unsigned char>(c);
    // Doubling the backslash keeps a real newline distinct from a backslash followed by n.
    if (c == '\\')
      text += "\\\\";
    else if (c == '\n')
      text += "\\n";
    else if (c == '\r')
      text += "\\r";
    else if (c == '\t')
      text += "\\t";
    else if (byte < 0x20 || byte == 0x7F)
      text.append("\\x").append(HexByte(byte));
    else
      text += c;
  }
  return text;
}

std::string ToolMessage(std::string_view file, std::string_view message) {
  std::string text = "tkvtool: ";
  if (!file.empty()) text.append(PrintableName(file)).append(": ");
  return text.append(message);
}

std::string ErrorMessage(const std::exception& error, std::string_view file) {
  if (const auto* io = dynamic_cast<const IoError*>(&error))
    return ToolMessage(io->FileName(), io->what());
  if (const auto* pairing = dynamic_cast<const PairingError*>(&error))
    return ToolMessage(pairing->FileName(), pairing->what());
  return ToolMessage(file, error.what());
}

}  // namespace tkv::tool
