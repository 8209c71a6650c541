#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>

#include "IoError.h"
#include "TestFiles.h"
#include "TkvFile.h"

namespace tkv {
namespace {

using testing::FolderEntries;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// A file whose header bytes are 0, 1, 2, ... and whose count i is (i * 7919) mod 65536.
std::vector<std::uint8_t> PatternFile(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size && i < TkvHeaderSize; ++i)
    bytes[i] = static_cast<std::uint8_t>(i);
  for (std::size_t i = TkvHeaderSize; i + 1 < size; i += 2) {
    const std::uint16_t count = static_cast<std::uint16_t>((i - TkvHeaderSize) / 2 * 7919);
    bytes[i] = static_cast<std::uint8_t>(count >> 8);
    bytes[i + 1] = static_cast<std::uint8_t>(count);
  }
  if (size % 2 == 1 && size > TkvHeaderSize) bytes[size - 1] = 0xAB;
  return bytes;
}

std::uint16_t PatternCount(int index) {
  return static_cast<std::uint16_t>(index * 7919);
}

constexpr std::uint16_t Before = 4242;  // what the plane holds before a read

struct SizeCase {
  const char* name;
  std::size_t size;
  bool keepHeader;
  int countsRead;
  bool endedEarly;
  int missingY, missingX;
};

// GoogleTest would otherwise print the struct's bytes, padding included.
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadBySize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ReadBySize, ReadsWhatTheFileHoldsAndLeavesTheRest) {
  const SizeCase& c = GetParam();
  TempFolder folder;
  const std::string name = folder.File("image.tkv");
  WriteBytes(name, PatternFile(c.size));

  auto plane = std::make_unique<CountPlane>();
  std::fill_n(plane->MutableData(), PlaneSize, Before);
  HeaderBlock header;
  header.fill(0xEE);

  const TkvReadResult result =
      ReadTkvFile(name, *plane, c.keepHeader ? KeepHeader(header) : SkipHeader);

  EXPECT_EQ(result.EndedEarly, c.endedEarly);
  if (c.endedEarly) {
    EXPECT_EQ(result.FirstMissingY, c.missingY);
    EXPECT_EQ(result.FirstMissingX, c.missingX);
  }
  PlaneStats expected;
  for (int i = 0; i < PlaneSize; ++i) {
    const std::uint16_t want = i < c.countsRead ? PatternCount(i) : Before;
    ASSERT_EQ(plane->Data()[i], want) << "count " << i;
    if (i < c.countsRead) AccumulateCount(expected, want);
  }
  EXPECT_EQ(result.Stats, expected);
  for (int i = 0; i < TkvHeaderSize; ++i)
    ASSERT_EQ(header[i], c.keepHeader ? i : 0xEE) << "header byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ReadBySize,
    ::testing::Values(SizeCase{"Complete", 614656, true, PlaneSize, false, 0, 0},
                      SizeCase{"ExtraBytesIgnored", 700000, true, PlaneSize, false, 0, 0},
                      SizeCase{"OddByteIgnored", 614657, true, PlaneSize, false, 0, 0},
                      SizeCase{"LacksLastCount", 614655, true, PlaneSize - 1, true, 480, 640},
                      SizeCase{"HeaderOnly", 256, true, 0, true, 1, 1},
                      SizeCase{"HeaderAndOddByte", 257, true, 0, true, 1, 1},
                      SizeCase{"EndsInSecondRow", 256 + 2 * 645, true, 645, true, 2, 6},
                      SizeCase{"SkippedHeaderComplete", 614656, false, PlaneSize, false, 0, 0},
                      SizeCase{"SkippedShortHeader", 100, false, 0, true, 1, 1},
                      SizeCase{"SkippedEmptyFile", 0, false, 0, true, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadTkvFile, ShortHeaderLeavesTheKeptHeaderAndPlaneAsTheyWere) {
  for (std::size_t size : {0u, 100u, 255u}) {
    TempFolder folder;
    const std::string name = folder.File("short.tkv");
    WriteBytes(name, PatternFile(size));
    auto plane = std::make_unique<CountPlane>();
    plane->Set(1, 1, 7);
    HeaderBlock header;
    header.fill(0xEE);
    try {
      ReadTkvFile(name, *plane, KeepHeader(header));
      FAIL() << "no error for " << size << " bytes";
    } catch (const IoError& e) {
      EXPECT_EQ(e.Code(), ReadBeyondEndOfFile);
      EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
    HeaderBlock untouched;
    untouched.fill(0xEE);
    EXPECT_EQ(header, untouched) << size << " bytes";
    EXPECT_EQ(plane->At(1, 1), 7);
  }
}

TEST(ReadTkvFile, CountsAreBigEndian) {
  TempFolder folder;
  std::vector<std::uint8_t> bytes(TkvFileSize, 0);
  bytes[256] = 0x01, bytes[257] = 0x02;  // [1, 1] = 258
  bytes[258] = 0x00, bytes[259] = 0x01;  // [2, 1] = 1
  bytes[260] = 0x01, bytes[261] = 0x00;  // [3, 1] = 256
  WriteBytes(folder.File("a.tkv"), bytes);
  auto plane = std::make_unique<CountPlane>();
  const TkvReadResult result = ReadTkvFile(folder.File("a.tkv"), *plane, SkipHeader);
  EXPECT_EQ(plane->At(1, 1), 258);
  EXPECT_EQ(plane->At(2, 1), 1);
  EXPECT_EQ(plane->At(3, 1), 256);
  EXPECT_EQ(result.Stats.NonZeroCount, 3);
  EXPECT_EQ(result.Stats.TotalPhotons, 515.0);
}

TEST(WriteTkvFile, WritesHeaderThenBigEndianCounts) {
  TempFolder folder;
  auto plane = std::make_unique<CountPlane>();
  plane->Set(1, 1, 258);
  plane->Set(640, 480, 65535);
  HeaderBlock zeros{};
  WriteTkvFile(folder.File("out.tkv"), zeros, *plane);
  const auto bytes = ReadBytes(folder.File("out.tkv"));
  ASSERT_EQ(bytes.size(), 614656u);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + 256, [](auto b) { return b == 0; }));
  EXPECT_EQ(bytes[256], 0x01);
  EXPECT_EQ(bytes[257], 0x02);
  EXPECT_EQ(bytes[614654], 0xFF);
  EXPECT_EQ(bytes[614655], 0xFF);
}

TEST(TkvFile, ReadThenWriteIsByteExact) {
  TempFolder folder;
  std::vector<std::uint8_t> original = PatternFile(700000);  // extra bytes are not kept
  WriteBytes(folder.File("in.tkv"), original);
  auto plane = std::make_unique<CountPlane>();
  HeaderBlock header{};
  ReadTkvFile(folder.File("in.tkv"), *plane, KeepHeader(header));
  WriteTkvFile(folder.File("out.tkv"), header, *plane);
  original.resize(TkvFileSize);
  EXPECT_EQ(ReadBytes(folder.File("out.tkv")), original);

  // And back again: as Image 1 and as Image 2.
  auto again = std::make_unique<CountPlane>();
  HeaderBlock headerAgain{};
  ReadTkvFile(folder.File("out.tkv"), *again, KeepHeader(headerAgain));
  EXPECT_EQ(*again, *plane);
  EXPECT_EQ(headerAgain, header);
  auto asImage2 = std::make_unique<CountPlane>();
  ReadTkvFile(folder.File("out.tkv"), *asImage2, SkipHeader);
  EXPECT_EQ(*asImage2, *plane);
}

struct ReadErrorCase {
  const char* name;
  const char* path;  // relative to a fresh folder holding a sub-folder "sub"
  int code;
  const char* message;
};

void PrintTo(const ReadErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadErrors : public ::testing::TestWithParam<ReadErrorCase> {};

TEST_P(ReadErrors, ReportTheRunTimesCode) {
  TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "sub");
  auto plane = std::make_unique<CountPlane>();
  plane->Set(1, 1, 9);
  HeaderBlock header;
  header.fill(0x11);
  try {
    ReadTkvFile(folder.File(GetParam().path), *plane, KeepHeader(header));
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.Code(), GetParam().code);
    EXPECT_STREQ(e.what(), GetParam().message);
  }
  EXPECT_EQ(plane->At(1, 1), 9);
  EXPECT_EQ(header[0], 0x11);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadErrors,
    ::testing::Values(ReadErrorCase{"MissingFile", "missing.tkv", 2, "File not found"},
                      ReadErrorCase{"MissingFolder", "nofolder/a.tkv", 3, "Invalid filename"},
                      ReadErrorCase{"Folder", "sub", 5, "File access denied"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadTkvFile, UnreadableFileIsAccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempFolder folder;
  WriteBytes(folder.File("locked.tkv"), PatternFile(TkvFileSize));
  ::chmod(folder.File("locked.tkv").c_str(), 0);
  auto plane = std::make_unique<CountPlane>();
  try {
    ReadTkvFile(folder.File("locked.tkv"), *plane, SkipHeader);
    FAIL();
  } catch (const IoError& e) {
    EXPECT_EQ(e.Code(), FileAccessDenied);
  }
}

TEST(WriteTkvFile, DiskFullIsReported) {
  auto plane = std::make_unique<CountPlane>();
  try {
    WriteTkvFile("/dev/full", HeaderBlock{}, *plane);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.Code(), DiskFull);
    EXPECT_STREQ(e.what(), "Disk full");
  }
}

TEST(WriteTkvFile, ErrorsOfTargets) {
  TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "sub");
  auto plane = std::make_unique<CountPlane>();
  auto codeOf = [&](const std::string& path) {
    try {
      WriteTkvFile(path, HeaderBlock{}, *plane);
    } catch (const IoError& e) {
      return e.Code();
    }
    return 0;
  };
  EXPECT_EQ(codeOf(folder.File("sub")), FileAccessDenied);
  EXPECT_EQ(codeOf(folder.File("nofolder/a.tkv")), InvalidFilename);
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"sub"});
}

// A save over an existing file that fails midway must leave the old file whole.
// A file-size limit makes the write of the new contents fail after some bytes.
TEST(WriteTkvFile, FailedSaveKeepsTheFormerFile) {
  TempFolder folder;
  const std::string name = folder.File("keep.tkv");
  const std::vector<std::uint8_t> old = PatternFile(TkvFileSize);
  WriteBytes(name, old);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      100000, 100000
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto plane = std::make_unique<CountPlane>();
    try {
      WriteTkvFile(name, HeaderBlock{}, *plane);
    } catch (const IoError& e) {
      ::_exit(e.Code());
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), DiskFull);
  EXPECT_EQ(ReadBytes(name), old);
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"keep.tkv"});
}

TEST(WriteTkvFile, ReplacingKeepsPermissionsAndFollowsLinks) {
  TempFolder folder;
  const std::string real = folder.File("real.tkv");
  WriteBytes(real, {1, 2, 3});
  ::chmod(real.c_str(), 0640);
  std::filesystem::create_symlink(real, folder.File("link.tkv"));

  auto plane = std::make_unique<CountPlane>();
  plane->Set(2, 2, 77);
  WriteTkvFile(folder.File("link.tkv"), HeaderBlock{}, *plane);

  EXPECT_TRUE(std::filesystem::is_symlink(folder.File("link.tkv")));
  EXPECT_EQ(ReadBytes(real).size(), 614656u);
  struct stat info {};
  ::stat(real.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"link.tkv", "real.tkv"}));
}

TEST(WriteTkvFile, WritesInPlaceWhenOnlyTheFileIsWritable) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write in any folder";
  TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "ro");
  const std::string name = (folder.Path() / "ro" / "a.tkv").string();
  WriteBytes(name, {1});
  ::chmod((folder.Path() / "ro").c_str(), 0555);
  auto plane = std::make_unique<CountPlane>();
  WriteTkvFile(name, HeaderBlock{}, *plane);
  ::chmod((folder.Path() / "ro").c_str(), 0755);
  EXPECT_EQ(ReadBytes(name).size(), 614656u);
}

TEST(IoErrorMessage, NamesTheRunTimesCodes) {
  EXPECT_EQ(IoErrorMessage(2), "File not found");
  EXPECT_EQ(IoErrorMessage(3), "Invalid filename");
  EXPECT_EQ(IoErrorMessage(4), "Too many open files");
  EXPECT_EQ(IoErrorMessage(5), "File access denied");
  EXPECT_EQ(IoErrorMessage(100), "Read beyond end of file");
  EXPECT_EQ(IoErrorMessage(101), "Disk full");
  EXPECT_EQ(IoErrorMessage(106), "Invalid numeric input");
  EXPECT_EQ(IoErrorMessage(1117), "I/O error 1117");
}

TEST(IoErrorCodeFromErrno, MapsSystemErrors) {
  EXPECT_EQ(IoErrorCodeFromErrno(ENOENT, "/tmp/none.tkv"), FileNotFound);
  EXPECT_EQ(IoErrorCodeFromErrno(ENOENT, "/no/such/folder/a.tkv"), InvalidFilename);
  EXPECT_EQ(IoErrorCodeFromErrno(EMFILE, "a"), TooManyOpenFiles);
  EXPECT_EQ(IoErrorCodeFromErrno(EACCES, "a"), FileAccessDenied);
  EXPECT_EQ(IoErrorCodeFromErrno(EISDIR, "a"), FileAccessDenied);
  EXPECT_EQ(IoErrorCodeFromErrno(ENOSPC, "a"), DiskFull);
  EXPECT_EQ(IoErrorMessage(IoErrorCodeFromErrno(EIO, "a")), "I/O error 1117");
  EXPECT_EQ(IoErrorMessage(IoErrorCodeFromErrno(ESPIPE, "a")), "I/O error 29");
}

}  // namespace
}  // namespace tkv
