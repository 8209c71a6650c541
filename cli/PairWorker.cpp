#include "PairWorker.h"

#include <algorithm>
#include <mutex>

#include "PlaneStats.h"
#include "SumImages.h"
#include "TextConversion.h"
#include "TkvFile.h"

namespace tkv::tool {

namespace {

// The TKV writer learns the process's umask by setting it to 0 and back. Two
// workers doing that at once can leave it at 0 for good, and every later file
// world-writable; so the workers write one at a time.
std::mutex writeMutex;

void WriteResult(const std::string& output, const HeaderBlock& header, const CountPlane& plane) {
  std::lock_guard lock(writeMutex);
  WriteTkvFile(output, header, plane);
}

}  // namespace

std::string StatsLine(const PlaneStats& stats) {
  return "nonzero=" + IntToStr(stats.NonZeroCount) + " total=" + FloatToStr(stats.TotalPhotons);
}

TkvReadResult LoadImage(const std::string& file, CountPlane& plane, HeaderChoice header,
                        const NoteFunction& note) {
  const TkvReadResult result = ReadTkvFile(file, plane, header);
  if (!result.EndedEarly) return result;
  // The reader leaves the counts after an early end as they were; a reused
  // plane must not pass on the previous image's counts.
  const int firstMissing = CountPlane::IndexOf(result.FirstMissingX, result.FirstMissingY);
  std::fill(plane.MutableData() + firstMissing, plane.MutableData() + PlaneSize, 0);
  if (note)
    note("tkvtool: " + file + ": file ends early at y=" + IntToStr(result.FirstMissingY) +
         " x=" + IntToStr(result.FirstMissingX) + "; the missing counts are 0");
  return result;
}

PairWorker::PairWorker(PairOperation operation, std::int32_t distance, NoteFunction note)
    : operation_(operation), note_(std::move(note)) {
  if (operation == PairOperation::Diff) subtraction_.emplace(distance);
}

void PairWorker::Load(const std::string& file, CountPlane& plane, HeaderChoice header) {
  LoadImage(file, plane, header, note_);
}

std::string PairWorker::Run(const ImagePair& pair, const ScanFunction& onScan) {
  ImageWorkspace& ws = *workspace_;
  ws.Header.fill(0);
  Load(pair.Image1, ws.Plane1, KeepHeader(ws.Header));
  Load(pair.Image2, ws.Plane2, SkipHeader);

  if (operation_ == PairOperation::Sum) {
    const PlaneStats stats = SumImages(ws.Plane1, ws.Plane2, ws.Plane3);
    WriteResult(pair.Output, ws.Header, ws.Plane3);
    return StatsLine(stats);
  }

  // A run makes one scan per photon of Image 2's fullest pixel, plus the one
  // that finds nothing left.
  const std::int32_t totalScans =
      *std::max_element(ws.Plane2.Data(), ws.Plane2.Data() + PlaneSize) + 1;
  PhotonSubtraction& subtraction = *subtraction_;
  subtraction.Start(ws.Plane1, ws.Plane2, ws.Plane3, ws.Plane4);
  bool done = false;
  while (!done) {
    done = subtraction.Scan(ws.Plane3, ws.Plane4);
    if (onScan) onScan(subtraction.ScanCount(), totalScans);
  }
  WriteResult(pair.Output, ws.Header, ws.Plane3);
  return "scans=" + IntToStr(subtraction.ScanCount()) +
         " unsubtracted=" + IntToStr(subtraction.UnsubtractedCount()) + ' ' +
         StatsLine(ComputePlaneStats(ws.Plane3));
}

}  // namespace tkv::tool
