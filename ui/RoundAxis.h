#pragma once

class QValueAxis;

namespace tkv::ui {

// Sets `axis` to [low, high] (low + 1 when high is not above low) with its
// ticks at round numbers, at most about `maxTicks` of them (whole numbers
// only when `wholeNumbers`), labelled with as many decimals as the step has.
void SetRoundRange(QValueAxis* axis, double low, double high, int maxTicks, bool wholeNumbers);

}  // namespace tkv::ui
