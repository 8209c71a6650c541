#pragma once

#include "arith/SeriesRun.h"
#include "core/FrameSeries.h"
#include "core/LightCurve.h"
#include "core/Measurement.h"

namespace tkv {

// Measures every region of `regions` (and their background) on the frames of
// `range`, grouped into rows by `binning`, in one pass that reads each frame
// once: each frame is measured by MeasureSpans on the pixels RegionSet gives
// each region, and its photons go to every row that holds the frame. Only
// one frame is held at a time. Throws SeriesError: BadRange (see
// BinRows), a bad frame (unless skipped), Stopped, NoGoodFrame.
SeriesPhotons MeasureSeries(const FrameSeries& series, const RegionSet& regions, FrameRange range,
                            Binning binning, const SeriesRunControl& control = {});

}  // namespace tkv
