#include "arith/SeriesPass.h"

#include <algorithm>

namespace tkv {

namespace {

// One thread's share of the pass: the photons of the frames it read, added
// to the rows that hold them.
struct PartialRows {
  PartialRows(std::size_t rows, std::size_t columns)
      : FramesRead(rows, 0),
        Photons(rows * columns, 0),
        Background(rows, 0),
        FramePhotons(columns) {}

  std::vector<std::size_t> FramesRead;
  std::vector<std::int64_t> Photons;
  std::vector<std::int64_t> Background;
  std::vector<std::int64_t> FramePhotons;  // of the frame in hand, per region
  CountPlane Plane;
};

}  // namespace

SeriesPhotons MeasureSeries(const FrameSeries& series, const RegionSet& regions, FrameRange range,
                            Binning binning, const SeriesRunControl& control) {
  range = range.Within(series.Size());
  SeriesPhotons result;
  result.Bins = BinRows(range, binning);
  result.Regions = regions.Size();
  result.HasBackground = regions.HasBackground();
  const std::size_t rows = result.Bins.size(), columns = result.Regions;

  // The pixels of every region, worked out once for all the frames.
  std::vector<PixelSpans> spans(columns);
  for (std::size_t r = 0; r < columns; ++r) {
    spans[r] = regions.SpansOf(r);
    result.Pixels.push_back(PixelCount(spans[r]));
    result.IsBackground.push_back(regions.Regions()[r].Background);
    result.IsExcluded.push_back(regions.Regions()[r].Exclude);
  }
  if (result.HasBackground) result.BackgroundPixels = PixelCount(regions.BackgroundSpans());
  // Only the pixels some region holds are read from each frame.
  std::vector<PixelSpans> lists = spans;
  lists.push_back(regions.BackgroundSpans());
  const PixelSpans needed = UnionOfSpans(lists);

  // Frame f (from range.First) belongs to the rows whose frames hold it: one
  // bin, or the Width windows that end at f .. f + Width - 1.
  const std::size_t width = binning.Width;
  const auto rowsOf = [&](std::size_t frame) -> std::pair<std::size_t, std::size_t> {
    const std::size_t offset = frame - range.First;
    if (binning.Kind == BinKind::Bins) return {offset / width, offset / width};
    const std::size_t last = std::min(offset, rows - 1);
    const std::size_t first = offset + 1 >= width ? offset + 1 - width : 0;
    return {first, last};
  };

  std::vector<PartialRows> partials(PassThreads(control, range.Count()),
                                    PartialRows(rows, columns));
  ForEachFrame(
      range.First - 1, range.Last - 1, partials.size(), control, result.Skipped,
      [&](std::size_t worker, std::size_t index) {
        PartialRows& mine = partials[worker];
        series.Read(index, mine.Plane);
        for (std::size_t r = 0; r < columns; ++r)
          mine.FramePhotons[r] = MeasureSpans(mine.Plane, spans[r]).Photons;
        const std::int64_t background =
            result.HasBackground ? MeasureSpans(mine.Plane, regions.BackgroundSpans()).Photons : 0;
        const auto [firstRow, lastRow] = rowsOf(index + 1);
        for (std::size_t row = firstRow; row <= lastRow; ++row) {
          ++mine.FramesRead[row];
          std::int64_t* photons = mine.Photons.data() + row * columns;
          for (std::size_t r = 0; r < columns; ++r) photons[r] += mine.FramePhotons[r];
          mine.Background[row] += background;
        }
      });

  result.FramesRead = std::move(partials.front().FramesRead);
  result.Photons = std::move(partials.front().Photons);
  result.BackgroundPhotons = std::move(partials.front().Background);
  for (std::size_t w = 1; w < partials.size(); ++w) {
    for (std::size_t i = 0; i < rows; ++i) {
      result.FramesRead[i] += partials[w].FramesRead[i];
      result.BackgroundPhotons[i] += partials[w].Background[i];
    }
    for (std::size_t i = 0; i < rows * columns; ++i) result.Photons[i] += partials[w].Photons[i];
  }
  std::size_t read = 0;
  for (std::size_t frames : result.FramesRead) read += frames;
  if (read == 0) throw SeriesError(SeriesErrorCode::NoGoodFrame);
  return result;
}

}  // namespace tkv
