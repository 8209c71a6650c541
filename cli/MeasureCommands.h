#pragma once

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Command.h"

namespace tkv::tool {

// The measuring commands of tkvtool, each printing CSV (MeasurementTable.h):
//
//   measure FILE... --regions FILE.reg [--confidence LEVEL]
//                                        one line per file and region, the
//                                        Poisson intervals at LEVEL (0.6827)
//   measure --work WORK.json             the 測定 window's CSV for a work file
//   histogram FILE                       count,pixels from 0 to the largest count
//   profile FILE --line X1,Y1,X2,Y2 [--width N]
//
// A region file that cannot be read stops measure before any line; an image
// that cannot be read is reported and the other images are measured, and the
// exit status says that one failed. Likewise an image of a work file that is
// missing or changed since the work was saved is named and left out.
//
// Each command leaves the exit status 0, or 1 after a failure, which is
// reported on the error stream as "tkvtool: FILE: MESSAGE".
class MeasureCommands {
 public:
  // Registers the commands and their options; each runs from its callback.
  static void AddTo(CLI::App& app, CommandContext& context);

 private:
  int Measure(std::ostream& out, std::ostream& err) const;
  int MeasureWork(std::ostream& out, std::ostream& err) const;
  int Histogram(std::ostream& out, std::ostream& err) const;
  int Profile(std::ostream& out, std::ostream& err) const;

  CLI::App* measure_ = nullptr;
  CLI::App* histogram_ = nullptr;
  CLI::App* profile_ = nullptr;
  std::vector<std::string> images_;
  std::string regionFile_;
  std::string workFile_;
  std::string confidence_;
  std::string image_;
  std::string line_;
  double width_ = 1;
};

}  // namespace tkv::tool
