/*
 * Carries out the tool's commands as plain functions on file names and streams. Most load one
 * plane, work on it and write one encoded result; Diff and Sum leave the files to a PairWorker and
 * print the line it returns. Errors pass through as exceptions. ResultStream keeps the result line
 * apart from image data sent to standard output.
 */
#include "cli/ToolCommands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "arith/OffsetTable.h"
#include "cli/CodecLoader.h"
#include "cli/OutputFile.h"
#include "cli/PairWorker.h"
#include "cli/Picture.h"
#include "cli/ProgressBar.h"
#include "codec/FileBytes.h"
#include "core/FileExtension.h"
#include "core/PlaneStats.h"
#include "core/TextConversion.h"
#include "core/TkvFile.h"

namespace tkv::tool {

namespace {

// Holds the stream by reference, so the returned function must not outlive it.
NoteFunction NoteTo(std::ostream& err) {
  return [&err](const std::string& note) { err << note << '\n'; };
}

// A command's result line goes to standard error when its output goes to
// standard output, so that the output holds nothing else.
std::ostream& ResultStream(const std::string& output, std::ostream& out, std::ostream& err) {
  return IsStandardOutput(output) ? err : out;
}

}  // namespace

// Notes and the result line go through the progress bar's Print, since the bar may be on the same
// terminal.
void Diff(const std::string& image1, const std::string& image2, std::int32_t distance,
          const std::string& output, std::ostream& out, std::ostream& err, bool showProgress) {
  ProgressBar progress(err, showProgress, 1);
  PairWorker worker(PairOperation::Diff, distance,
                    [&](const std::string& note) { progress.Print(err, note); });
  const std::string line = worker.Run({image1, image2, output},
                                      [&](std::int32_t s, std::int32_t n) { progress.Scan(s, n); });
  progress.Print(ResultStream(output, out, err), line);
}

void Sum(const std::string& image1, const std::string& image2, const std::string& output,
         std::ostream& out, std::ostream& err) {
  // A sum has no search distance, so 0 is passed.
  PairWorker worker(PairOperation::Sum, 0, NoteTo(err));
  ResultStream(output, out, err) << worker.Run({image1, image2, output}) << '\n';
}

void Stats(const std::string& file, std::ostream& out, std::ostream& err) {
  auto plane = std::make_unique<CountPlane>();
  out << StatsLine(LoadImage(file, *plane, SkipHeader, NoteTo(err)).Stats) << '\n';
}

// Prints the number of offsets, then one "dx dy" pair per line in table order.
void Table(std::int32_t distance, std::ostream& out) {
  const OffsetTable table = BuildOffsetTable(distance);
  out << "count=" << table.Count << '\n';
  for (std::int32_t k = 0; k < table.Count; ++k) out << table.Dx[k] << ' ' << table.Dy[k] << '\n';
}

void Render(const std::string& file, const ViewSettings& settings, const std::string& output,
            std::ostream& err) {
  auto plane = std::make_unique<CountPlane>();
  LoadImage(file, *plane, SkipHeader, NoteTo(err));
  const Picture picture = RenderPicture(*plane, settings);
  WriteOutput(output, HasExtension(output, {".png"})
                          ? LoadedCodecs().EncodeRgbPng(RgbBytes(picture))
                          : EncodeBmp(picture));
}

void Export(const std::string& file, const std::string& output, std::ostream& err) {
  auto plane = std::make_unique<CountPlane>();
  HeaderBlock header{};
  LoadImage(file, *plane, KeepHeader(header), NoteTo(err));
  // Standard output gets a PNG.
  const CountFormat format = CountFormatOfName(output).value_or(CountFormat::Png);
  WriteOutput(output, LoadedCodecs().EncodeCounts(format, *plane, header));
}

void Import(const std::string& input, const std::string& output, const std::string& headerFrom,
            std::ostream& err) {
  const CodecFunctions& codecs = LoadedCodecs();
  // Reading and decoding come before the write, so an image that is refused throws while the
  // output is still untouched.
  const ImportedCounts imported = codecs.DecodeCounts(ReadFileBytes(input));
  HeaderBlock header = imported.Header.value_or(HeaderBlock{});
  // The header is settled in steps: zeros, replaced by the one the image kept, replaced in turn by
  // that of headerFrom. LoadImage needs a plane to fill, but its counts are not used.
  if (!headerFrom.empty()) {
    auto unused = std::make_unique<CountPlane>();
    LoadImage(headerFrom, *unused, KeepHeader(header), NoteTo(err));
  }
  WriteTkvOutput(output, header, imported.Plane);
}

void Info(const std::string& file, std::ostream& out) {
  auto plane = std::make_unique<CountPlane>();
  HeaderBlock header{};
  // Loaded before anything is printed, so a file that cannot be read gives no partial report. The
  // note function is empty because completeness is reported on out below.
  const TkvReadResult result = LoadImage(file, *plane, KeepHeader(header), {});

  struct stat status {};
  // If the size cannot be had, "?" keeps the line in place and the report goes on.
  out << "size=" << (::stat(file.c_str(), &status) == 0 ? IntToStr(status.st_size) : "?") << '\n';
  if (result.EndedEarly)
    out << "complete=no first_missing_y=" << result.FirstMissingY
        << " first_missing_x=" << result.FirstMissingX << '\n';
  else
    out << "complete=yes\n";
  out << StatsLine(result.Stats) << '\n';
  out << "largest=" << *std::max_element(plane->Data(), plane->Data() + PlaneSize) << '\n';
  out << "header:\n";
  // A hex dump with the offset of each row first, such as "0010:" for the second. Each row prints
  // 16 bytes, so TkvHeaderSize has to be a multiple of 16.
  for (int row = 0; row < TkvHeaderSize; row += 16) {
    // Room for the longest piece, the five characters of "0010:" and the terminating null.
    char text[8];
    std::snprintf(text, sizeof text, "%04x:", row);
    out << text;
    for (int i = row; i < row + 16; ++i) {
      std::snprintf(text, sizeof text, " %02x", header[i]);
      out << text;
    }
    out << '\n';
  }
}

void Synth(SyntheticKind kind, double mean, std::uint64_t seed, const std::string& output,
           std::ostream& out, std::ostream& err) {
  auto plane = std::make_unique<CountPlane>(MakeSyntheticImage(kind, mean, seed));
  WriteTkvOutput(output, HeaderBlock{}, *plane);
  ResultStream(output, out, err) << StatsLine(ComputePlaneStats(*plane)) << '\n';
}

}  // namespace tkv::tool
