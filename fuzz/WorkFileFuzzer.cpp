// Work files of any bytes: reading never fails but with WorkFileError, whose
// message stays short; what it reads is written and read back as the same
// work, numbers, names and hidden regions included, and every region is one
// CheckRegion accepts.

#include <cstdint>
#include <set>
#include <string_view>

#include "core/WorkFile.h"
#include "fuzz/FuzzSupport.h"

using tkv::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tkv::WorkFile work;
  try {
    work = tkv::ParseWorkFile(text);
  } catch (const tkv::WorkFileError& e) {
    Require(std::string_view(e.what()).size() < 600, "a message stays short");
    return 0;
  }
  std::set<std::size_t> numbers;
  for (const tkv::NumberedRegion& region : work.Regions) {
    Require(tkv::CheckRegion(region.Value) == tkv::RegionProblem::None, "read regions are valid");
    Require(region.Number >= 1 && region.Number < work.NextRegionNumber,
            "numbers lie below the next number");
    Require(numbers.insert(region.Number).second, "no number twice");
  }
  Require(tkv::ParseWorkFile(tkv::FormatWorkFile(work)) == work,
          "written work reads back the same");
  return 0;
}
