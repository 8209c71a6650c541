/*
 * Works out the estimates for one source in stages, returning early with the later fields empty
 * when the source or the background has no pixels.
 */
#include "core/PoissonEstimates.h"

#include <stdexcept>

namespace tkv {

double ExpectedBackground(const PixelCounts& source, const PixelCounts& background) {
  // 3 photons on 100 background pixels give 3 * 20 / 100 = 0.6 for a source of 20.
  return static_cast<double>(background.Photons * source.Pixels) /
         static_cast<double>(background.Pixels);
}

PoissonEstimates EstimatePoisson(const PixelCounts& source,
                                 const std::optional<PixelCounts>& background, double confidence) {
  // Comes first, so a bad level throws even for a source of no pixels.
  if (const ConfidenceProblem problem = CheckConfidence(confidence);
      problem != ConfidenceProblem::None)
    throw std::invalid_argument(ConfidenceProblemMessage(problem));
  PoissonEstimates estimates;
  estimates.Confidence = confidence;
  // A region of no pixels observed nothing: no interval says anything of it.
  if (source.Pixels <= 0) return estimates;
  estimates.Photons = PoissonInterval(source.Photons, confidence);
  if (!background || background->Pixels <= 0) return estimates;

  const double b = ExpectedBackground(source, *background);
  estimates.BackgroundExpected = b;
  estimates.Net = KbnInterval(source.Photons, b, confidence);
  // The exact comparison works because KbnInterval returns a literal 0 for an interval that starts
  // there.
  if (estimates.Net->Lower == 0) estimates.UpperLimit = estimates.Net->Upper;
  estimates.Significance = PoissonSignificance(source.Photons, b);
  // Both pixel counts are above 0 by now, as LiMaSignificance throws for a ratio that is not.
  estimates.LiMa = LiMaSignificance(
      source.Photons, background->Photons,
      static_cast<double>(source.Pixels) / static_cast<double>(background->Pixels));
  return estimates;
}

}  // namespace tkv
