#include "arith/SeriesPass.h"

#include <algorithm>

namespace tkv {

SeriesPhotons MeasureSeries(const FrameSeries& series, const RegionSet& regions, FrameRange range,
                            Binning binning, const SeriesRunControl& control) {
  range = range.Within(series.Size());
  SeriesPhotons result;
  result.Bins = BinRows(range, binning);
  result.Regions = regions.Size();
  result.HasBackground = regions.HasBackground();
  const std::size_t rows = result.Bins.size(), columns = result.Regions;
  result.FramesRead.assign(rows, 0);
  result.Photons.assign(rows * columns, 0);
  result.BackgroundPhotons.assign(rows, 0);

  // The pixels of every region, worked out once for all the frames.
  std::vector<PixelSpans> spans(columns);
  for (std::size_t r = 0; r < columns; ++r) {
    spans[r] = regions.SpansOf(r);
    result.Pixels.push_back(PixelCount(spans[r]));
    result.IsBackground.push_back(regions.Regions()[r].Background);
  }
  if (result.HasBackground) result.BackgroundPixels = PixelCount(regions.BackgroundSpans());

  // Frame f (from range.First) belongs to the rows whose frames hold it: one
  // bin, or the Width windows ending at f .. f + Width - 1.
  const std::size_t width = binning.Width;
  const auto rowsOf = [&](std::size_t frame) -> std::pair<std::size_t, std::size_t> {
    const std::size_t offset = frame - range.First;
    if (binning.Kind == BinKind::Bins) return {offset / width, offset / width};
    const std::size_t last = std::min(offset, rows - 1);
    const std::size_t first = offset + 1 >= width ? offset + 1 - width : 0;
    return {first, last};
  };

  CountPlane plane;
  std::vector<std::int64_t> framePhotons(columns);
  std::size_t used = 0;
  ForEachFrame(range.First - 1, range.Last - 1, control, result.Skipped, [&](std::size_t index) {
    series.Read(index, plane);
    for (std::size_t r = 0; r < columns; ++r)
      framePhotons[r] = MeasureSpans(plane, spans[r]).Photons;
    const std::int64_t background =
        result.HasBackground ? MeasureSpans(plane, regions.BackgroundSpans()).Photons : 0;
    const auto [firstRow, lastRow] = rowsOf(index + 1);
    for (std::size_t row = firstRow; row <= lastRow && row < rows; ++row) {
      ++result.FramesRead[row];
      std::int64_t* photons = result.Photons.data() + row * columns;
      for (std::size_t r = 0; r < columns; ++r) photons[r] += framePhotons[r];
      result.BackgroundPhotons[row] += background;
    }
    ++used;
  });
  if (used == 0) throw SeriesError(SeriesErrorCode::NoGoodFrame);
  return result;
}

}  // namespace tkv
