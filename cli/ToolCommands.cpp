#include "ToolCommands.h"

#include <memory>

#include "ImageWorkspace.h"
#include "OffsetTable.h"
#include "PhotonSubtraction.h"
#include "PlaneStats.h"
#include "SumImages.h"
#include "TextConversion.h"
#include "TkvFile.h"

namespace tkv::tool {

namespace {

// Reads as the desktop program does: a file that ends early leaves the rest of
// the (fresh, all-zero) plane at 0, and is mentioned once.
PlaneStats Load(const std::string& file, CountPlane& plane, HeaderChoice header,
                std::ostream& err) {
  const TkvReadResult result = ReadTkvFile(file, plane, header);
  if (result.EndedEarly)
    err << "tkvtool: " << file << ": file ends early at y=" << result.FirstMissingY
        << " x=" << result.FirstMissingX << "; the missing counts are 0\n";
  return result.Stats;
}

std::string StatsLine(const PlaneStats& stats) {
  return "nonzero=" + IntToStr(stats.NonZeroCount) + " total=" + FloatToStr(stats.TotalPhotons);
}

}  // namespace

void Diff(const std::string& image1, const std::string& image2, std::int32_t distance,
          const std::string& output, std::ostream& out, std::ostream& err) {
  auto ws = std::make_unique<ImageWorkspace>();
  Load(image1, ws->Plane1, KeepHeader(ws->Header), err);
  Load(image2, ws->Plane2, SkipHeader, err);

  PhotonSubtraction subtraction(distance);
  subtraction.Start(ws->Plane1, ws->Plane2, ws->Plane3, ws->Plane4);
  while (!subtraction.Scan(ws->Plane3, ws->Plane4)) {
  }
  WriteTkvFile(output, ws->Header, ws->Plane3);
  out << "scans=" << subtraction.ScanCount() << " unsubtracted=" << subtraction.UnsubtractedCount()
      << ' ' << StatsLine(ComputePlaneStats(ws->Plane3)) << '\n';
}

void Sum(const std::string& image1, const std::string& image2, const std::string& output,
         std::ostream& out, std::ostream& err) {
  auto ws = std::make_unique<ImageWorkspace>();
  Load(image1, ws->Plane1, KeepHeader(ws->Header), err);
  Load(image2, ws->Plane2, SkipHeader, err);
  const PlaneStats stats = SumImages(ws->Plane1, ws->Plane2, ws->Plane3);
  WriteTkvFile(output, ws->Header, ws->Plane3);
  out << StatsLine(stats) << '\n';
}

void Stats(const std::string& file, std::ostream& out, std::ostream& err) {
  auto plane = std::make_unique<CountPlane>();
  out << StatsLine(Load(file, *plane, SkipHeader, err)) << '\n';
}

void Table(std::int32_t distance, std::ostream& out) {
  const OffsetTable table = BuildOffsetTable(distance);
  out << "count=" << table.Count << '\n';
  for (std::int32_t k = 0; k < table.Count; ++k) out << table.Dx[k] << ' ' << table.Dy[k] << '\n';
}

}  // namespace tkv::tool
