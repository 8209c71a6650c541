/*
 * Prints region measurements, histograms and line profiles of TKV files as CSV. AddTo binds the
 * options of three subcommands to one shared object, and the callbacks call its methods after
 * parsing. Measure either applies a region file to each image given or goes through MeasureWork,
 * where a work file supplies both images and regions. On both paths an image that cannot be read
 * is reported and left out, and the status becomes Failure; Histogram and Profile have one image
 * and stop there.
 */
#include "cli/MeasureCommands.h"

#include <memory>

#include "cli/CoordinateOption.h"
#include "cli/ImageInput.h"
#include "cli/NumberOption.h"
#include "cli/ToolMessage.h"
#include "core/DecimalText.h"
#include "core/Histogram.h"
#include "core/ImageTitle.h"
#include "core/IoError.h"
#include "core/Measurement.h"
#include "core/MeasurementTable.h"
#include "core/MeasurementTables.h"
#include "core/PoissonStatistics.h"
#include "core/Profile.h"
#include "core/RegionFile.h"
#include "core/WorkFile.h"
#include "core/WorkImageCheck.h"

namespace tkv::tool {

namespace {

void Print(std::ostream& out, std::span<const TableField> row) {
  out << FormatTableLine(row, TableSeparator::Comma);
}

void Report(std::ostream& err, const std::string& file, const std::string& message) {
  err << ToolMessage(file, message) << '\n';
}

// Reads `image` into `plane`; false, with the error reported, when it cannot.
bool LoadOrReport(const std::string& image, CountPlane& plane, std::ostream& err) {
  // An IoError becomes `false` so that a caller with more images can go on; other exceptions pass
  // through to RunCommand and end the command.
  try {
    LoadImage(image, plane, SkipHeader, NoteTo(err));
    return true;
  } catch (const IoError& e) {
    Report(err, e.FileName(), e.what());
    return false;
  }
}

}  // namespace

void MeasureCommands::AddTo(CLI::App& app, CommandContext& context) {
  // The options write into this object, which lives as long as the callbacks.
  const auto self = std::make_shared<MeasureCommands>();
  // CLI11 keeps references to the fields bound below, so they must be those of the shared object,
  // not of `this`.
  MeasureCommands& c = *self;

  c.measure_ = app.add_subcommand(
      "measure", "Photons, pixels, mean, largest count and centroid in regions, as CSV");
  CLI::Option* files = c.measure_->add_option("FILE", c.images_, "TKV files");
  CLI::Option* regions =
      c.measure_->add_option("--regions", c.regionFile_, "DS9 region file in image coordinates");
  // Set before the option is added, because capture_default_str records the value the field holds
  // at that moment for the help text.
  c.confidence_ = DecimalToStr(DefaultConfidence);
  CLI::Option* confidence =
      c.measure_
          ->add_option("--confidence", c.confidence_,
                       "confidence level of the Poisson intervals, above 0 and below 1 "
                       "(0.6827, 0.9, 0.95, 0.9973, ...)")
          ->capture_default_str()
          ->check(ConfidenceLevel());
  CLI::Option* work = c.measure_->add_option(
      "--work", c.workFile_,
      "work file of the desktop program: its images, regions and confidence level, printed as "
      "its 測定 window saves them");

  c.histogram_ = app.add_subcommand("histogram", "Pixels per count of FILE, as CSV");
  c.histogram_->add_option("FILE", c.image_, "TKV file")->required();

  c.profile_ = app.add_subcommand("profile", "Mean counts along a line of FILE, as CSV");
  c.profile_->add_option("FILE", c.image_, "TKV file")->required();
  c.profile_->add_option("--line", c.line_, "from X1,Y1 to X2,Y2 (pixel [x, y] is centred at x, y)")
      ->required()
      ->transform(LineCoordinates());
  c.profile_->add_option("--width", c.width_, "pixels across the line")
      ->capture_default_str()
      ->transform(DecimalNumber(0, MaxRegionCoordinate));

  using Command = int (MeasureCommands::*)(std::ostream&, std::ostream&) const;
  // Turns a method into a callback. The copy of `self` in each callback keeps the bound fields
  // alive after AddTo returns.
  const auto run = [self, &context](Command command) {
    return [self, &context, command] {
      // Given no file name, because the methods report file errors themselves, under the name each
      // error carries.
      RunCommand(context, {}, [&] { return (*self.*command)(context.Out, context.Err); });
    };
  };
  // Either images and regions, or a work file that names them.
  c.measure_->callback(
      [measure = run(&MeasureCommands::Measure), files, regions, confidence, work] {
        // Which options are needed depends on --work, so this is checked here and not with
        // required(). It asks count(), not the values, because the confidence text holds a default
        // even when the option was not given. The errors are thrown outside RunCommand and reach
        // CLI11 as usage errors.
        if (work->count() && (files->count() || regions->count() || confidence->count()))
          throw CLI::ValidationError(
              "--work", "takes no FILE, --regions or --confidence: the work names them");
        if (!work->count() && !files->count()) throw CLI::RequiredError("FILE");
        if (!work->count() && !regions->count()) throw CLI::RequiredError("--regions");
        measure();
      });
  c.histogram_->callback(run(&MeasureCommands::Histogram));
  c.profile_->callback(run(&MeasureCommands::Profile));
}

int MeasureCommands::Measure(std::ostream& out, std::ostream& err) const {
  if (!workFile_.empty()) return MeasureWork(out, err);
  RegionFileContents file;
  try {
    file = ReadRegionFile(regionFile_);
  } catch (const IoError& e) {
    Report(err, e.FileName(), e.what());
    return Failure;
  } catch (const RegionFileError& e) {
    Report(err, e.FileName(), e.what());
    return Failure;
  }
  double confidence = DefaultConfidence;
  ReadConfidence(confidence_, confidence);  // checked as the option was read
  // Regions the file holds and nothing here measures are named, and the rest
  // measured.
  for (const RegionFileWarning& warning : file.Warnings)
    err << ToolMessage(regionFile_, warning.Message()) << '\n';
  // Takes the regions out of `file`, which must not be asked for them afterwards.
  const RegionSet set(std::move(file.Regions));
  // The columns depend on whether there is a background region, not on the images, so the header
  // is printed even if every image then fails.
  Print(out, MeasurementHeader(set.HasBackground()));

  // One plane serves all images in turn; each one is measured and printed before the next is
  // loaded.
  auto plane = std::make_unique<CountPlane>();
  std::size_t failures = 0;
  for (const std::string& image : images_) {
    if (!LoadOrReport(image, *plane, err)) {
      ++failures;
      continue;
    }
    const std::vector<RegionMeasurement> measurements = set.Measure(*plane, confidence);
    for (const TableRow& row : MeasurementRows(image, set, measurements)) Print(out, row);
  }
  if (failures == 0) return Success;
  // With a single image, the error already printed says it all.
  if (images_.size() > 1)
    err << ToolMessage({}, std::to_string(failures) + " of " + std::to_string(images_.size()) +
                               " files failed")
        << '\n';
  return Failure;
}

int MeasureCommands::MeasureWork(std::ostream& out, std::ostream& err) const {
  WorkFile work;
  try {
    work = ReadWorkFile(workFile_);
  } catch (const IoError& e) {
    Report(err, e.FileName(), e.what());
    return Failure;
  } catch (const WorkFileError& e) {
    Report(err, e.FileName(), e.what());
    return Failure;
  }
  // The images as the window loads them: one that is missing or changed
  // since the work was saved is named and left out, the rest measured.
  std::array<std::unique_ptr<CountPlane>, ViewCount> planes;
  // Each filled entry points to the plane of the same index, so `planes` must live until the
  // tables are formatted.
  std::array<TableImage, ViewCount> images;
  std::size_t failures = 0;
  for (std::size_t i = 0; i < work.Images.size(); ++i) {
    // Views are numbered from 1 and the array from 0: Images[0] belongs to view 1.
    const auto view = static_cast<ViewId>(i + 1);
    // A view without an image in the work is skipped and is no failure.
    if (!work.Images[i]) continue;
    const WorkImageCheck check = CheckWorkImage(*work.Images[i], workFile_);
    if (check.State != WorkImageState::Same) {
      Report(err, check.FileName, ImageName(view) + " " + WorkImageStateMessage(check));
      ++failures;
      continue;
    }
    planes[i] = std::make_unique<CountPlane>();
    // An image that passed the check can still fail to load, so this is counted as well.
    if (!LoadOrReport(check.FileName, *planes[i], err)) {
      ++failures;
      continue;
    }
    // Named as the window names an image opened from that file.
    images[i] = {ImageTitle(view, {check.FileName, planes[i]->Revision()}, *planes[i]),
                 planes[i].get()};
  }
  // `regions` and `numbers` stay in step, so that each region keeps the number it has in the work
  // file, even where numbers are missing.
  std::vector<Region> regions;
  std::vector<std::size_t> numbers;
  for (NumberedRegion& entry : work.Regions) {
    regions.push_back(std::move(entry.Value));
    numbers.push_back(entry.Number);
  }
  // Printed even when some images failed; their entries stay as they were initialised. A work that
  // holds no confidence level gets the default one.
  out << FormatMeasurementTables(
      MeasureImages(regions, numbers, images, false, work.Confidence.value_or(DefaultConfidence)),
      TableSeparator::Comma);
  return failures == 0 ? Success : Failure;
}

int MeasureCommands::Histogram(std::ostream& out, std::ostream& err) const {
  auto plane = std::make_unique<CountPlane>();
  // Loaded before the header is printed, so a failure leaves `out` empty.
  if (!LoadOrReport(image_, *plane, err)) return Failure;
  Print(out, HistogramHeader());
  for (const TableRow& row : HistogramRows(CountHistogram(*plane))) Print(out, row);
  return Success;
}

int MeasureCommands::Profile(std::ostream& out, std::ostream& err) const {
  const std::array<double, 4> ends = ReadLineOption(line_).Ends;  // checked as the option was read
  // The ends come as X1, Y1, X2, Y2: "10,20,30,40" runs from (10, 20) to (30, 40).
  const LineShape line{{ends[0], ends[1]}, {ends[2], ends[3]}, width_};
  auto plane = std::make_unique<CountPlane>();
  // As in Histogram, nothing is printed to `out` until the image has been read.
  if (!LoadOrReport(image_, *plane, err)) return Failure;
  Print(out, ProfileHeader());
  for (const ProfileStep& step : LineProfile(*plane, line)) Print(out, ProfileRow(step));
  return Success;
}

}  // namespace tkv::tool
