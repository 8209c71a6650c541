// Series of frames: the order of a folder's frames, list files, the names a
// command line gives, reading frames on demand, and the bad frames each
// refused with its message while nothing changes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "core/FrameSeries.h"
#include "core/LightCurve.h"
#include "core/NaturalOrder.h"
#include "core/RegionPixels.h"
#include "core/SeriesError.h"
#include "core/TkvFile.h"
#include "tests/support/RandomImages.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Unprivileged.h"

namespace tkv {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// A frame of random counts, written as a TKV file with a header that names it.
CountPlane WriteFrame(const std::string& path, std::uint64_t seed) {
  // The seed fixes both the random counts and the first header byte, so writing with the same seed
  // gives the same frame, and a test can tell from the header which file was read. Only the low
  // byte of the seed reaches the header, so seeds that must be told apart there have to stay below
  // 256.
  std::mt19937_64 random(seed);
  CountPlane plane = testing::PoissonImage(2.0, random);
  HeaderBlock header{};
  header[0] = static_cast<std::uint8_t>(seed);
  WriteTkvFile(path, header, plane);
  return plane;
}

// Collects the names in index order, so comparing the result checks the number of frames, their
// names and their order at once.
std::vector<std::string> Names(const FrameSeries& series) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < series.Size(); ++i) names.push_back(series.FrameName(i));
  return names;
}

// A pair of names where Before has to sort strictly ahead of After.
struct OrderCase {
  const char* Before;
  const char* After;
};

TEST(NaturalOrder, NumbersCompareByValueAndTheRestByteByByte) {
  // Some pairs pin the tie-breaks: "f01" and "f1" have the same value, and the one with the
  // leading zero comes first; 'A' is a smaller byte than 'a', so "A10" precedes "a2" before any
  // number is looked at. The 20-digit numbers do not fit in 64 bits, so the comparison cannot rest
  // on converting the digits to a built-in integer of that size.
  const OrderCase cases[] = {
      {"frame2.tkv", "frame10.tkv"},
      {"frame9", "frame10"},
      {"a1b2", "a1b10"},
      {"f001", "f2"},
      {"f01", "f1"},
      {"f1", "f1a"},
      {"A10", "a2"},
      {"x", "x0"},
      {"9", "a"},
      {"f99999999999999999998", "f99999999999999999999"},
      {"", "a"},
  };
  for (const OrderCase& c : cases) {
    EXPECT_TRUE(NaturalLess(c.Before, c.After)) << c.Before << " < " << c.After;
    // The reverse has to be false as well: a sort needs a strict order, and a comparison that
    // holds both ways would leave its result undefined.
    EXPECT_FALSE(NaturalLess(c.After, c.Before)) << c.After << " > " << c.Before;
  }
  // Equal names are not less than each other, the other half of a strict order.
  EXPECT_FALSE(NaturalLess("f12", "f12"));
}

TEST(FrameSeries, AFolderGivesItsTkvFilesInNaturalOrder) {
  // The files hold a single byte and are still listed, so a folder is judged by names and file
  // types alone. The upper-case extension of frame1.TKV counts as well.
  TempFolder folder;
  for (const char* name : {"frame10.tkv", "frame2.tkv", "frame1.TKV", "notes.txt", "frame3.tif"})
    testing::WriteBytes(folder.File(name), {'x'});
  fs::create_directory(folder.File("frame4.tkv"));  // a folder is no frame

  const FrameSeries series = FrameSeries::OfFolder(folder.Path().string());
  const std::string f = folder.Path().string() + "/";
  EXPECT_EQ(Names(series),
            (std::vector<std::string>{f + "frame1.TKV", f + "frame2.tkv", f + "frame10.tkv"}));
}

TEST(FrameSeries, AListNamesOneFrameALineWithCommentsAndBlanks) {
  TempFolder folder;
  const std::string list = folder.File("frames.txt");
  // Spelled as bytes, the text has a comment, a name with blanks around it and a CR LF ending, an
  // empty line, a comment after a tab, and a last line without a newline. Outer blanks and the CR
  // are dropped, while the space inside "a 1.tkv" is part of the name.
  testing::WriteBytes(list,
                      std::vector<std::uint8_t>({'#', ' ', 'c',  '\n', ' ',  'b',  '.', 't', 'k',
                                                 'v', ' ', '\r', '\n', '\n', '\t', '#', 'x', '\n',
                                                 'a', ' ', '1',  '.',  't',  'k',  'v'}));
  EXPECT_EQ(Names(FrameSeries::OfList(list)), (std::vector<std::string>{"b.tkv", "a 1.tkv"}));
}

// The names of a command line, each by what it is, one series in order.
TEST(FrameSeries, OpenSeriesTakesFoldersListsAndFramesInOrder) {
  TempFolder folder;
  fs::create_directory(folder.File("d"));
  for (const char* name : {"d/f2.tkv", "d/f1.tkv", "single.tkv"})
    testing::WriteBytes(folder.File(name), {'x'});
  const std::string list = folder.File("list.lst");
  const std::string text = "one.tkv\ntwo.tkv\n";
  testing::WriteBytes(list, {text.begin(), text.end()});

  // The last name does not exist, and neither do the two in the list. Making a series does not
  // open its frames, so such names are accepted here and would fail only when the frame is read.
  const std::vector<std::string> names = {folder.File("single.tkv"), folder.File("d"), list,
                                          folder.File("missing.tkv")};
  const FrameSeries series = OpenSeries(names);
  // The folder is expanded in its own natural order, f1 before f2, but stays at its place between
  // the other names; the series as a whole is not sorted.
  EXPECT_EQ(Names(series),
            (std::vector<std::string>{folder.File("single.tkv"), folder.File("d") + "/f1.tkv",
                                      folder.File("d") + "/f2.tkv", "one.tkv", "two.tkv",
                                      folder.File("missing.tkv")}));
}

TEST(FrameSeries, FramesAreReadOnDemandExactlyAndAddedToASum) {
  TempFolder folder;
  const CountPlane one = WriteFrame(folder.File("a1.tkv"), 1);
  const CountPlane two = WriteFrame(folder.File("a2.tkv"), 2);
  const FrameSeries series = FrameSeries::OfFolder(folder.Path().string());
  ASSERT_EQ(series.Size(), 2u);

  CountPlane plane;
  HeaderBlock header{};
  // Indices count from 0, so index 1 is a2.tkv, whose header starts with its seed, 2.
  series.Read(1, plane, &header);
  EXPECT_EQ(plane, two);
  EXPECT_EQ(header[0], 2);

  // Starting from 7 and not 0 shows a read that overwrites the sum where it should add to it.
  std::vector<std::uint32_t> sum(PlaneSize, 7);
  series.AddTo(0, sum.data());
  series.AddTo(1, sum.data());
  for (int i = 0; i < PlaneSize; ++i)
    ASSERT_EQ(sum[i], 7u + one.Data()[i] + two.Data()[i]) << "pixel " << i;
}

// Reading the pixels of regions alone gives those pixels as a whole read does.
TEST(FrameSeries, ThePixelsOfRegionsReadAloneAreTheFramesPixels) {
  TempFolder folder;
  const CountPlane frame = WriteFrame(folder.File("a.tkv"), 5);
  const FrameSeries series = FrameSeries::OfFiles({folder.File("a.tkv")});
  // The spans are merged into one list before the read, so the pixels of all three shapes come
  // from a single call.
  const PixelSpans pixels = UnionOfSpans(std::vector<PixelSpans>{
      ShapeSpans(CircleShape{{100, 50}, 20}), ShapeSpans(BoxShape{{600, 470}, 100, 40, 30}),
      ShapeSpans(PolygonShape{{{1, 1}, {640, 1}, {320, 10}}})});
  CountPlane plane;
  series.ReadPixels(0, plane, pixels);
  // X1 is the last pixel of a span, not one past it. Only pixels within the spans are compared;
  // the test asks nothing of the rest of the plane.
  for (const PixelSpan& span : pixels)
    for (int x = span.X0; x <= span.X1; ++x)
      ASSERT_EQ(plane.Data()[CountPlane::IndexOf(x, span.Y)],
                frame.Data()[CountPlane::IndexOf(x, span.Y)])
          << x << ", row " << span.Y;
  // The file is cut after the series was made, so the length has to be checked at the read itself.
  // Reading only some pixels must not let a frame that ends early pass.
  fs::resize_file(folder.File("a.tkv"), 700);
  EXPECT_THROW(series.ReadPixels(0, plane, pixels), SeriesError);
}

// A bad frame: what makes it, the code and message it gives, and a frame
// and sum that stay as they were.
struct BadFrameCase {
  const char* Name;
  std::function<void(const std::string& path)> Make;
  SeriesErrorCode Code;
  std::string Message;
};

TEST(FrameSeries, EveryBadFrameIsRefusedByNumberAndNameAndChangesNothing) {
  // The pipe has no writer, and opening a pipe for reading normally waits for one, so a read that
  // opened it that way before looking at its type would hang the test instead of failing it.
  const std::vector<BadFrameCase> cases = {
      {"short",
       [](const std::string& p) { testing::WriteBytes(p, std::vector<std::uint8_t>(1000)); },
       SeriesErrorCode::FrameShort, "ends early: 1000 of 614656 bytes"},
      {"missing", [](const std::string&) {}, SeriesErrorCode::Unreadable, "File not found"},
      {"folder", [](const std::string& p) { fs::create_directory(p); },
       SeriesErrorCode::FrameIsFolder, "is a folder, not a frame"},
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       SeriesErrorCode::FrameNotAFile,
       "is not a regular file (a pipe or a device cannot be read again)"},
  };
  for (const BadFrameCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder folder;
    WriteFrame(folder.File("good.tkv"), 3);
    const std::string bad = folder.File("bad");
    c.Make(bad);
    // Listed in a file, as a list names a folder or a pipe.
    const std::string text = folder.File("good.tkv") + "\n" + bad + "\n";
    // The good frame is listed first, so the bad one has index 1 and must be reported as frame 2.
    // A mix-up of index and number would show.
    testing::WriteBytes(folder.File("list"), {text.begin(), text.end()});
    const FrameSeries series = FrameSeries::OfList(folder.File("list"));

    // The plane and the sum start with known contents that are not blank, so a refused read that
    // had cleared or partly filled them would be seen below.
    CountPlane plane = testing::FilledBlock(1, 1, 10, 10, 9);
    const CountPlane before = plane;
    std::vector<std::uint32_t> sum(PlaneSize, 5);
    // Each way of reading a frame has to refuse it with the same error, so all three run against
    // the same bad file.
    for (int way = 0; way < 3; ++way) {
      try {
        if (way == 0)
          series.Read(1, plane);
        else if (way == 1)
          series.AddTo(1, sum.data());
        else
          series.ReadPixels(1, plane, ShapeSpans(CircleShape{{10, 10}, 3}));
        // ADD_FAILURE records the failure and goes on, so the remaining ways and cases are still
        // tried.
        ADD_FAILURE() << "read a bad frame";
      } catch (const SeriesError& e) {
        EXPECT_EQ(e.Code(), c.Code);
        EXPECT_EQ(e.what(), c.Message);
        EXPECT_EQ(e.Frame(), 2u);
        EXPECT_EQ(e.FileName(), bad);
        EXPECT_EQ(SeriesErrorText(e), "frame 2: " + c.Message);
        EXPECT_TRUE(e.Skippable());
      }
    }
    // Compared once after all three ways, since none of them may leave a trace.
    EXPECT_EQ(plane, before);
    EXPECT_TRUE(std::all_of(sum.begin(), sum.end(), [](std::uint32_t v) { return v == 5; }));
  }
}

TEST(FrameSeries, AFrameThatMayNotBeReadIsRefusedAsTheUserSeesIt) {
  TempFolder folder;
  WriteFrame(folder.File("locked.tkv"), 4);
  // Mode 0600 lets only the owner read the file, so the refusal can be seen only by a process
  // running as another user.
  ASSERT_EQ(::chmod(folder.File("locked.tkv").c_str(), 0600), 0);
  const FrameSeries series = FrameSeries::OfFiles({folder.File("locked.tkv")});
  // The child answers with a number: 0 for the expected refusal, 2 for a different error, 1 if the
  // frame could be read.
  const auto outcome = testing::RunInChild(
      [&] {
        CountPlane plane;
        try {
          series.Read(0, plane);
        } catch (const SeriesError& e) {
          return e.Code() == SeriesErrorCode::Unreadable &&
                         std::string(e.what()) == "File access denied"
                     ? 0
                     : 2;
        }
        return 1;
      },
      testing::CanSwitchUser());
  // Where the user cannot be switched, the child still has the right to read the file, so the
  // successful read, 1, is the expected answer.
  EXPECT_EQ(outcome.Value, testing::CanSwitchUser() ? 0 : 1);
}

// Names prepares the folder and returns what is passed to OpenSeries. The first name has to be the
// one at fault, as the error is checked against it.
struct SeriesProblemCase {
  const char* Name;
  std::function<std::vector<std::string>(TempFolder&)> Names;
  SeriesErrorCode Code;
  std::string Message;
};

TEST(FrameSeries, SeriesThatCannotBeMadeAreRefusedWithTheirMessage) {
  const std::vector<SeriesProblemCase> cases = {
      {"folder without frames",
       [](TempFolder& f) {
         fs::create_directory(f.File("empty"));
         testing::WriteBytes(f.File("empty/a.txt"), {'x'});
         return std::vector<std::string>{f.File("empty")};
       },
       SeriesErrorCode::EmptyFolder, "holds no frame (no .tkv file)"},
      {"list without frames",
       [](TempFolder& f) {
         const std::string text = "# nothing\n\n";
         testing::WriteBytes(f.File("l.txt"), {text.begin(), text.end()});
         return std::vector<std::string>{f.File("l.txt")};
       },
       SeriesErrorCode::EmptyList, "names no frame"},
      {"list with a NUL byte",
       [](TempFolder& f) {
         testing::WriteBytes(f.File("l.txt"), {'a', '\n', 'b', 0, '\n'});
         return std::vector<std::string>{f.File("l.txt")};
       },
       SeriesErrorCode::BadList, "is not a list of frames: line 2 holds a NUL byte"},
      {"missing list", [](TempFolder& f) { return std::vector<std::string>{f.File("none.txt")}; },
       SeriesErrorCode::Unreadable, "File not found"},
  };
  for (const SeriesProblemCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder folder;
    const std::vector<std::string> names = c.Names(folder);
    try {
      // A missing .txt name fails here, although a missing .tkv name is accepted: a list has to be
      // read to make the series, a frame does not.
      OpenSeries(names);
      ADD_FAILURE() << "made a series";
    } catch (const SeriesError& e) {
      EXPECT_EQ(e.Code(), c.Code);
      EXPECT_EQ(e.what(), c.Message);
      EXPECT_EQ(e.FileName(), names.front());
      // Frames are numbered from 1, so 0 says that the error belongs to no single frame.
      EXPECT_EQ(e.Frame(), 0u);
    }
  }
}

// Message stays empty for a range that is accepted.
struct RangeCase {
  FrameRange Asked;
  std::size_t Frames;
  std::optional<FrameRange> Expected;  // nothing: refused
  std::string Message;
};

TEST(FrameRange, IsCheckedAgainstTheSeries) {
  // A Last of 0 stands for the last frame of the series, so {1, 0} of 10 becomes 1..10. It is
  // filled in before the check: {11, 0} turns into 11..10 and is refused as outside the series,
  // not as reversed like {7, 3}.
  const RangeCase cases[] = {
      {{1, 0}, 10, FrameRange{1, 10}, ""},
      {{3, 7}, 10, FrameRange{3, 7}, ""},
      {{10, 10}, 10, FrameRange{10, 10}, ""},
      {{0, 5}, 10, std::nullopt, "frames 0..5 are not within 1..10"},
      {{5, 11}, 10, std::nullopt, "frames 5..11 are not within 1..10"},
      {{11, 0}, 10, std::nullopt, "frames 11..10 are not within 1..10"},
      {{7, 3}, 10, std::nullopt, "frames 7..3: the first comes after the last"},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.Message);
    if (c.Expected) {
      const FrameRange range = c.Asked.Within(c.Frames);
      EXPECT_EQ(range.First, c.Expected->First);
      EXPECT_EQ(range.Last, c.Expected->Last);
      continue;
    }
    try {
      c.Asked.Within(c.Frames);
      ADD_FAILURE() << "accepted";
    } catch (const SeriesError& e) {
      EXPECT_EQ(e.Code(), SeriesErrorCode::BadRange);
      EXPECT_EQ(e.what(), c.Message);
    }
  }
}

struct BinCase {
  FrameRange Range;
  Binning Bins;
  std::vector<BinFrames> Rows;
};

TEST(LightCurveRows, BinsAndMovingSumsCoverTheRange) {
  // Bins that do not divide the range end in a shorter one: 1..7 by 3 gives 1..3, 4..6 and 7..7. A
  // moving window has no partial rows: 2..6 holds five frames, so width 3 gives 5 - 3 + 1 = 3
  // rows.
  const BinCase cases[] = {
      {{1, 5}, {BinKind::Bins, 1}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
      {{1, 7}, {BinKind::Bins, 3}, {{1, 3}, {4, 6}, {7, 7}}},
      {{4, 9}, {BinKind::Bins, 2}, {{4, 5}, {6, 7}, {8, 9}}},
      {{2, 6}, {BinKind::Moving, 3}, {{2, 4}, {3, 5}, {4, 6}}},
      {{1, 3}, {BinKind::Moving, 3}, {{1, 3}}},
  };
  for (const BinCase& c : cases) EXPECT_EQ(BinRows(c.Range, c.Bins), c.Rows);
  // A window wider than the range has no full position, and a width of 0 would never advance, so
  // both are refused.
  EXPECT_THROW(BinRows({1, 2}, {BinKind::Moving, 3}), SeriesError);
  EXPECT_THROW(BinRows({1, 2}, {BinKind::Bins, 0}), SeriesError);
}

TEST(LightCurveRows, TimeIsTheMiddleOfARowInFramesOrSeconds) {
  // Without a frame time the unit is the frame number, and the middle of 4..7 is (4 + 7) / 2 =
  // 5.5. With one, frame n lasts from (n - 1) to n frame times, so 4..7 at 2 s is centred on (3 +
  // 7) / 2 * 2 = 10 s.
  EXPECT_EQ(FrameTiming{}.TimeOf({3, 3}), 3.0);
  EXPECT_EQ(FrameTiming{}.TimeOf({4, 7}), 5.5);
  EXPECT_EQ(FrameTiming{0.5}.TimeOf({1, 1}), 0.25);  // the first frame: 0 .. 0.5 s
  EXPECT_EQ(FrameTiming{2.0}.TimeOf({4, 7}), 10.0);  // frames 4..7: 6 .. 14 s
}

}  // namespace
}  // namespace tkv
