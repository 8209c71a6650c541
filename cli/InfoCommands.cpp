/*
 * Prints the statistics of a TKV file, its details or the offsets of a search distance as plain
 * text. The registration functions give CLI11 a shared option value and a callback, which runs
 * Stats, Table or Info inside RunCommand after parsing. Stats and Info both read through
 * LoadImage, but a file that ends early is a note on Err for Stats and part of the result for
 * Info.
 */
#include "cli/InfoCommands.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "arith/OffsetTable.h"
#include "cli/ImageInput.h"
#include "cli/NumberOption.h"
#include "cli/ResultLine.h"
#include "core/HexText.h"
#include "core/PlaneStats.h"
#include "core/SearchDistance.h"
#include "core/TextConversion.h"

namespace tkv::tool {

namespace {

void Stats(const std::string& file, const CommandContext& context) {
  auto plane = std::make_unique<CountPlane>();
  // The whole file is read before the line is written, so a file that cannot be read leaves no
  // partial result.
  context.Out << StatsLine(LoadImage(file, *plane, SkipHeader, NoteTo(context.Err)).Stats) << '\n';
}

void Table(std::int32_t distance, std::ostream& out) {
  const OffsetTable table = BuildOffsetTable(distance);
  out << "count=" << table.Count << '\n';
  // Dx and Dy run in parallel: entry k of both makes one offset.
  for (std::int32_t k = 0; k < table.Count; ++k) out << table.Dx[k] << ' ' << table.Dy[k] << '\n';
}

void Info(const std::string& file, std::ostream& out) {
  auto plane = std::make_unique<CountPlane>();
  HeaderBlock header{};
  // No note function is passed, since the "complete=" line below tells where the file ends.
  const TkvReadResult result = LoadImage(file, *plane, KeepHeader(header), {});

  struct stat status {};
  // Asked of the file system apart from the read, so a failure here gives "?" and the rest is
  // still printed.
  out << "size=" << (::stat(file.c_str(), &status) == 0 ? IntToStr(status.st_size) : "?") << '\n';
  if (result.EndedEarly)
    out << "complete=no first_missing_y=" << result.FirstMissingY
        << " first_missing_x=" << result.FirstMissingX << '\n';
  else
    out << "complete=yes\n";
  out << StatsLine(result.Stats) << '\n';
  // Searches the whole plane, including the zeros that stand for missing counts.
  out << "largest=" << *std::max_element(plane->Data(), plane->Data() + PlaneSize) << '\n';
  out << "header:\n";
  // The inner loop takes 16 bytes each time, so TkvHeaderSize must be a multiple of 16 or it would
  // read past the header.
  for (int row = 0; row < TkvHeaderSize; row += 16) {
    // The row's offset as high byte, then low byte: 272 is 1 * 256 + 16, giving 01 and 10.
    out << HexByte(static_cast<std::uint8_t>(row >> 8)) << HexByte(static_cast<std::uint8_t>(row))
        << ':';
    for (int i = row; i < row + 16; ++i) out << ' ' << HexByte(header[i]);
    out << '\n';
  }
}

}  // namespace

void AddStatsCommand(CLI::App& app, CommandContext& context) {
  // Shared with the callback, as CLI11 writes the name after this function has returned.
  auto statsFile = std::make_shared<std::string>();
  CLI::App* stats = app.add_subcommand("stats", "Non-zero pixels and total photons of FILE");
  stats->add_option("FILE", *statsFile, "TKV file")->required();
  stats->callback([statsFile, &context] {
    RunCommand(context, *statsFile, [&] {
      Stats(*statsFile, context);
      return Success;
    });
  });
}

void AddTableCommand(CLI::App& app, CommandContext& context) {
  auto distance = std::make_shared<std::int32_t>(DefaultSearchDistance);
  CLI::App* table = app.add_subcommand("table", "The search offsets of DISTANCE, nearest first");
  table->add_option("DISTANCE", *distance, "search distance in pixels")
      ->required()
      ->transform(WholeNumber(0, MaxSearchDistance));
  table->callback([distance, &context] {
    // No file is involved, so errors are reported without a file name.
    RunCommand(context, {}, [&] {
      Table(*distance, context.Out);
      return Success;
    });
  });
}

void AddInfoCommand(CLI::App& app, CommandContext& context) {
  auto infoFile = std::make_shared<std::string>();
  CLI::App* info = app.add_subcommand(
      "info", "Size, completeness, statistics, largest count and header of FILE");
  info->add_option("FILE", *infoFile, "TKV file")->required();
  info->callback([infoFile, &context] {
    RunCommand(context, *infoFile, [&] {
      Info(*infoFile, context.Out);
      return Success;
    });
  });
}

}  // namespace tkv::tool
