/*
 * Computes one pair per call in a workspace kept between calls. Image 1 is loaded with its header
 * and Image 2 without; the result is formed in Plane3, written, and only then summarised in the
 * returned line, so a failed write yields no line.
 */
#include "cli/PairWorker.h"

#include "arith/SubtractionRun.h"
#include "arith/SumImages.h"
#include "cli/OutputFile.h"
#include "cli/ResultLine.h"
#include "core/PlaneStats.h"
#include "core/TextConversion.h"

namespace tkv::tool {

PairWorker::PairWorker(PairOperation operation, std::int32_t distance, NoteFunction note)
    : operation_(operation), note_(std::move(note)) {
  // Run dereferences this optional for a difference, so it must be filled for that operation.
  if (operation == PairOperation::Diff) subtraction_.emplace(distance);
}

void PairWorker::Load(const std::string& file, CountPlane& plane, HeaderChoice header) {
  LoadImage(file, plane, header, note_);
}

std::string PairWorker::Run(const ImagePair& pair, const ScanFunction& onScan) {
  ImageWorkspace& ws = *workspace_;
  // The workspace still holds the previous pair's header; any byte that loading left unset would
  // otherwise carry over into this output.
  ws.Header.fill(0);
  Load(pair.Image1, ws.Plane1, KeepHeader(ws.Header));
  Load(pair.Image2, ws.Plane2, SkipHeader);

  if (operation_ == PairOperation::Sum) {
    const PlaneStats stats = SumImages(ws.Plane1, ws.Plane2, ws.Plane3);
    WriteTkvOutput(pair.Output, ws.Header, ws.Plane3);
    return StatsLine(stats);
  }

  PhotonSubtraction& subtraction = *subtraction_;
  subtraction.Start(ws.Plane1, ws.Plane2, ws.Plane3, ws.Plane4);
  // The number of scans is worked out only when a listener wants it; otherwise 0 is passed.
  RunScans(subtraction, ws.Plane3, ws.Plane4, onScan ? ScansOfRun(ws.Plane4) : 0,
           [&onScan](const ScanProgress& progress) {
             if (onScan) onScan(progress.ScansDone, progress.ScansTotal);
             return true;
           });
  WriteTkvOutput(pair.Output, ws.Header, ws.Plane3);
  return "scans=" + IntToStr(subtraction.ScanCount()) +
         " unsubtracted=" + IntToStr(subtraction.UnsubtractedCount()) + ' ' +
         StatsLine(ComputePlaneStats(ws.Plane3));
}

}  // namespace tkv::tool
