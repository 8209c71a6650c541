#include "ui/ProgressLabels.h"

#include <QEvent>

#include "core/TextConversion.h"
#include "ui/StdControls.h"

namespace tkv::ui {

namespace {

constexpr qint64 kFrameMs = 16;

QString Decimal(std::int64_t value) {
  return QString::fromStdString(IntToStr(value));
}

}  // namespace

ProgressLabels::ProgressLabels(TLabel& scans, TLabel& unsubtracted)
    : scans_(scans), unsubtracted_(unsubtracted) {
  scans_.installEventFilter(this);
  unsubtracted_.installEventFilter(this);
  sinceOn_.start();
  catchUp_.setSingleShot(true);
  connect(&catchUp_, &QTimer::timeout, this, [this] { SetPainting(true); });
}

ProgressLabels::~ProgressLabels() {
  scans_.removeEventFilter(this);
  unsubtracted_.removeEventFilter(this);
  SetPainting(true);
}

void ProgressLabels::Show(std::int32_t scanCount, std::int64_t unsubtractedCount) {
  // Silent for the rest of the frame once painted; silent for a frame too
  // when no paint came within one (a minimised window paints nothing).
  if (painting_ && paintedSinceOn_ && sincePaint_.elapsed() < kFrameMs) {
    SetPainting(false);
    catchUp_.start(static_cast<int>(kFrameMs - sincePaint_.elapsed()));
  } else if (painting_ && !paintedSinceOn_ && sinceOn_.elapsed() >= kFrameMs) {
    SetPainting(false);
    catchUp_.start(static_cast<int>(kFrameMs));
  }
  const QString scans = QStringLiteral("ScanNum=") + Decimal(scanCount);
  const QString unsubtracted =
      QStringLiteral("引けなかったフォトン数=") + Decimal(unsubtractedCount);
  if (painting_) {
    scans_.SetCaption(scans);
    unsubtracted_.SetCaption(unsubtracted);
  } else {
    // The text only: sized when painting is back on.
    scans_.setText(scans);
    unsubtracted_.setText(unsubtracted);
  }
}

void ProgressLabels::SetPainting(bool on) {
  if (on == painting_) return;
  painting_ = on;
  paintedSinceOn_ = false;
  if (on) sinceOn_.start();
  for (TLabel* label : {&scans_, &unsubtracted_}) {
    label->setUpdatesEnabled(on);
    if (!on) {
      // A label of fixed size does not ask its parent to lay it out again at
      // each new text, which would wake the event loop at every scan.
      label->setFixedSize(label->size());
      continue;
    }
    label->setMinimumSize(0, 0);
    label->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    label->SetCaption(label->Caption());  // the text set silently, as a caption
    // A label that shrank silently leaves its former extent to its parent.
    if (QWidget* parent = label->parentWidget()) parent->update(label->geometry());
  }
}

bool ProgressLabels::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Paint && painting_) {
    paintedSinceOn_ = true;
    sincePaint_.start();
  }
  return false;
}

}  // namespace tkv::ui
