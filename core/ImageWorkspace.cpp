/*
 * Finds the plane behind a view id; both PlaneOf overloads and HoldsImage go through one switch,
 * so each of them throws for an id IsViewId refuses.
 */
#include "core/ImageWorkspace.h"

#include <stdexcept>

namespace tkv {

bool IsViewId(ViewId view) {
  return view >= 1 && view <= ViewCount;
}

CountPlane& PlaneOf(ImageWorkspace& workspace, ViewId view) {
  switch (view) {
    case 1:
      return workspace.Plane1;
    case 2:
      return workspace.Plane2;
    case 3:
      return workspace.Plane3;
    default:
      throw std::invalid_argument("no view " + std::to_string(view));
  }
}

const CountPlane& PlaneOf(const ImageWorkspace& workspace, ViewId view) {
  // The cast lets that switch serve const workspaces too; nothing is written through it.
  return PlaneOf(const_cast<ImageWorkspace&>(workspace), view);
}

bool HoldsImage(const ImageWorkspace& workspace, ViewId view) {
  // Every change of a plane moves its revision on from 0.
  return PlaneOf(workspace, view).Revision() != 0;
}

}  // namespace tkv
