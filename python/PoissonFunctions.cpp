/*
 * Checks Python's numbers and passes them to the statistics in core, then turns intervals into
 * tuples and an absent result into None. Arguments are checked before any statistic is computed,
 * so that bad input raises an error naming the argument. The confidence check is declared in the
 * header, for use by other bindings too.
 */
#include "python/PoissonFunctions.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/DecimalText.h"
#include "core/PoissonStatistics.h"
#include "python/Arguments.h"

namespace tkv::python {

namespace {

namespace py = pybind11;
using namespace pybind11::literals;

// The upper limit is what a signed 64-bit integer can hold, not a statistical one.
constexpr std::int64_t MostCounts = std::numeric_limits<std::int64_t>::max();

// Zero is a valid observation; only negative counts and those beyond int64 are out of range.
std::int64_t CountArgument(py::handle value, const char* argument) {
  return IntegerArgument(value, argument, 0, MostCounts);
}

double BackgroundArgument(py::handle value) {
  const double background = RealArgument(value, "background");
  // Written as a negated comparison because NaN compares false with everything: !(NaN >= 0) is
  // true, so NaN is refused here along with -1. Infinity passes that test and needs the second
  // one.
  if (!(background >= 0) || !std::isfinite(background))
    throw py::value_error("background: expected a finite number >= 0, got " +
                          DecimalToStr(background));
  return background;
}

py::tuple Pair(const CountInterval& interval) {
  return py::make_tuple(interval.Lower, interval.Upper);
}

}  // namespace

double ConfidenceArgument(py::handle value, const char* argument) {
  const double level = RealArgument(value, argument);
  // The level is a fraction, so 0.95 passes and 95 is refused. The rule and its wording both come
  // from core, and only the argument's name and value are added here.
  if (const ConfidenceProblem problem = CheckConfidence(level); problem != ConfidenceProblem::None)
    throw py::value_error(std::string(argument) + ": " + ConfidenceProblemMessage(problem) +
                          ", got " +
                          (std::isnan(level) ? std::string("nan") : DecimalToStr(level)));
  return level;
}

void DefinePoissonFunctions(py::module_& module) {
  module.attr("DEFAULT_CONFIDENCE") = DefaultConfidence;
  // Exactly four levels are listed by index, so a change to the number of OfferedConfidences has
  // to be made here too.
  module.attr("CONFIDENCE_LEVELS") = py::make_tuple(OfferedConfidences[0], OfferedConfidences[1],
                                                    OfferedConfidences[2], OfferedConfidences[3]);

  module.def(
      "poisson_interval",
      [](const IntegerParameter& n, const RealParameter& confidence) {
        return Pair(PoissonInterval(CountArgument(n, "n"), ConfidenceArgument(confidence)));
      },
      "n"_a, "confidence"_a = DefaultConfidence,
      R"(Garwood's central interval (lower, upper) for the expected count of a
Poisson variable observed as n, each tail holding (1 - confidence) / 2:
chi2.ppf(a, 2n) / 2 and chi2.isf(a, 2n + 2) / 2 (lower 0 for n = 0).
astropy.stats.poisson_conf_interval(n, 'frequentist-confidence',
sigma=norm.isf((1 - confidence) / 2)). At n = 0: (0, 1.841...).)");

  module.def(
      "kbn_interval",
      [](const IntegerParameter& n, const RealParameter& background,
         const RealParameter& confidence) {
        return Pair(KbnInterval(CountArgument(n, "n"), BackgroundArgument(background),
                                ConfidenceArgument(confidence)));
      },
      "n"_a, "background"_a, "confidence"_a = DefaultConfidence,
      R"(The Kraft-Burrows-Nousek interval (lower, upper) for the source counts
given n observed counts and a known expected background: the shortest
interval holding `confidence` of the posterior e^-(S+b) (S+b)^n, S >= 0.
A lower end of 0 makes the upper end an upper limit.
astropy.stats.poisson_conf_interval(n, 'kraft-burrows-nousek',
background=background, confidence_level=confidence).)");

  module.def(
      "poisson_significance",
      [](const IntegerParameter& n, const RealParameter& background) {
        return PoissonSignificance(CountArgument(n, "n"), BackgroundArgument(background));
      },
      "n"_a, "background"_a,
      R"(The significance in sigma of n counts over an expected background:
norm.isf(p) for p = P(X >= n) = poisson.sf(n - 1, background), and 0 when
p >= 0.5. Infinite where p is 0 or below the smallest float.)");

  module.def(
      "li_ma_significance",
      [](const IntegerParameter& nOn, const IntegerParameter& nOff, const RealParameter& alpha) {
        const double ratio = RealArgument(alpha, "alpha");
        // The negated test refuses NaN along with 0 and negative ratios.
        if (!(ratio > 0) || !std::isfinite(ratio))
          throw py::value_error("alpha: expected a finite number > 0, got " + DecimalToStr(ratio));
        const std::optional<double> s =
            LiMaSignificance(CountArgument(nOn, "n_on"), CountArgument(nOff, "n_off"), ratio);
        // An empty optional becomes None, which a caller can tell from a significance of 0.0.
        return s ? py::cast(*s) : py::none();
      },
      "n_on"_a, "n_off"_a, "alpha"_a,
      R"(Li & Ma (1983) eq. 17: the significance of n_on counts in the source
region against n_off in the background, alpha the ratio of their areas
(A_on / A_off), signed as the excess n_on - alpha * n_off. None when either
count is below 10, where the formula does not hold.)");
}

}  // namespace tkv::python
