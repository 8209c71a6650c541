/*
 * Checks reading and writing of image files made of a 256-byte header and 640 by 480 big-endian
 * 16-bit counts, 614656 bytes in total. Most tests put a known pattern or marker values in a file,
 * plane or header, make one call, and then compare what was replaced with what had to stay. Reads
 * from disk and decoding from memory are run through the same checks. Other tests cover pipes,
 * devices, refused access and a full disk, where the outcome is an error code and, for reads, an
 * untouched plane.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/FileDescriptor.h"
#include "core/IoError.h"
#include "core/TkvCodec.h"
#include "core/TkvFile.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/WaitingReader.h"

namespace tkv {
namespace {

using testing::CanSwitchUser;
using testing::ChildOutcome;
using testing::FolderEntries;
using testing::ReadBytes;
using testing::RunInChild;
using testing::Saver;
using testing::TempFolder;
using testing::WriteBytes;

// A file whose header bytes are 0, 1, 2, ... and whose count i is (i * 7919) mod 65536.
std::vector<std::uint8_t> PatternFile(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // Bounded by the file's size as well, so that a file shorter than a header can be made.
  for (std::size_t i = 0; i < size && i < TkvHeaderSize; ++i)
    bytes[i] = static_cast<std::uint8_t>(i);
  // Only whole counts are written, hence the test on i + 1. The product is cut to 16 bits: count 9
  // is 71271 - 65536 = 5735, stored as 0x16, 0x67. As 7919 is odd, a value comes back only after
  // 65536 counts, so a read shifted by a few counts can't go unnoticed.
  for (std::size_t i = TkvHeaderSize; i + 1 < size; i += 2) {
    const std::uint16_t count = static_cast<std::uint16_t>((i - TkvHeaderSize) / 2 * 7919);
    bytes[i] = static_cast<std::uint8_t>(count >> 8);
    bytes[i + 1] = static_cast<std::uint8_t>(count);
  }
  // An odd size leaves one byte that belongs to no whole count. It is not zero, so a reader that
  // made a count of it would fail the check that the rest of the plane is zero.
  if (size % 2 == 1 && size > TkvHeaderSize) bytes[size - 1] = 0xAB;
  return bytes;
}

std::uint16_t PatternCount(int index) {
  return static_cast<std::uint16_t>(index * 7919);
}

// Any value but zero would do: a count the read forgot to clear then differs from one it cleared.
constexpr std::uint16_t Before = 4242;  // what the plane holds before a read

// The missing position is given as row, then column, both from 1, and is compared only when the
// file ends early. With 645 counts the first row takes 640 and the second 5, so the first missing
// count is at row 2, column 6.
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

// Reading a file and decoding its bytes in memory follow the same rules.
enum class Source { File, Memory };

// Gives both ways in one signature, so that a test can loop over them. For memory the file is
// first read whole by the test's own helper, not by the code under test.
TkvReadResult ReadFrom(Source source, const std::string& name, CountPlane& plane,
                       HeaderChoice header) {
  if (source == Source::File) return ReadTkvFile(name, plane, header);
  return DecodeTkv(ReadBytes(name), plane, header);
}

constexpr Source Sources[] = {Source::File, Source::Memory};

std::string SourceName(Source source) {
  return source == Source::File ? "read from a file" : "decoded in memory";
}

TEST_P(ReadBySize, ReadsWhatTheFileHoldsAndZeroesTheRest) {
  const SizeCase& c = GetParam();
  TempFolder folder;
  const std::string name = folder.File("image.tkv");
  WriteBytes(name, PatternFile(c.size));

  for (const Source source : Sources) {
    SCOPED_TRACE(SourceName(source));
    auto plane = std::make_unique<CountPlane>();
    // Filling the plane first matters for short files, where the part the file doesn't reach must
    // end up zero and not keep its old contents.
    std::fill_n(plane->MutableData(), PlaneSize, Before);
    HeaderBlock header;
    // When the header is skipped these bytes must survive; when it is kept, they must give way to
    // 0, 1, 2 and so on.
    header.fill(0xEE);

    const TkvReadResult result =
        ReadFrom(source, name, *plane, c.keepHeader ? KeepHeader(header) : SkipHeader);

    EXPECT_EQ(result.EndedEarly, c.endedEarly);
    if (c.endedEarly) {
      EXPECT_EQ(result.FirstMissingY, c.missingY);
      EXPECT_EQ(result.FirstMissingX, c.missingX);
    }
    // Built up in the loop below from the counts the file holds. The zeros filled in after an
    // early end are left out, so the result's statistics must describe the file and not the padded
    // plane.
    PlaneStats expected;
    for (int i = 0; i < PlaneSize; ++i) {
      const std::uint16_t want = i < c.countsRead ? PatternCount(i) : 0;
      // Asserted so that the first wrong count ends the test; a shifted read would otherwise print
      // thousands of failures.
      ASSERT_EQ(plane->Data()[i], want) << "count " << i;
      if (i < c.countsRead) AccumulateCount(expected, want);
    }
    EXPECT_EQ(result.Stats, expected);
    for (int i = 0; i < TkvHeaderSize; ++i)
      ASSERT_EQ(header[i], c.keepHeader ? i : 0xEE) << "header byte " << i;
  }
}

// A complete file is 256 + 2 * 307200 = 614656 bytes. One byte less loses the whole last count, at
// row 480, column 640. With the header skipped, a file of 100 bytes or none is no error but an
// image that ends at its first count; the kept header is what makes such a file fail, as the next
// test shows.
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

// A short header is an error that changes nothing: the kept header is not
// partly replaced by the words the input holds, and no count is stored.
TEST(ReadTkvFile, ShortHeaderLeavesTheKeptHeaderAndPlaneAsTheyWere) {
  // The sizes run from nothing to one byte short of a header.
  for (std::size_t size : {0u, 100u, 255u}) {
    TempFolder folder;
    const std::string name = folder.File("short.tkv");
    WriteBytes(name, PatternFile(size));
    for (const Source source : Sources) {
      SCOPED_TRACE(SourceName(source) + ", " + std::to_string(size) + " bytes");
      auto plane = std::make_unique<CountPlane>();
      plane->Set(1, 1, 7);
      HeaderBlock header;
      header.fill(0xEE);
      try {
        ReadFrom(source, name, *plane, KeepHeader(header));
        // Records the failure without leaving the test, so the header and the plane are still
        // checked afterwards.
        ADD_FAILURE() << "no error";
      } catch (const IoError& e) {
        EXPECT_EQ(e.Code(), ReadBeyondEndOfFile);
        EXPECT_STREQ(e.what(), "Read beyond end of file");
        // Bytes decoded in memory have no file to name, so the error carries an empty name.
        EXPECT_EQ(e.FileName(), source == Source::File ? name : "");
      }
      HeaderBlock untouched;
      untouched.fill(0xEE);
      EXPECT_EQ(header, untouched);
      EXPECT_EQ(plane->At(1, 1), 7);
    }
  }
}

// The second and third counts are each other's bytes swapped, 1 and 256, so reading in the wrong
// order would exchange them. The sum is 258 + 1 + 256 = 515.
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
  // The last position, column first, with the largest count: it must fill the final two bytes of
  // the file.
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
  // Encoding in memory has to give the same bytes as writing the file.
  EXPECT_EQ(EncodeTkv(zeros, *plane), bytes);
}

TEST(TkvFile, ReadThenWriteIsByteExact) {
  TempFolder folder;
  std::vector<std::uint8_t> original = PatternFile(700000);  // extra bytes are not kept
  WriteBytes(folder.File("in.tkv"), original);
  auto plane = std::make_unique<CountPlane>();
  HeaderBlock header{};
  ReadTkvFile(folder.File("in.tkv"), *plane, KeepHeader(header));
  WriteTkvFile(folder.File("out.tkv"), header, *plane);
  // Cuts the expected bytes from 700000 to 614656, because only the header and the counts are
  // written back.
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

// An expected failure: the code and the message are checked together, since callers can see either
// one.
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
  // A marker in the plane, like the 0x11 in the header below; both are checked after the error to
  // show that a failed open stores nothing.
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

// A missing file and a missing folder on the way to it have different codes, 2 and 3. A folder
// given as the file itself counts as access denied.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadErrors,
    ::testing::Values(ReadErrorCase{"MissingFile", "missing.tkv", 2, "File not found"},
                      ReadErrorCase{"MissingFolder", "nofolder/a.tkv", 3, "Invalid filename"},
                      ReadErrorCase{"Folder", "sub", 5, "File access denied"}),
    [](const auto& info) { return std::string(info.param.name); });

// Run as a user without read permission: root would read the file anyway.
TEST(ReadTkvFile, UnreadableFileIsAccessDenied) {
  TempFolder folder;
  // The child may run as another user, who has to get through the folder; otherwise the refusal
  // could come from the folder and not from the file.
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
  const std::string name = folder.File("locked.tkv");
  WriteBytes(name, PatternFile(TkvFileSize));
  ASSERT_EQ(::chmod(name.c_str(), 0200), 0);  // its owner may write but not read
  // Hands the file to the user the child will run as, so that the owner's permission bits, write
  // without read, are the ones that apply. If switching isn't possible, the test's own user
  // already owns the file.
  if (CanSwitchUser()) {
    ASSERT_EQ(::chown(name.c_str(), Saver().Uid, Saver().Gid), 0);
  }
  const ChildOutcome outcome = RunInChild(
      [&] {
        auto plane = std::make_unique<CountPlane>();
        try {
          ReadTkvFile(name, *plane, SkipHeader);
        } catch (const IoError& e) {
          return e.Code();
        }
        // Reached only if the read succeeded; 0 then differs from the expected code and fails the
        // test.
        return 0;
      },
      /*unprivileged=*/true);
  EXPECT_EQ(outcome, (ChildOutcome{FileAccessDenied, 0}));
}

// Devices: /dev/zero gives one all-zero image and the read stops there;
// /dev/null is an empty file.
struct DeviceCase {
  // For a case with a code, endedEarly is not looked at, because the read throws and returns no
  // result.
  const char* name;
  const char* path;
  bool keepHeader;
  int code;  // an IoError, or 0
  bool endedEarly;
};

class ReadDevices : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(ReadDevices, ReadLikeFiles) {
  const DeviceCase& c = GetParam();
  auto plane = std::make_unique<CountPlane>();
  std::fill_n(plane->MutableData(), PlaneSize, Before);
  HeaderBlock header;
  header.fill(0xEE);
  try {
    const TkvReadResult result =
        ReadTkvFile(c.path, *plane, c.keepHeader ? KeepHeader(header) : SkipHeader);
    // Getting here means nothing was thrown, so a case that expects an error fails at this line.
    ASSERT_EQ(c.code, 0);
    EXPECT_EQ(result.EndedEarly, c.endedEarly);
    if (c.endedEarly) {
      EXPECT_EQ(result.FirstMissingY, 1);
      EXPECT_EQ(result.FirstMissingX, 1);
    }
    // An image of zeros, whether read from the device or filled in, must leave the statistics as
    // they start out.
    EXPECT_EQ(result.Stats, PlaneStats{});
    EXPECT_TRUE(
        std::all_of(plane->Data(), plane->Data() + PlaneSize, [](auto v) { return v == 0; }));
    if (c.keepHeader) {
      EXPECT_EQ(header, HeaderBlock{});
    }
  } catch (const IoError& e) {
    EXPECT_EQ(e.Code(), c.code);
    // The kept header can't be filled from an empty device, and that error must come before the
    // plane is touched.
    EXPECT_EQ(plane->At(1, 1), Before);
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, ReadDevices,
                         ::testing::Values(DeviceCase{"ZeroAsImage1", "/dev/zero", true, 0, false},
                                           DeviceCase{"ZeroAsImage2", "/dev/zero", false, 0, false},
                                           DeviceCase{"NullAsImage2", "/dev/null", false, 0, true},
                                           DeviceCase{"NullAsImage1", "/dev/null", true,
                                                      ReadBeyondEndOfFile, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pipe is read to its real end: a writer that pauses after 1000 bytes, or
// one that opens the FIFO only after the reader started, delivers the whole
// image; a writer that closes early gives a file that ends early.
TEST(ReadTkvFile, PipeIsReadToItsEndHoweverItsWriterPauses) {
  const std::vector<std::uint8_t> file = PatternFile(TkvFileSize);
  const std::string bytes(file.begin(), file.end());
  // The first piece is sent before the pause and the rest after it. The field sent is the total,
  // from which the expected end of the image is worked out. A late writer has nothing to send
  // before the pause, so its first piece is empty.
  const struct {
    const char* what;
    std::string first, rest;
    bool lateWriter;
    std::size_t sent;
  } cases[] = {
      {"a pause after 1000 bytes", bytes.substr(0, 1000), bytes.substr(1000), false, file.size()},
      {"a writer that comes late", "", bytes, true, file.size()},
      {"a late writer that stops after 1000 bytes", "", bytes.substr(0, 1000), true, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string fifo = folder.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto plane = std::make_unique<CountPlane>();
    HeaderBlock header{};
    TkvReadResult result;
    std::string failure;
    EXPECT_TRUE(testing::ReadFromAPausingWriter(
        fifo, c.first, c.rest,
        [&] {
          // The read runs inside the helper, so an exception is kept here as text; the check after
          // the call then shows its message.
          try {
            result = ReadTkvFile(fifo, *plane, KeepHeader(header));
          } catch (const std::exception& e) {
            failure = e.what();
          }
        },
        c.lateWriter))
        << "the reader took a pause for the end";
    EXPECT_EQ(failure, "");
    EXPECT_EQ(result.EndedEarly, c.sent < file.size());
    // For 1000 bytes this is (1000 - 256) / 2 = 372 counts, after which the plane must be zero.
    // The header is complete in each case, so it is compared in full.
    const int read = static_cast<int>((c.sent - TkvHeaderSize) / 2);
    for (int i = 0; i < PlaneSize; ++i)
      ASSERT_EQ(plane->Data()[i], i < read ? PatternCount(i) : 0) << "count " << i;
    for (int i = 0; i < TkvHeaderSize; ++i) ASSERT_EQ(header[i], i) << "header byte " << i;
  }
}

// On Linux /dev/full can be opened but refuses each write for lack of space, so the error has to
// come from the writing and not from the opening.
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
  // Turns the outcome into a number, with 0 for a write that succeeded, so that each target takes
  // one line.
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
  // Neither failed write may leave anything behind in the folder, be it a partial file or the
  // missing sub-folder.
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"sub"});
}

}  // namespace
}  // namespace tkv
