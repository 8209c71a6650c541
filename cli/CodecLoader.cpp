/*
 * Loads the module of an image format with dlopen when that format is first asked for, and keeps
 * the codec for later calls. LoadedCodec looks in a table with one slot per format and calls Load
 * for an empty slot. Load tries the program's own folder first, then the installed place relative
 * to it. A load that throws leaves the slot empty, so the next call tries again.
 */
#include "cli/CodecLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <mutex>
#include <stdexcept>
#include <string>

namespace tkv::tool {

namespace {

// The folder of the running program, found through /proc so that a copy of
// the build tree or an installed prefix both work wherever they are.
std::string ProgramFolder() {
  std::array<char, 4096> path{};
  // readlink writes no terminating NUL, so the string is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return ".";
  std::string folder(path.data(), static_cast<std::size_t>(length));
  const std::size_t slash = folder.rfind('/');
  return slash == std::string::npos ? "." : folder.substr(0, slash);
}

const FormatCodec& Load(CountFormat format) {
  const std::string name(FormatModuleName(format));
  const std::string folder = ProgramFolder();
  const std::array<std::string, 2> candidates = {
      folder + "/" + name,
      folder + "/" + TKV_CODEC_MODULE_FROM_PROGRAM + "/" + name,
  };
  std::string failures;
  for (const std::string& candidate : candidates) {
    // An absent file adds nothing to `failures`, so "no such file" is reported just when neither
    // candidate exists.
    if (::access(candidate.c_str(), F_OK) != 0) continue;
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      failures += std::string("; ") + ::dlerror();
      continue;
    }
    using Entry = const FormatCodec* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, FormatCodecSymbol));
    const FormatCodec* codec = entry ? entry() : nullptr;
    // On success the module is not closed, as the returned codec stays in use.
    if (codec && codec->Interface && codec->Interface == FormatCodecInterface) return *codec;
    failures += "; " + candidate + " is from another build";
    ::dlclose(module);
  }
  throw std::runtime_error("cannot load the image codec (" + candidates[1] +
                           (failures.empty() ? ": no such file" : failures) + ")");
}

}  // namespace

const FormatCodec& LoadedCodec(CountFormat format) {
  static std::mutex mutex;
  static std::array<const FormatCodec*, 3> loaded{};
  // Held during the load too, so that two threads cannot load one format twice.
  const std::lock_guard lock(mutex);
  const FormatCodec*& codec = loaded.at(static_cast<std::size_t>(format));
  if (!codec) codec = &Load(format);
  return *codec;
}

}  // namespace tkv::tool
