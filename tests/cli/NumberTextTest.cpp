// One reader for every decimal number tkvtool reads: a text gets the same
// message from every option and from a region file, and a number that reads
// reads the same everywhere.

#include <gtest/gtest.h>

#include <memory>

#include "core/TkvFile.h"
#include "tests/cli/ToolRunner.h"
#include "tests/support/TestFiles.h"

namespace tkv {
namespace {

using testing::RunTool;
using testing::TempFolder;
using testing::ToolRun;

struct NumberTextCase {
  const char* name;
  const char* text;
  const char* message;  // what every front end says after its prefix; null: read
};

void PrintTo(const NumberTextCase& c, std::ostream* os) {
  *os << c.name;
}

// A command line that reads the text as one number, and the start of the
// message it gives for a refused one.
struct FrontEnd {
  const char* what;
  std::vector<std::string> args;  // "#" is replaced by the text
  std::string prefix;
};

class NumberText : public ::testing::TestWithParam<NumberTextCase> {
 protected:
  void SetUp() override {
    auto plane = std::make_unique<CountPlane>();
    plane->Set(1, 2, 7);
    WriteTkvFile(folder.File("one.tkv"), HeaderBlock{}, *plane);
    const std::string regions = "image\ncircle(" + std::string(GetParam().text) + ",2,3)\n";
    testing::WriteBytes(folder.File("r.reg"), {regions.begin(), regions.end()});
  }

  std::vector<FrontEnd> FrontEnds() const {
    const std::string one = folder.File("one.tkv");
    return {
        {"synth --mean",
         {"synth", "--kind", "dense", "--seed", "1", "--mean", "#", "--output",
          folder.File("s.tkv")},
         "tkvtool: --mean: "},
        {"profile --width",
         {"profile", one, "--line", "1,2,3,4", "--width", "#"},
         "tkvtool: --width: "},
        {"profile --line", {"profile", one, "--line", "#,2,3,4"}, "tkvtool: --line: "},
        {"measure --regions",
         {"measure", one, "--regions", folder.File("r.reg")},
         "tkvtool: " + folder.File("r.reg") + ": line 2: "},
    };
  }

  TempFolder folder;
};

TEST_P(NumberText, GetsTheSameMessageFromEveryOptionAndRegionFile) {
  const NumberTextCase& c = GetParam();
  for (FrontEnd& end : FrontEnds()) {
    SCOPED_TRACE(end.what);
    for (std::string& arg : end.args)
      if (const std::size_t at = arg.find('#'); at != std::string::npos) arg.replace(at, 1, c.text);
    const ToolRun run = RunTool(end.args);
    if (!c.message) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      continue;
    }
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), end.prefix + c.message);
    EXPECT_EQ(run.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NumberText,
    ::testing::Values(NumberTextCase{"Inf", "inf", "'inf' is not a decimal number"},
                      NumberTextCase{"NaN", "nan", "'nan' is not a decimal number"},
                      NumberTextCase{"Hexadecimal", "0x10", "'0x10' is not a decimal number"},
                      NumberTextCase{"DollarHexadecimal", "$FF", "'$FF' is not a decimal number"},
                      NumberTextCase{"Word", "ten", "'ten' is not a decimal number"},
                      NumberTextCase{"BeyondDoubles", "1e309", "'1e309' is too large a number"},
                      NumberTextCase{"NegativeZero", "-0", nullptr},
                      NumberTextCase{"BelowTheSmallestDouble", "1e-400", nullptr},
                      NumberTextCase{"Fraction", "0.5", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tkv
