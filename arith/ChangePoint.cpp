#include "arith/ChangePoint.h"

#include <boost/math/distributions/binomial.hpp>
#include <cmath>
#include <vector>

namespace tkv {

namespace {

using Binomial = boost::math::binomial_distribution<double>;

double Pmf(const Binomial& b, double k) {
  return boost::math::pdf(b, k);
}
// P(X <= k), 0 below 0.
double Cdf(const Binomial& b, double k) {
  return k < 0 ? 0.0 : boost::math::cdf(b, k);
}
// P(X > k), 1 below 0.
double Sf(const Binomial& b, double k) {
  return k < 0 ? 1.0 : boost::math::cdf(boost::math::complement(b, k));
}

// The index i in lo..hi where a(i) <= d < a(i + 1), for a rising a: the
// binary search of scipy.stats.binomtest, step for step, so that ties fall
// the same way.
template <typename A>
double SearchRising(const A& a, double d, double lo, double hi) {
  while (lo < hi) {
    const double mid = lo + std::floor((hi - lo) / 2);
    const double value = a(mid);
    if (value < d)
      lo = mid + 1;
    else if (value > d)
      hi = mid - 1;
    else
      return mid;
  }
  return a(lo) <= d ? lo : lo - 1;
}

}  // namespace

double TwoPoissonPValue(std::int64_t k1, double exposure1, std::int64_t k2, double exposure2) {
  const auto n = static_cast<double>(k1 + k2);
  if (n == 0) return 1.0;
  const double p = exposure2 / (exposure1 + exposure2);
  const auto k = static_cast<double>(k2);
  const Binomial b(n, p);
  const double d = Pmf(b, k);
  constexpr double RelativeError = 1 + 1e-7;
  double pValue;
  if (k == p * n) {
    pValue = 1.0;
  } else if (k < p * n) {
    // The terms above the mode that are no more likely than k.
    const double ix =
        SearchRising([&](double x) { return -Pmf(b, x); }, -d * RelativeError, std::ceil(p * n), n);
    const double y = n - ix + (d * RelativeError == Pmf(b, ix) ? 1 : 0);
    pValue = Cdf(b, k) + Sf(b, n - y);
  } else {
    // The terms below the mode that are no more likely than k.
    const double ix =
        SearchRising([&](double x) { return Pmf(b, x); }, d * RelativeError, 0, std::floor(p * n));
    const double y = ix + 1;
    pValue = Cdf(b, y - 1) + Sf(b, k - 1);
  }
  return std::min(1.0, pValue);
}

std::optional<ChangePoint> FindChangePoint(const SeriesPhotons& photons, std::size_t region,
                                           std::size_t baselineRows, double confidence) {
  if (region < photons.IsExcluded.size() && photons.IsExcluded[region]) return std::nullopt;
  // The rows that share no frame, in order.
  std::vector<std::size_t> disjoint;
  for (std::size_t row = 0; row < photons.Bins.size(); ++row)
    if (disjoint.empty() || photons.Bins[row].First > photons.Bins[disjoint.back()].Last)
      disjoint.push_back(row);
  if (baselineRows == 0 || disjoint.size() <= baselineRows) return std::nullopt;

  ChangePoint change;
  change.Region = region;
  for (std::size_t i = 0; i < baselineRows; ++i) {
    change.BaselinePhotons += photons.PhotonsOf(disjoint[i], region);
    change.BaselineFrames += photons.FramesRead[disjoint[i]];
  }
  if (change.BaselineFrames == 0) return std::nullopt;
  const double alpha = 1 - confidence;
  for (std::size_t i = baselineRows; i < disjoint.size(); ++i) {
    const std::size_t row = disjoint[i];
    if (photons.FramesRead[row] == 0) continue;  // every frame of it was skipped
    const double p = TwoPoissonPValue(
        change.BaselinePhotons, static_cast<double>(change.BaselineFrames),
        photons.PhotonsOf(row, region), static_cast<double>(photons.FramesRead[row]));
    if (p < alpha) {
      change.Row = row;
      change.PValue = p;
      return change;
    }
  }
  return std::nullopt;
}

}  // namespace tkv
