#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/SyntheticImage.h"
#include "core/ViewSettings.h"

namespace tkv::tool {

// The commands of tkvtool. Each writes its result to `out` and its notes to
// `err`; file errors escape as IoError. An output named "-" is standard
// output (cli/OutputFile.h), and the result line then goes to `err`.

// Photon subtraction of image2 from image1 to completion; output as TKV with
// the header of image1. With `showProgress`, a bar of the scans on `err`.
void Diff(const std::string& image1, const std::string& image2, std::int32_t distance,
          const std::string& output, std::ostream& out, std::ostream& err, bool showProgress);

// Pixel-wise sum of image1 and image2; output as TKV with the header of image1.
void Sum(const std::string& image1, const std::string& image2, const std::string& output,
         std::ostream& out, std::ostream& err);

// Statistics of one file.
void Stats(const std::string& file, std::ostream& out, std::ostream& err);

// The search offset table of a distance.
void Table(std::int32_t distance, std::ostream& out);

// The picture the desktop program shows of `file` with `settings`, written as
// a BMP (byte for byte the program's own save) or a PNG, by the extension of
// `output` (".bmp" or ".png", any case); a BMP to standard output.
void Render(const std::string& file, const ViewSettings& settings, const std::string& output,
            std::ostream& err);

// The counts of `file` as a 16-bit greyscale PNG or TIFF, or as FITS with
// the file's header, by the extension of `output` (".png", ".tif", ".tiff",
// ".fits", any case); a PNG to standard output.
void Export(const std::string& file, const std::string& output, std::ostream& err);

// The counts of a 640 x 480 greyscale TIFF, PNG or FITS image `input` as a
// TKV file: with the header of `headerFrom` when given, else the header a
// FITS file kept, else a zero header. A refused image writes nothing.
void Import(const std::string& input, const std::string& output, const std::string& headerFrom,
            std::ostream& err);

// Size, completeness, statistics, largest count and the header in hex.
void Info(const std::string& file, std::ostream& out);

// A synthetic image written as TKV (zero header); prints its statistics.
void Synth(SyntheticKind kind, double mean, std::uint64_t seed, const std::string& output,
           std::ostream& out, std::ostream& err);

}  // namespace tkv::tool
