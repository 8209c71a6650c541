#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/CountPlane.h"
#include "core/SearchDistance.h"
#include "core/TkvFile.h"
#include "core/ViewSettings.h"

namespace tkv {

// Names a view, and through it its plane, settings, picture and labels.
using ViewId = int;
inline constexpr ViewId ViewCount = 3;

// The whole state of the program apart from its window: the four planes, the
// kept header, the view settings and the names of the files last used.
struct ImageWorkspace {
  std::string File1Name;
  std::string File2Name;
  std::string File3Name;
  CountPlane Plane1;  // Image 1
  CountPlane Plane2;  // Image 2
  CountPlane Plane3;  // Image 3, the result of the sum or the difference
  CountPlane Plane4;  // photons of Image 2 the running difference has not handled
  std::array<ViewSettings, ViewCount> Views{};  // indexed by ViewId - 1
  bool AbortRequested = false;
  std::int32_t SearchDistanceLimit = MaxSearchDistance;
  HeaderBlock Header{};  // of the last file read as Image 1; zeros until then
  bool ScrollSync = true;

  ViewSettings& SettingsOf(ViewId view) { return Views[view - 1]; }
  const ViewSettings& SettingsOf(ViewId view) const { return Views[view - 1]; }
};

bool IsViewId(ViewId view);

// The plane a view shows: 1 -> Plane1, 2 -> Plane2, 3 -> Plane3. Throws
// std::invalid_argument for any other id.
CountPlane& PlaneOf(ImageWorkspace& workspace, ViewId view);
const CountPlane& PlaneOf(const ImageWorkspace& workspace, ViewId view);

// Whether the view holds an image: a command has put something into its
// plane (a file, a sum, a difference, "クリア"'s zeros). Before that its labels
// read "=******", and nothing measures, charts or reads out its plane, which
// is no image of zeros but no image at all.
bool HoldsImage(const ImageWorkspace& workspace, ViewId view);

}  // namespace tkv
