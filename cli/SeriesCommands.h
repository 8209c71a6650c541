#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

namespace tkv::tool {

// The commands on series of frames (core/FrameSeries.h: folders, list files,
// TKV files):
//
//   accumulate FRAMES... --output OUT.tkv|OUT.fits [--first A] [--last B]
//   series FRAMES... --regions R.reg [--bin K | --moving K] [--interval S]
//          [--confidence C] [--baseline K] [--first A] [--last B]
//          [--output OUT.csv] [--changes CHANGES.csv]
//
// A bad frame stops either before anything is written, naming the frame,
// unless --skip-bad-frames is given: then every frame left out is listed on
// standard error. A progress bar shows the frames read when standard error is
// a terminal. Outputs are written whole at the end through the safe save, so
// a command stopped by Ctrl-C leaves no partial file.
class SeriesCommands {
 public:
  SeriesCommands();
  ~SeriesCommands();

  // Registers the commands and their options.
  void AddTo(CLI::App& app);

  // Whether the parsed command line chose one of them.
  bool Chosen() const;

  // Runs the chosen command; gives the exit status (0, or 1 after a failure
  // reported on `err`).
  int Run(std::ostream& out, std::ostream& err) const;

 private:
  struct Options;
  int Accumulate(std::ostream& out, std::ostream& err) const;
  int Series(std::ostream& out, std::ostream& err) const;

  std::unique_ptr<Options> options_;
  CLI::App* accumulate_ = nullptr;
  CLI::App* series_ = nullptr;
};

}  // namespace tkv::tool
