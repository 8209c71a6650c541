/*
 * Turns a dragged handle, a typed number or a clicked button into a call of OnRange or OnLimits,
 * and leaves applying it to the owner. Typed corrects a crossed range only in what it sends; the
 * boxes keep their numbers until Show is called with the range in use. Show blocks the boxes'
 * signals, so calling it from inside a callback does not make them report again.
 */
#include "ui/BrightnessContrast.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/RangeHistogram.h"
#include "ui/Toolkit.h"

namespace tkv::ui {

BrightnessContrast::BrightnessContrast(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("BrightnessContrast"));
  setFont(FormFont());
  auto* layout = new QVBoxLayout(this);
  histogram_ = new RangeHistogram(this);
  histogram_->setObjectName(QStringLiteral("RangeHistogram"));
  layout->addWidget(histogram_, 1);

  low_ = new QSpinBox(this);
  high_ = new QSpinBox(this);
  low_->setObjectName(QStringLiteral("Low"));
  high_->setObjectName(QStringLiteral("High"));
  // The limits leave Typed room for its one count: low 65534 takes high to 65535, high 1 takes low
  // to 0. They are set before the signals are connected, as raising high from its initial 0 to 1
  // would otherwise call Typed.
  low_->setRange(0, 65534);
  high_->setRange(1, 65535);
  for (QSpinBox* box : {low_, high_}) {
    box->setKeyboardTracking(false);  // a typed number counts once it is whole
    connect(box, &QSpinBox::valueChanged, this, &BrightnessContrast::Typed);
  }
  auto* numbers = new QFormLayout;
  numbers->addRow(QStringLiteral("下限 (カウント)"), low_);
  numbers->addRow(QStringLiteral("上限 (カウント)"), high_);
  layout->addLayout(numbers);

  auto* buttons = new QHBoxLayout;
  auto_ = new QPushButton(QStringLiteral("自動"), this);
  auto_->setObjectName(QStringLiteral("AutoButton"));
  auto_->setToolTip(QStringLiteral("自動 (単一光子を表示): 最小の非0カウントから 99.5 % 点まで"));
  reset_ = new QPushButton(QStringLiteral("リセット"), this);
  reset_->setObjectName(QStringLiteral("ResetButton"));
  reset_->setToolTip(QStringLiteral("範囲 0〜最大"));
  connect(auto_, &QPushButton::clicked, this, [this] {
    if (OnLimits) OnLimits(ScaleLimits::SinglePhoton);
  });
  connect(reset_, &QPushButton::clicked, this, [this] {
    if (OnLimits) OnLimits(ScaleLimits::Full);
  });
  buttons->addWidget(auto_);
  buttons->addWidget(reset_);
  buttons->addStretch();
  layout->addLayout(buttons);

  histogram_->OnRangeDragged = [this](CountRange range) {
    if (OnRange) OnRange(range);
  };
}

void BrightnessContrast::Show(std::vector<std::int64_t> histogram, const DisplayRule& rule,
                              CountRange range) {
  histogram_->Show(std::move(histogram), rule, range);
  // Unblocked, going from 10-20 to 30-40 would call Typed with 30 and the old 20, and send out
  // 30-31.
  const QSignalBlocker lowQuiet(low_), highQuiet(high_);
  low_->setValue(range.Low);
  high_->setValue(range.High);
}

void BrightnessContrast::Typed() {
  // Typing a low at or above the high (or the other way round) takes the
  // other along, so that the range stays whole.
  CountRange range{static_cast<std::uint16_t>(low_->value()),
                   static_cast<std::uint16_t>(high_->value())};
  if (range.Low >= range.High) {
    // The box just changed wins: low 50 typed against high 40 sends 50-51, high 30 against low 40
    // sends 29-30.
    if (sender() == low_)
      range.High = static_cast<std::uint16_t>(range.Low + 1);
    else
      range.Low = static_cast<std::uint16_t>(range.High - 1);
  }
  if (OnRange) OnRange(range);
}

}  // namespace tkv::ui
