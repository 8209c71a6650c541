#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tkv {

// One step of a batch: two input images and the file to write.
struct ImagePair {
  std::string Image1, Image2, Output;
  friend bool operator==(const ImagePair&, const ImagePair&) = default;
};

// A batch that cannot run as asked: the output folder is an input folder or
// not a folder, or two pairs would write the same file or one would write a
// file that another reads. FileName() is the file or folder concerned (empty
// when the message names its files itself).
class PairingError : public std::runtime_error {
 public:
  PairingError(std::string fileName, const std::string& message)
      : std::runtime_error(message), fileName_(std::move(fileName)) {}
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
};

// A TKV file of one folder with no file of the same name in the other.
struct UnpairedFile {
  std::string Path;     // the file that is there
  std::string Message;  // "no file of that name in FOLDER"
};

// The pairs of two folders and the files left without a partner.
struct FolderPairing {
  std::vector<ImagePair> Pairs;
  std::vector<UnpairedFile> Unpaired;
};

// The folder-pairing rule of every front end. The TKV files (names ending in
// ".tkv", any case; folders excepted) of `folder1` and `folder2` pair up by
// exact name, sorted by name, each written under its name into `outputFolder`.
// A name found in only one of the folders is an unpaired file, which a batch
// reports as a failure; other files are left alone. Makes nothing: the output
// folder is made by MakeOutputFolder once the work can start.
//
// Throws PairingError when `outputFolder` is, or resolves to, an input folder
// (symbolic links, "." and ".." followed), when it or a folder on its path
// exists but is not a folder, or when two pairs would write the same file or
// one would write a file another reads (files reached through links);
// IoError when an input folder cannot be read.
FolderPairing PairFolders(const std::string& folder1, const std::string& folder2,
                          const std::string& outputFolder);

// Whether `outputFolder` is, or resolves to, `folder1` or `folder2`.
bool IsAnInputFolder(const std::string& outputFolder, const std::string& folder1,
                     const std::string& folder2);

// Makes `folder` and any folder missing above it. Throws PairingError when it
// or a folder on its path exists but is not a folder, IoError when it cannot
// be made.
void MakeOutputFolder(const std::string& folder);

// Which file of a pair another pair's output is.
enum class PairRole { Image1, Image2, Output };

// Two pairs of a batch that must not run together: `writer` writes the file
// that `other` also writes (role Output) or reads (role Image1 or Image2).
// `other` may be `writer` itself when a pair writes over its own input.
struct PairConflict {
  std::size_t Writer = 0, Other = 0;
  PairRole Role = PairRole::Output;
};

// The first conflict of a batch, in the order of its pairs, or nothing. Files
// are compared as the system resolves them, by FileIdentity
// (core/FileIdentity.h): a hard link or a symbolic link to a file is that file.
std::optional<PairConflict> FindPairConflict(const std::vector<ImagePair>& pairs);

// The conflict in words, each pair named by `pairName` ("line 5"):
//   "line 5 writes 'd.tkv', which line 2 also writes"
//   "line 5 writes 'a.tkv', which line 3 reads as IMAGE1"
std::string PairConflictMessage(const PairConflict& conflict, const std::vector<ImagePair>& pairs,
                                const std::function<std::string(std::size_t)>& pairName);

}  // namespace tkv
