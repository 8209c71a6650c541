/*
 * Fills a view's menu from a ViewMenuTarget, whose callbacks carry out what the user picks.
 * FillViewMenu adds the entries the target supports, leaving the zoom items to its controller and
 * the scale submenu to AddScaleItems. A scale item builds a complete DisplayScale from the one
 * that was current at filling time and passes it to SetScale. Check marks are set at filling time
 * too, so a menu kept across a scale change would show and start from the old scale.
 */
#include "ui/ViewMenu.h"

#include <QAction>
#include <QMenu>
#include <array>
#include <utility>

#include "ui/Dialogs.h"
#include "ui/Toolkit.h"
#include "ui/ZoomController.h"

namespace tkv::ui {

namespace {

// Pairs an item's UTF-8 text with the value it sets; the order in the tables below is the order in
// the menu.
template <class Value>
struct Choice {
  const char* Text;
  Value Is;
};

constexpr std::array<Choice<ScaleKind>, 5> kKinds = {{{"シフター (標準)", ScaleKind::Shifter},
                                                      {"リニア", ScaleKind::Linear},
                                                      {"平方根", ScaleKind::SquareRoot},
                                                      {"対数", ScaleKind::Logarithmic},
                                                      {"asinh", ScaleKind::Asinh}}};
constexpr std::array<Choice<ScaleLimits>, 3> kLimits = {
    {{"範囲 0〜最大", ScaleLimits::Full},
     {"範囲 0.5〜99.5 %", ScaleLimits::Percentile},
     {"自動 (単一光子を表示)", ScaleLimits::SinglePhoton}}};
constexpr std::array<Choice<ColourMap>, 3> kMaps = {
    {{"グレー", ColourMap::Grey}, {"ヒート", ColourMap::Heat}, {"viridis", ColourMap::Viridis}}};

}  // namespace

// The starting point for the range and map items: picking one under the shifter rule also switches
// to Linear, while a scale under another rule comes back unchanged.
DisplayScale Stretching(DisplayScale scale) {
  // The shifter rule has no range or map of its own.
  if (scale.IsShifterRule()) scale.Kind = ScaleKind::Linear;
  return scale;
}

void FillViewMenu(QMenu& menu, const ViewMenuTarget& target) {
  menu.setFont(FormFont());
  // An empty std::function throws when called, so an entry without its callback is left out.
  if (target.OpenLargeView) {
    QObject::connect(menu.addAction(QStringLiteral("別ウィンドウで表示")), &QAction::triggered,
                     &menu, target.OpenLargeView);
    menu.addSeparator();
  }
  if (target.Zoom) target.Zoom->FillMenu(target.ZoomView, menu, target.At);
  menu.addSeparator();
  QMenu* scales = menu.addMenu(QStringLiteral("表示スケール"));
  // A submenu is a window of its own and does not inherit the menu's font.
  scales->setFont(FormFont());
  AddScaleItems(*scales, target);
  if (target.BrightnessContrast) {
    QAction* panel = menu.addAction(QStringLiteral("明るさ・コントラスト..."));
    panel->setObjectName(QStringLiteral("BrightnessContrastAction"));
    QObject::connect(panel, &QAction::triggered, &menu, target.BrightnessContrast);
  }
  if (target.Export) {
    menu.addSeparator();
    QAction* exporting = menu.addAction(QStringLiteral("エクスポート..."));
    exporting->setObjectName(QStringLiteral("ExportAction"));
    QObject::connect(exporting, &QAction::triggered, &menu, target.Export);
  }
}

void AddScaleItems(QMenu& menu, const ViewMenuTarget& target) {
  const DisplayScale current = target.Scale;
  // Copied, like the scale, because the items run when picked, when the target may no longer
  // exist.
  const auto set = target.SetScale;
  auto add = [&menu](const char* text, bool checked, std::function<void()> pick) {
    QAction* action = menu.addAction(QString::fromUtf8(text));
    action->setCheckable(true);
    action->setChecked(checked);
    QObject::connect(action, &QAction::triggered, &menu, std::move(pick));
  };
  for (const auto& kind : kKinds) {
    // Only the kind changes; limits and map carry over to the new scale.
    add(kind.Text, current.Kind == kind.Is, [set, current, kind] {
      DisplayScale scale = current;
      scale.Kind = kind.Is;
      set(scale);
    });
  }
  menu.addSeparator();
  // Under the shifter rule no range or map item is checked, whatever those fields hold.
  const bool stretching = !current.IsShifterRule();
  for (const auto& limits : kLimits) {
    add(limits.Text, stretching && current.Limits == limits.Is, [set, current, limits] {
      DisplayScale scale = Stretching(current);
      scale.Limits = limits.Is;
      set(scale);
    });
  }
  add("範囲を入力...", stretching && current.Limits == ScaleLimits::Typed,
      [set, current, range = target.Range, questions = target.Questions,
       parent = target.DialogParent] {
        if (!questions) return;
        const std::optional<CountRange> typed = questions->AskCountRange(parent, range);
        // No answer leaves the scale as it was.
        if (!typed) return;
        // Typing 2 and 50 under the shifter rule gives a Linear scale with Typed limits from 2 to
        // 50.
        DisplayScale scale = Stretching(current);
        scale.Limits = ScaleLimits::Typed;
        scale.TypedLow = typed->Low;
        scale.TypedHigh = typed->High;
        set(scale);
      });
  menu.addSeparator();
  for (const auto& map : kMaps) {
    add(map.Text, stretching && current.Map == map.Is, [set, current, map] {
      // Picking a map keeps the limits, typed ones included.
      DisplayScale scale = Stretching(current);
      scale.Map = map.Is;
      set(scale);
    });
  }
}

}  // namespace tkv::ui
