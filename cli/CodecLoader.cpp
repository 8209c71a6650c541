#include "cli/CodecLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <string>

namespace tkv::tool {

namespace {

constexpr const char* ModuleName = "tkvtool-codecs.so";

// The folder of the running program, found through /proc so that a copy of
// the build tree or an installed prefix both work wherever they are.
std::string ProgramFolder() {
  std::array<char, 4096> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return ".";
  std::string folder(path.data(), static_cast<std::size_t>(length));
  const std::size_t slash = folder.rfind('/');
  return slash == std::string::npos ? "." : folder.substr(0, slash);
}

const CodecFunctions& Load() {
  const std::string folder = ProgramFolder();
  const std::array<std::string, 2> candidates = {
      folder + "/" + ModuleName,
      folder + "/" + TKV_CODEC_MODULE_FROM_PROGRAM + "/" + ModuleName,
  };
  std::string failures;
  for (const std::string& candidate : candidates) {
    if (::access(candidate.c_str(), F_OK) != 0) continue;
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      failures += std::string("; ") + ::dlerror();
      continue;
    }
    using Entry = const CodecFunctions* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, CodecFunctionsSymbol));
    const CodecFunctions* functions = entry ? entry() : nullptr;
    if (functions && functions->Revision == CodecFunctionsRevision) return *functions;
    failures += "; " + candidate + " is from another build";
    ::dlclose(module);
  }
  throw std::runtime_error("cannot load the image codecs (" + candidates[1] +
                           (failures.empty() ? ": no such file" : failures) + ")");
}

}  // namespace

const CodecFunctions& LoadedCodecs() {
  static const CodecFunctions& functions = Load();
  return functions;
}

}  // namespace tkv::tool
