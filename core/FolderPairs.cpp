/*
 * Pairs the TKV files of two folders by name for a batch and refuses a batch whose files would
 * collide. PairFolders rejects an unusable output folder, reads both folders as sorted names,
 * merges them into pairs and leftovers, and has FindPairConflict check the result. Files are
 * compared by FileIdentity, not by spelling. Only MakeOutputFolder changes the disk, and it
 * repeats the folder check because the disk may have changed since the pairing.
 */
#include "core/FolderPairs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <unordered_map>

#include "core/FileExtension.h"
#include "core/FileIdentity.h"
#include "core/FileReading.h"
#include "core/IoError.h"

namespace tkv {

namespace fs = std::filesystem;

namespace {

// What keeps `folder` from being made or used as the output folder: the
// folder itself, or the first existing folder on its path, is something else.
std::optional<std::string> OutputFolderProblem(const std::string& folder) {
  // With its slash kept, "out/" would have "out" as its parent, and a plain file of that name
  // would be reported as a folder on the path; a lone "/" stays.
  std::string trimmed = folder;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  for (fs::path at = trimmed; !at.empty(); at = at.parent_path()) {
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0) {
      // The nearest existing ancestor decides: if it is a folder, the missing ones can be made
      // below it.
      if (S_ISDIR(info.st_mode)) return std::nullopt;
      if (at == fs::path(trimmed)) return "exists and is not a folder";
      return "'" + at.string() + "' is not a folder";
    }
    // Anything but a missing name (a folder that may not be searched, ...)
    // is left for the system to report when the folder is made.
    if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
    // The parent of "/" is "/" itself, so the walk would not end without this; a relative path
    // ends at the empty path instead.
    if (at == at.parent_path()) break;
  }
  return std::nullopt;
}

// The names of the TKV files in `folder`, sorted.
std::vector<std::string> TkvNames(const std::string& folder) {
  std::error_code error;
  fs::directory_iterator entry(folder, error);
  if (error) ThrowIoErrorFromErrno(error.value(), folder);
  std::vector<std::string> names;
  for (; entry != fs::directory_iterator(); entry.increment(error)) {
    if (error) ThrowIoErrorFromErrno(error.value(), folder);
    std::string name = entry->path().filename().string();
    std::error_code ignored;
    // An entry whose type cannot be read counts as no folder and stays in the list.
    if (HasExtension(name, {".tkv"}) && !entry->is_directory(ignored))
      names.push_back(std::move(name));
  }
  // A failed increment also turns the iterator into the end iterator, so the loop stops as if the
  // folder were done; without this check a partial list would pass for a full one.
  if (error) ThrowIoErrorFromErrno(error.value(), folder);
  std::sort(names.begin(), names.end());
  return names;
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return (fs::path(folder) / name).string();
}

}  // namespace

bool IsAnInputFolder(const std::string& outputFolder, const std::string& folder1,
                     const std::string& folder2) {
  const std::string output = FileIdentity(outputFolder);
  return output == FileIdentity(folder1) || output == FileIdentity(folder2);
}

FolderPairing PairFolders(const std::string& folder1, const std::string& folder2,
                          const std::string& outputFolder) {
  if (IsAnInputFolder(outputFolder, folder1, folder2))
    throw PairingError(outputFolder, "the output folder must not be an input folder");
  if (const auto problem = OutputFolderProblem(outputFolder))
    throw PairingError(outputFolder, *problem);

  const std::vector<std::string> names1 = TkvNames(folder1), names2 = TkvNames(folder2);
  FolderPairing pairing;
  std::vector<std::string> pairNames;
  auto one = names1.begin(), two = names2.begin();
  // A merge that relies on both lists being sorted the same way. With a, c in the first folder and
  // b, c in the second, a and then b are left unpaired, and c makes a pair.
  while (one != names1.end() || two != names2.end()) {
    if (two == names2.end() || (one != names1.end() && *one < *two)) {
      pairing.Unpaired.push_back({InFolder(folder1, *one), "no file of that name in " + folder2});
      ++one;
    } else if (one == names1.end() || *two < *one) {
      pairing.Unpaired.push_back({InFolder(folder2, *two), "no file of that name in " + folder1});
      ++two;
    } else {
      pairing.Pairs.push_back(
          {InFolder(folder1, *one), InFolder(folder2, *two), InFolder(outputFolder, *one)});
      // Kept in step with Pairs, so that an index from a conflict finds its name.
      pairNames.push_back(*one);
      ++one;
      ++two;
    }
  }

  // Links inside the folders can still make one pair's output another's input.
  if (const auto conflict = FindPairConflict(pairing.Pairs))
    throw PairingError({}, PairConflictMessage(*conflict, pairing.Pairs, [&](std::size_t i) {
                         return "the pair '" + pairNames[i] + "'";
                       }));
  return pairing;
}

void MakeOutputFolder(const std::string& folder) {
  if (const auto problem = OutputFolderProblem(folder)) throw PairingError(folder, *problem);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) ThrowIoErrorFromErrno(error.value(), folder);
}

std::optional<PairConflict> FindPairConflict(const std::vector<ImagePair>& pairs) {
  struct Use {
    std::size_t Pair;
    PairRole Role;
  };
  // Filled from all pairs before any output is looked up, since a pair may write a file that a
  // later pair reads.
  std::unordered_map<std::string, Use> inputs;  // each file's first reader
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    inputs.try_emplace(FileIdentity(pairs[i].Image1), Use{i, PairRole::Image1});
    inputs.try_emplace(FileIdentity(pairs[i].Image2), Use{i, PairRole::Image2});
  }
  std::unordered_map<std::string, std::size_t> outputs;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const std::string key = FileIdentity(pairs[i].Output);
    // If pairs 0 and 1 both write d, pair 1 finds d taken and the result is writer 1, other 0.
    // This test comes first, so a file both written twice and read is reported as written twice.
    if (const auto [earlier, fresh] = outputs.try_emplace(key, i); !fresh)
      return PairConflict{i, earlier->second, PairRole::Output};
    if (const auto reader = inputs.find(key); reader != inputs.end())
      return PairConflict{i, reader->second.Pair, reader->second.Role};
  }
  return std::nullopt;
}

// The conflict's indexes must come from this same list of pairs.
std::string PairConflictMessage(const PairConflict& conflict, const std::vector<ImagePair>& pairs,
                                const std::function<std::string(std::size_t)>& pairName) {
  const ImagePair& writer = pairs[conflict.Writer];
  const ImagePair& other = pairs[conflict.Other];
  const std::string& otherSpelling = conflict.Role == PairRole::Image1   ? other.Image1
                                     : conflict.Role == PairRole::Image2 ? other.Image2
                                                                         : other.Output;
  std::string text = pairName(conflict.Writer) + " writes '" + writer.Output + "', which ";
  text += conflict.Other == conflict.Writer ? std::string("it") : pairName(conflict.Other);
  text += conflict.Role == PairRole::Output   ? " also writes"
          : conflict.Role == PairRole::Image1 ? " reads as IMAGE1"
                                              : " reads as IMAGE2";
  // Two spellings can lead to one file, for example through a link; the second is shown only when
  // it differs, as the clash would be hard to see otherwise.
  if (otherSpelling != writer.Output) text += " (as '" + otherSpelling + "')";
  return text;
}

}  // namespace tkv
