// The photon-subtraction engine against the literal subtraction on small
// images at search distances 0 to 200, compared after every scan, with the
// result plane and the work plane changed between scans as other commands
// may do while a difference runs. Photons are placed along the image's edges
// and corners as often as in its middle: an off-by-one at an edge shows only
// with them. A few photons per input keep each run short.
//
// Input: 2 bytes distance (modulo 201), 1 byte number of photon groups (at
// most 32), 4 bytes per group (see AddGroup), then 3 bytes per scan for a
// change between scans (see ChangeBetweenScans).

#include <algorithm>
#include <cstdint>

#include "arith/PhotonSubtraction.h"
#include "core/CountPlane.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/LiteralSubtraction.h"

namespace {

using namespace tkv;
using tkv::fuzzing::InputBytes;
using tkv::fuzzing::Require;

constexpr int MostGroups = 32;
constexpr int MostScans = 40;
constexpr std::uint16_t MostPerPixel = 12;

// A coordinate 1..`size` near the low edge, near the high edge, near the
// middle, or anywhere.
int Coordinate(int mode, std::uint8_t near, std::uint8_t anywhere, int size) {
  switch (mode) {
    case 0:
      return 1 + near % 8;
    case 1:
      return size - near % 8;
    case 2:
      return size / 2 - 4 + near % 8;
    default:
      return 1 + (near << 8 | anywhere) % size;
  }
}

void AddPhotons(CountPlane& plane, int x, int y, int photons) {
  plane.Set(x, y,
            static_cast<std::uint16_t>(std::min(plane.At(x, y) + photons, int{MostPerPixel})));
}

// Group bytes: flags, x, y, extra. Flags bit 0 picks Image 1 or Image 2, bits
// 1-2 the photons (1 to 4), bits 3-4 and 5-6 where x and y lie.
void AddGroup(InputBytes& input, CountPlane& image1, CountPlane& image2) {
  const std::uint8_t flags = input.Byte(), xb = input.Byte(), yb = input.Byte(),
                     extra = input.Byte();
  const int x = Coordinate(flags >> 3 & 3, xb, extra, PlaneWidth);
  const int y = Coordinate(flags >> 5 & 3, yb, extra, PlaneHeight);
  AddPhotons(flags & 1 ? image2 : image1, x, y, 1 + (flags >> 1 & 3));
}

// Change bytes: operation, x, y. Applied alike to the planes of both
// subtractions. Most operations change nothing, so that runs also go on
// undisturbed.
void ChangeBetweenScans(InputBytes& input, CountPlane& result1, CountPlane& work1,
                        CountPlane& result2, CountPlane& work2) {
  const std::uint8_t operation = input.Byte(), xb = input.Byte(), yb = input.Byte();
  const int x = Coordinate(operation >> 4 & 3, xb, yb, PlaneWidth);
  const int y = Coordinate(operation >> 6 & 3, yb, xb, PlaneHeight);
  switch (operation & 15) {
    case 1:  // the clear of view 3
      ClearPlane(result1);
      ClearPlane(result2);
      break;
    case 2:  // a photon more in the result
      AddPhotons(result1, x, y, 1);
      AddPhotons(result2, x, y, 1);
      break;
    case 3:  // a photon less in the result
      if (result1.At(x, y) > 0) {
        result1.Set(x, y, result1.At(x, y) - 1);
        result2.Set(x, y, result2.At(x, y) - 1);
      }
      break;
    case 4:  // a photon more to subtract
      AddPhotons(work1, x, y, 1);
      AddPhotons(work2, x, y, 1);
      break;
    case 5:  // a pixel of the work plane emptied
      work1.Set(x, y, 0);
      work2.Set(x, y, 0);
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Reused between inputs: a plane is 600 KB.
  static CountPlane image1, image2, result, work, literalResult, literalWork;
  ClearPlane(image1);
  ClearPlane(image2);

  InputBytes input(data, size);
  const std::int32_t distance = static_cast<std::int32_t>(input.Uint(2) % 201);
  const int groups = input.Byte() % (MostGroups + 1);
  for (int i = 0; i < groups; ++i) AddGroup(input, image1, image2);

  PhotonSubtraction engine(distance);
  testing::LiteralSubtraction literal(distance);
  engine.Start(image1, image2, result, work);
  literal.Start(image1, image2, literalResult, literalWork);
  Require(result == image1 && work == image2, "a run starts from copies of the images");

  for (int scan = 1; scan <= MostScans; ++scan) {
    const bool ended = engine.Scan(result, work);
    Require(ended == literal.Scan(literalResult, literalWork), "both find the work plane empty");
    Require(engine.ScanCount() == literal.ScanCount(), "scan counts agree");
    Require(engine.UnsubtractedCount() == literal.UnsubtractedCount(), "unsubtracted counts agree");
    Require(result == literalResult, "results agree after every scan");
    Require(work == literalWork, "work planes agree after every scan");
    if (ended) break;
    ChangeBetweenScans(input, result, work, literalResult, literalWork);
  }
  return 0;
}
