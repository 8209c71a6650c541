// The photon-subtraction engine against the plain algorithm on images of a
// few photons at search distances 0 to 200, compared after every scan, with
// the result plane and the work plane changed between scans as other commands
// may do while a difference runs. Photons are placed along the image's edges
// and corners as often as in its middle: an off-by-one at an edge shows only
// with them. An engine per distance serves input after input, as in a batch.
//
// Input: 2 bytes distance (modulo 201), 1 byte number of photon groups (at
// most 32), 4 bytes per group (see AddGroup), then 3 bytes per scan for a
// change between scans (see ChangeBetweenScans).
//
// The plain algorithm it is checked against visits only the pixels that can
// hold photons and finds each photon's place in the offset table by look-up,
// so that an input takes well under a millisecond, not the tens of
// milliseconds of 307,200 pixels a scan.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "arith/OffsetTable.h"
#include "arith/PhotonSubtraction.h"
#include "core/CountPlane.h"
#include "core/SearchDistance.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace tkv;
using tkv::fuzzing::InputBytes;
using tkv::fuzzing::Require;

constexpr int MostGroups = 32;
constexpr int MostScans = 40;
constexpr std::uint16_t MostPerPixel = 12;

// Where each offset within the largest distance stands in the offset table
// (nowhere: the largest int). The table of a smaller distance is the start of
// this one, so an offset lies within distance d exactly when its entry is
// below the number of offsets of d.
class TablePlaces {
 public:
  TKV_NOT_TRACED TablePlaces() : places_(Side * Side, std::numeric_limits<std::int32_t>::max()) {
    const OffsetTable table = BuildOffsetTable(MaxSearchDistance);
    // The offsets within distance d are those with dx^2 + dy^2 <= d^2.
    std::vector<std::int32_t> ofSquare(MaxSearchDistance * MaxSearchDistance + 1, 0);
    for (std::int32_t k = 0; k < table.Count; ++k) {
      places_[Cell(table.Dx[k], table.Dy[k])] = k;
      ++ofSquare[table.Dx[k] * table.Dx[k] + table.Dy[k] * table.Dy[k]];
    }
    std::int32_t within = 0;
    for (std::int32_t d = 0, s = 0; d <= MaxSearchDistance; ++d) {
      for (; s <= d * d; ++s) within += ofSquare[s];
      counts_[d] = within;
    }
  }
  std::int32_t Of(int dx, int dy) const {
    if (dx < -MaxSearchDistance || dx > MaxSearchDistance || dy < -MaxSearchDistance ||
        dy > MaxSearchDistance)
      return std::numeric_limits<std::int32_t>::max();
    return places_[Cell(dx, dy)];
  }
  std::int32_t CountWithin(std::int32_t distance) const { return counts_[distance]; }

 private:
  static constexpr int Side = 2 * MaxSearchDistance + 1;
  static int Cell(int dx, int dy) {
    return (dy + MaxSearchDistance) * Side + dx + MaxSearchDistance;
  }
  std::vector<std::int32_t> places_;
  std::array<std::int32_t, MaxSearchDistance + 1> counts_{};
};

// The plain algorithm, step for step, over the only pixels that can hold
// photons: those the input and the changes between scans put photons on.
// A scan visits them in row order and handles the pixels of the work plane
// that hold one; a search takes the first offset in table order whose pixel
// holds a photon of the result, found by looking up each such pixel's place
// in the table rather than by trying the offsets one by one. Quick for few
// photons at any distance, and independent of the engine's way of searching.
class PlainSubtraction {
 public:
  explicit PlainSubtraction(const TablePlaces& places) : places_(places) {}

  // Pixels (plane indices) that can hold photons, in row order.
  std::vector<std::int32_t> Pixels;
  CountPlane Result, Work;

  void Start(std::int32_t distance) {
    count_ = places_.CountWithin(distance);
    scans_ = 0;
    unsubtracted_ = 0;
  }

  TKV_NOT_TRACED bool Scan() {
    bool planeEmpty = true;
    for (const std::int32_t at : Pixels) {
      if (Work.Data()[at] == 0) continue;
      planeEmpty = false;
      const int x = at % PlaneWidth, y = at / PlaneWidth;
      std::int32_t first = count_, taken = -1;
      for (const std::int32_t photon : Pixels) {
        if (Result.Data()[photon] == 0) continue;
        const std::int32_t place = places_.Of(photon % PlaneWidth - x, photon / PlaneWidth - y);
        if (place < first) first = place, taken = photon;
      }
      if (taken >= 0)
        --Result.MutableData()[taken];
      else
        ++unsubtracted_;
      --Work.MutableData()[at];
    }
    ++scans_;
    return planeEmpty;
  }

  std::int32_t ScanCount() const { return scans_; }
  std::int64_t UnsubtractedCount() const { return unsubtracted_; }

 private:
  const TablePlaces& places_;
  std::int32_t count_ = 0;
  std::int32_t scans_ = 0;
  std::int64_t unsubtracted_ = 0;
};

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

void Note(std::vector<std::int32_t>& pixels, int x, int y) {
  const std::int32_t at = CountPlane::IndexOf(x, y);
  const auto place = std::lower_bound(pixels.begin(), pixels.end(), at);
  if (place == pixels.end() || *place != at) pixels.insert(place, at);
}

// Group bytes: flags, x, y, extra. Flags bit 0 picks Image 1 or Image 2, bits
// 1-2 the photons (1 to 4), bits 3-4 and 5-6 where x and y lie.
void AddGroup(InputBytes& input, CountPlane& image1, CountPlane& image2,
              std::vector<std::int32_t>& pixels) {
  const std::uint8_t flags = input.Byte(), xb = input.Byte(), yb = input.Byte(),
                     extra = input.Byte();
  const int x = Coordinate(flags >> 3 & 3, xb, extra, PlaneWidth);
  const int y = Coordinate(flags >> 5 & 3, yb, extra, PlaneHeight);
  AddPhotons(flags & 1 ? image2 : image1, x, y, 1 + (flags >> 1 & 3));
  Note(pixels, x, y);
}

// Change bytes: operation, x, y. Applied alike to the planes of both
// subtractions. Most operations change nothing, so that runs also go on
// undisturbed.
void ChangeBetweenScans(InputBytes& input, CountPlane& result, CountPlane& work,
                        PlainSubtraction& plain) {
  const std::uint8_t operation = input.Byte(), xb = input.Byte(), yb = input.Byte();
  const int x = Coordinate(operation >> 4 & 3, xb, yb, PlaneWidth);
  const int y = Coordinate(operation >> 6 & 3, yb, xb, PlaneHeight);
  switch (operation & 15) {
    case 1:  // the clear of view 3
      ClearPlane(result);
      for (const std::int32_t at : plain.Pixels) plain.Result.MutableData()[at] = 0;
      break;
    case 2:  // a photon more in the result
      AddPhotons(result, x, y, 1);
      AddPhotons(plain.Result, x, y, 1);
      Note(plain.Pixels, x, y);
      break;
    case 3:  // a photon less in the result
      if (result.At(x, y) > 0) {
        result.Set(x, y, result.At(x, y) - 1);
        plain.Result.Set(x, y, plain.Result.At(x, y) - 1);
      }
      break;
    case 4:  // a photon more to subtract
      AddPhotons(work, x, y, 1);
      AddPhotons(plain.Work, x, y, 1);
      Note(plain.Pixels, x, y);
      break;
    case 5:  // a pixel of the work plane emptied
      work.Set(x, y, 0);
      plain.Work.Set(x, y, 0);
      break;
    default:
      break;
  }
}

// Whether the planes agree on every pixel that can hold photons.
TKV_NOT_TRACED bool AgreeOn(const std::vector<std::int32_t>& pixels, const CountPlane& a,
                            const CountPlane& b) {
  for (const std::int32_t at : pixels)
    if (a.Data()[at] != b.Data()[at]) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Kept between inputs (a plane is 600 KB), and emptied where the last input
  // put photons.
  static const TablePlaces places;
  static CountPlane image1, image2, result, work;
  static PlainSubtraction plain(places);
  static std::array<std::optional<PhotonSubtraction>, MaxSearchDistance + 1> engines;
  for (const std::int32_t at : plain.Pixels) {
    image1.MutableData()[at] = image2.MutableData()[at] = 0;
    plain.Result.MutableData()[at] = plain.Work.MutableData()[at] = 0;
  }
  plain.Pixels.clear();

  InputBytes input(data, size);
  const std::int32_t distance = static_cast<std::int32_t>(input.Uint(2) % (MaxSearchDistance + 1));
  const int groups = input.Byte() % (MostGroups + 1);
  for (int i = 0; i < groups; ++i) AddGroup(input, image1, image2, plain.Pixels);

  std::optional<PhotonSubtraction>& engine = engines[distance];
  if (!engine) engine.emplace(distance);
  engine->Start(image1, image2, result, work);
  for (const std::int32_t at : plain.Pixels) {
    plain.Result.MutableData()[at] = image1.Data()[at];
    plain.Work.MutableData()[at] = image2.Data()[at];
  }
  plain.Start(distance);
  Require(AgreeOn(plain.Pixels, result, image1) && AgreeOn(plain.Pixels, work, image2),
          "a run starts from copies of the images");

  for (int scan = 1; scan <= MostScans; ++scan) {
    const bool ended = engine->Scan(result, work);
    Require(ended == plain.Scan(), "both find the work plane empty");
    Require(engine->ScanCount() == plain.ScanCount(), "scan counts agree");
    Require(engine->UnsubtractedCount() == plain.UnsubtractedCount(), "unsubtracted counts agree");
    Require(AgreeOn(plain.Pixels, result, plain.Result), "results agree after every scan");
    Require(AgreeOn(plain.Pixels, work, plain.Work), "work planes agree after every scan");
    if (ended) break;
    ChangeBetweenScans(input, result, work, plain);
  }
  // Nothing outside those pixels ever held a photon: the whole planes agree.
  Require(result == plain.Result, "results agree everywhere");
  Require(work == plain.Work, "work planes agree everywhere");
  return 0;
}
