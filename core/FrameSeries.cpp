/*
 * Joins frame sources into one sequence and builds such sequences from file names, folders, list
 * files and stacks. Append keeps a running total of frames beside each source, and Locate searches
 * those totals to turn a series index into a source and an index within it. The reading functions
 * pass the call on to that source and put the frame's number on a SeriesError that comes back.
 * IoErrors met while listing a folder or reading a list file are turned into SeriesError.
 */
#include "core/FrameSeries.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "core/FileDescriptor.h"
#include "core/FileExtension.h"
#include "core/FileReading.h"
#include "core/IoError.h"
#include "core/NaturalOrder.h"
#include "core/SeriesError.h"
#include "core/TkvFolder.h"

namespace tkv {

namespace {

std::string Unreadable(const IoError& error) {
  return std::to_string(error.Code());
}

// The whole of a list file, at most MaxFrameListBytes.
std::string ReadList(const std::string& listFile) {
  try {
    const FileContents contents = ReadWholeFile(listFile, MaxFrameListBytes);
    if (contents.TooLarge)
      throw SeriesError(SeriesErrorCode::BadList,
                        "larger than " + std::to_string(MaxFrameListBytes) + " bytes", listFile);
    return {contents.Bytes.begin(), contents.Bytes.end()};
  } catch (const IoError& e) {
    throw SeriesError(SeriesErrorCode::Unreadable, Unreadable(e), listFile);
  }
}

std::string_view Trimmed(std::string_view line) {
  // The carriage return counts as blank so that a list with CRLF line ends gives paths without a
  // stray '\r'.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  return line;
}

bool IsFolder(const std::string& name) {
  struct stat info {};
  // stat follows symbolic links, so a link to a folder counts as a folder; a name that cannot be
  // examined does not.
  return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

FrameSeries FrameSeries::OfFiles(std::vector<std::string> files) {
  FrameSeries series;
  if (!files.empty()) series.Append(std::make_shared<TkvFrameFiles>(std::move(files)));
  return series;
}

FrameSeries FrameSeries::OfFolder(const std::string& folder) {
  std::vector<std::string> names;
  try {
    names = TkvFileNames(folder);
  } catch (const IoError& e) {
    throw SeriesError(SeriesErrorCode::Unreadable, Unreadable(e), folder);
  }
  if (names.empty()) throw SeriesError(SeriesErrorCode::EmptyFolder, {}, folder);
  // Sorted as bare names, before the folder is put in front; OfFiles keeps this order.
  std::sort(names.begin(), names.end(), NaturalLess);
  for (std::string& name : names) name = (std::filesystem::path(folder) / name).string();
  return OfFiles(std::move(names));
}

FrameSeries FrameSeries::OfList(const std::string& listFile) {
  const std::string text = ReadList(listFile);
  std::vector<std::string> files;
  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    // The last line may lack its newline: find then gives npos, which min cuts to the text's size.
    // For "a\nb" the second line runs from 2 to 3, and start becomes 4, which ends the loop.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    // Counted before any line is skipped, so that the number in a message matches the line in the
    // file.
    ++lineNumber;
    const std::string_view line = Trimmed(std::string_view(text).substr(start, end - start));
    start = end + 1;
    // Checked ahead of the comment test, so a NUL byte in a "#" line refuses the list too.
    if (line.find('\0') != std::string_view::npos)
      throw SeriesError(SeriesErrorCode::BadList,
                        "line " + std::to_string(lineNumber) + " holds a NUL byte", listFile);
    if (line.empty() || line.front() == '#') continue;
    files.emplace_back(line);
  }
  if (files.empty()) throw SeriesError(SeriesErrorCode::EmptyList, {}, listFile);
  return OfFiles(std::move(files));
}

void FrameSeries::Append(std::shared_ptr<const FrameSource> source) {
  // Each source kept therefore holds at least one frame, and ends_ strictly grows.
  if (!source || source->Count() == 0) return;
  // Size() is still the total before this source. ends_ and sources_ grow together, as Locate uses
  // one position for both.
  ends_.push_back(Size() + source->Count());
  sources_.push_back(std::move(source));
}

void FrameSeries::Append(const FrameSeries& other) {
  for (const auto& source : other.sources_) Append(source);
}

std::pair<const FrameSource*, std::size_t> FrameSeries::Locate(std::size_t index) const {
  // Finds the first source whose end is greater than the index. With ends_ {3, 5}, index 2 is
  // frame 2 of source 0, and index 3 is frame 0 of source 1. The index must be below Size():
  // otherwise there is no such source to take.
  const auto at = std::upper_bound(ends_.begin(), ends_.end(), index);
  const auto source = static_cast<std::size_t>(at - ends_.begin());
  const std::size_t before = source == 0 ? 0 : ends_[source - 1];
  return {sources_[source].get(), index - before};
}

std::string FrameSeries::FrameName(std::size_t index) const {
  const auto [source, local] = Locate(index);
  return source->FrameName(local);
}

std::string FrameSeries::FileOf(std::size_t index) const {
  const auto [source, local] = Locate(index);
  return source->FileOf(local);
}

void FrameSeries::Read(std::size_t index, CountPlane& plane, HeaderBlock* header) const {
  const auto [source, local] = Locate(index);
  try {
    source->Read(local, plane, header);
  } catch (const SeriesError& e) {
    // The source knows only its own index, so the series' number is added here, counted from 1.
    throw e.AtFrame(index + 1);
  }
}

void FrameSeries::ReadPixels(std::size_t index, CountPlane& plane,
                             std::span<const PixelSpan> pixels) const {
  const auto [source, local] = Locate(index);
  try {
    source->ReadPixels(local, plane, pixels);
  } catch (const SeriesError& e) {
    throw e.AtFrame(index + 1);
  }
}

void FrameSeries::AddTo(std::size_t index, std::uint32_t* sum, HeaderBlock* header) const {
  const auto [source, local] = Locate(index);
  try {
    source->AddTo(local, sum, header);
  } catch (const SeriesError& e) {
    throw e.AtFrame(index + 1);
  }
}

FrameSeries OpenSeries(std::span<const std::string> names, const StackOpener& stacks) {
  FrameSeries series;
  std::vector<std::string> frames;  // consecutive TKV files, kept as one source
  // Does nothing for an empty run. The clear makes the moved-from vector surely empty before it is
  // filled again.
  const auto flush = [&] {
    series.Append(FrameSeries::OfFiles(std::move(frames)));
    frames.clear();
  };
  for (const std::string& name : names) {
    // A folder whose name ends in .tkv is opened as a folder below. A missing .tkv file is still
    // taken as a frame and fails only when read.
    if (HasExtension(name, {".tkv"}) && !IsFolder(name)) {
      frames.push_back(name);
      continue;
    }
    // Ends the run before another kind of name is added, which keeps the order given: a.tkv,
    // b.tkv, a folder, c.tkv make three sources.
    flush();
    // `stacks` is tested before it is called, since calling an empty std::function throws.
    if (IsFolder(name)) {
      series.Append(FrameSeries::OfFolder(name));
    } else if (std::shared_ptr<const FrameSource> stack = stacks ? stacks(name) : nullptr) {
      series.Append(std::move(stack));
    } else {
      series.Append(FrameSeries::OfList(name));
    }
  }
  flush();
  // Folders and lists without frames have thrown by now; this is left for no names at all, or
  // stacks without frames.
  if (series.Empty()) throw SeriesError(SeriesErrorCode::EmptyList);
  return series;
}

FrameRange FrameRange::Within(std::size_t frames) const {
  const FrameRange range{First, Last == 0 ? frames : Last};
  const std::string asked = std::to_string(range.First) + ".." + std::to_string(range.Last);
  // Fails for every range when the series has no frames, as First cannot then be both above 0 and
  // within it.
  if (range.First == 0 || range.First > frames || range.Last > frames)
    throw SeriesError(SeriesErrorCode::BadRange,
                      asked + " are not within 1.." + std::to_string(frames));
  // Reached by 7..3 of 10 frames, where both ends lie within the series.
  if (range.First > range.Last)
    throw SeriesError(SeriesErrorCode::BadRange, asked + ": the first comes after the last");
  return range;
}

}  // namespace tkv
