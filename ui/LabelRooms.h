#pragma once

#include <QWidget>

namespace tkv::ui {

// Gives every label under `root` its room: up to the first control to its
// right that shares its line (a scroll box, a button), and never past its
// group box's edge (never less than its start text). File labels (`fileLabels`) elide the middle of
// a long path; every other label draws a long text in a narrower font.
void GiveLabelsRoom(QWidget& root, const QList<QWidget*>& fileLabels);

}  // namespace tkv::ui
