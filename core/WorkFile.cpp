/*
 * Turns a WorkFile into JSON text and back, and writes and reads that text as a file. Writing
 * builds the document in ToJson, dumps it and passes it to WriteFileContents. Reading runs size
 * and NUL checks, then the JSON parser, then FromJson, which fills a default WorkFile, so a field
 * left out keeps its default. The readers pass down the place they are at, so that a refused field
 * is named in full, such as views[0].scale.low; ReadWorkFile adds the file name.
 */
#include "core/WorkFile.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <span>

#include "core/DisplayScaleNames.h"
#include "core/FileReading.h"
#include "core/IoError.h"
#include "core/PoissonStatistics.h"
#include "core/RegionFile.h"
#include "core/SafeWrite.h"

namespace tkv {

namespace {

using Json = nlohmann::ordered_json;

// Nesting deeper than this is no work file; refusing it early keeps a
// hostile file from costing much.
constexpr int MaxDepth = 32;

// At most this many bytes of a message's detail, which may quote the file
// (the JSON parser what it last read, a field a word it does not know). Cut
// between characters.
std::string Shortened(std::string text) {
  constexpr std::size_t Longest = 200;
  if (text.size() <= Longest) return text;
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to the start of a character. With a
  // three-byte character at bytes 199 to 201, byte 200 is a continuation and 199 the lead, so 199
  // bytes are kept before the dots.
  std::size_t cut = Longest;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "...";
}

// Callers use a value straight after checking it, which holds because this never returns. The
// detail reads like "views[0].shifter: not in 1..16".
[[noreturn]] void Bad(const std::string& field, std::string_view why) {
  throw WorkFileError(WorkFileErrorCode::BadField, field + ": " + std::string(why));
}

template <std::size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, std::size_t code) {
  return code < names.size() ? names[code] : std::string_view("?");
}

// A region file refuses exclusion regions with nothing to exclude them from;
// a work's regions are each one line of a list, so each is written and read
// beside this point, which is then dropped.
constexpr std::string_view CompanionLine = "point(1,1)";

// One region as the single line a region file gives it.
std::string RegionLine(const Region& region) {
  const Region both[] = {Region(PointShape{{1, 1}}), region};
  std::string text = FormatRegions(both);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // The region is the last line once the trailing newlines are gone: "point(1,1)\ncircle(5,5,2)\n"
  // gives "circle(5,5,2)". If there is no newline, rfind gives npos, and npos + 1 is 0, so the
  // whole text is returned.
  return text.substr(text.rfind('\n') + 1);
}

// The typed limits are written whatever Limits says, so they survive a save made while another
// kind of limits is in use.
Json ScaleJson(const DisplayScale& scale) {
  Json json;
  json["kind"] = NameOf(ScaleKindNames, static_cast<std::size_t>(scale.Kind));
  json["map"] = NameOf(ColourMapNames, static_cast<std::size_t>(scale.Map));
  json["limits"] = NameOf(ScaleLimitsNames, static_cast<std::size_t>(scale.Limits));
  json["low"] = scale.TypedLow;
  json["high"] = scale.TypedHigh;
  return json;
}

// A key added here needs a matching read in FromJson or its helpers, which pass over unknown keys
// silently.
Json ToJson(const WorkFile& work) {
  Json json;
  json["format"] = WorkFileFormat;
  json["version"] = WorkFileVersion;
  json["images"] = Json::array();
  for (std::size_t i = 0; i < work.Images.size(); ++i) {
    // An empty slot is skipped, not renumbered: with just Image 2 set, the list holds one entry
    // with "image": 2.
    if (!work.Images[i]) continue;
    json["images"].push_back(
        {{"image", i + 1}, {"path", work.Images[i]->Path}, {"sha256", work.Images[i]->Sha256}});
  }
  json["views"] = Json::array();
  for (std::size_t i = 0; i < work.Views.size(); ++i) {
    const ViewSettings& settings = work.Views[i].Settings;
    json["views"].push_back(
        {{"image", i + 1},
         {"background", NameOf(BackgroundNames, static_cast<std::size_t>(settings.Background))},
         {"colour", NameOf(ColorModeNames, static_cast<std::size_t>(settings.ColorMode))},
         {"shifter", settings.Shifter},
         {"scale", ScaleJson(work.Views[i].Scale)}});
  }
  json["search_distance"] = work.SearchDistance;
  if (work.Confidence) json["confidence"] = *work.Confidence;
  json["next_region_number"] = work.NextRegionNumber;
  json["regions"] = Json::array();
  for (const NumberedRegion& entry : work.Regions) {
    Json region = {{"number", entry.Number}, {"region", RegionLine(entry.Value)}};
    if (entry.Hidden) region["hidden"] = true;
    json["regions"].push_back(std::move(region));
  }
  return json;
}

// Reading ------------------------------------------------------------------------

// The field `key` of `object`, if there; `where` names the object in messages.
const Json* Field(const Json& object, const char* key) {
  // On a value that is not an object, find gives end() as well, so it reads as lacking the field.
  // The pointer leads into `object` and must not outlive it.
  const auto at = object.find(key);
  return at == object.end() ? nullptr : &*at;
}

std::string Path(const std::string& where, const char* key) {
  return where.empty() ? std::string(key) : where + "." + key;
}

// Both ends of the range are allowed; `high` must not be negative, as it is also compared
// unsigned. A number the parser made a double, such as 8.0, is refused. The upper bound is tested
// before the cast to signed: 18446744073709551615 would become -1, but fails against `high` first.
std::int64_t WholeNumber(const Json& value, const std::string& name, std::int64_t low,
                         std::int64_t high) {
  if (!value.is_number_integer()) Bad(name, "not a whole number");
  // JSON's parser gives numbers from 0 up as unsigned, others as signed.
  const bool fits = value.is_number_unsigned()
                        ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(high) &&
                              static_cast<std::int64_t>(value.get<std::uint64_t>()) >= low
                        : value.get<std::int64_t>() >= low && value.get<std::int64_t>() <= high;
  if (!fits) Bad(name, "not in " + std::to_string(low) + ".." + std::to_string(high));
  return value.get<std::int64_t>();
}

const std::string& Text(const Json& value, const std::string& name) {
  if (!value.is_string()) Bad(name, "not text");
  return value.get_ref<const std::string&>();
}

// Looks the word up through EnumNamed; for a word not in the list the message gives the choices,
// as in "'green' is none of white, black".
template <class Enum, std::size_t N>
Enum Named(const Json& value, const std::string& name,
           const std::array<std::string_view, N>& names) {
  const std::string& word = Text(value, name);
  if (const std::optional<Enum> code = EnumNamed<Enum>(names, word)) return *code;
  std::string choices;
  for (std::string_view choice : names)
    choices += (choices.empty() ? "" : ", ") + std::string(choice);
  Bad(name, "'" + word + "' is none of " + choices);
}

const Json& Object(const Json& value, const std::string& name) {
  if (!value.is_object()) Bad(name, "not an object");
  return value;
}

// The check must come before a loop indexes the list: on an object or a plain value, list[i]
// throws the library's type_error, not a WorkFileError.
const Json& Array(const Json& value, const std::string& name) {
  if (!value.is_array()) Bad(name, "not a list");
  return value;
}

// The image number (1..`count`) of an entry of "images" or "views", each once.
std::size_t ImageNumber(const Json& entry, const std::string& where, std::size_t count,
                        std::set<std::size_t>& seen) {
  const Json* image = Field(entry, "image");
  if (!image) Bad(where, "no \"image\"");
  // Bounded by `count`, so callers can use number - 1 as an index into Images or Views without a
  // further check.
  const auto number = static_cast<std::size_t>(
      WholeNumber(*image, Path(where, "image"), 1, static_cast<std::int64_t>(count)));
  if (!seen.insert(number).second)
    Bad(Path(where, "image"), "image " + std::to_string(number) + " twice");
  return number;
}

bool IsSha256(const std::string& text) {
  if (text.size() != 64) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Each entry picks its slot by its "image" number, not its place in the list, so the order is free
// and a missing entry leaves its slot empty.
void ReadImages(const Json& list, WorkFile& work) {
  Array(list, "images");
  std::set<std::size_t> seen;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string where = "images[" + std::to_string(i) + "]";
    const Json& entry = Object(list[i], where);
    const std::size_t number = ImageNumber(entry, where, work.Images.size(), seen);
    WorkImage image;
    const Json* path = Field(entry, "path");
    if (!path) Bad(where, "no \"path\"");
    image.Path = Text(*path, Path(where, "path"));
    if (image.Path.empty() || image.Path.find('\0') != std::string::npos)
      Bad(Path(where, "path"), "not a file name");
    const Json* sha = Field(entry, "sha256");
    if (!sha) Bad(where, "no \"sha256\"");
    image.Sha256 = Text(*sha, Path(where, "sha256"));
    // Lowered before it is checked and stored, because IsSha256 takes lower case alone and
    // CheckWorkImage compares digests as plain strings.
    for (char& c : image.Sha256)
      if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!IsSha256(image.Sha256)) Bad(Path(where, "sha256"), "not 64 hexadecimal digits");
    work.Images[number - 1] = std::move(image);
  }
}

DisplayScale ReadScale(const Json& json, const std::string& where) {
  Object(json, where);
  DisplayScale scale;
  if (const Json* kind = Field(json, "kind"))
    scale.Kind = Named<ScaleKind>(*kind, Path(where, "kind"), ScaleKindNames);
  if (const Json* map = Field(json, "map"))
    scale.Map = Named<ColourMap>(*map, Path(where, "map"), ColourMapNames);
  if (const Json* limits = Field(json, "limits"))
    scale.Limits = Named<ScaleLimits>(*limits, Path(where, "limits"), ScaleLimitsNames);
  // The range is what makes the narrowing to 16 bits lossless; 65536 would otherwise become 0.
  if (const Json* low = Field(json, "low"))
    scale.TypedLow = static_cast<std::uint16_t>(WholeNumber(*low, Path(where, "low"), 0, 65535));
  if (const Json* high = Field(json, "high"))
    scale.TypedHigh = static_cast<std::uint16_t>(WholeNumber(*high, Path(where, "high"), 0, 65535));
  // Tested after both fields, so that a lone "low" is held against the default "high". Equal
  // limits are refused too, such as 40 and 40.
  if (scale.TypedLow >= scale.TypedHigh) Bad(where, "\"low\" not below \"high\"");
  return scale;
}

void ReadViews(const Json& list, WorkFile& work) {
  Array(list, "views");
  std::set<std::size_t> seen;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string where = "views[" + std::to_string(i) + "]";
    const Json& entry = Object(list[i], where);
    // A reference into Views, so the fields below overwrite the defaults in place, and a view
    // without an entry is left untouched. Image numbers count from 1, the array from 0.
    WorkView& view = work.Views[ImageNumber(entry, where, work.Views.size(), seen) - 1];
    if (const Json* background = Field(entry, "background"))
      view.Settings.Background =
          Named<Background>(*background, Path(where, "background"), BackgroundNames);
    if (const Json* colour = Field(entry, "colour"))
      view.Settings.ColorMode = Named<ColorMode>(*colour, Path(where, "colour"), ColorModeNames);
    if (const Json* shifter = Field(entry, "shifter"))
      view.Settings.Shifter = static_cast<std::int32_t>(
          WholeNumber(*shifter, Path(where, "shifter"), MinShifter, MaxShifter));
    if (const Json* scale = Field(entry, "scale"))
      view.Scale = ReadScale(*scale, Path(where, "scale"));
  }
}

void ReadRegions(const Json& list, WorkFile& work) {
  Array(list, "regions");
  std::set<std::size_t> numbers;
  work.Regions.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string where = "regions[" + std::to_string(i) + "]";
    const Json& entry = Object(list[i], where);
    NumberedRegion region;
    const Json* number = Field(entry, "number");
    if (!number) Bad(where, "no \"number\"");
    region.Number = static_cast<std::size_t>(
        WholeNumber(*number, Path(where, "number"), 1, static_cast<std::int64_t>(MaxRegionNumber)));
    if (!numbers.insert(region.Number).second)
      Bad(Path(where, "number"), "number " + std::to_string(region.Number) + " twice");
    const Json* line = Field(entry, "region");
    if (!line) Bad(where, "no \"region\"");
    RegionFileContents parsed;
    try {
      parsed = ParseRegions(std::string(CompanionLine) + "\n" + Text(*line, Path(where, "region")));
    } catch (const RegionFileError& error) {
      // Callers of ParseWorkFile thus meet one error type for bad contents, and the entry's index
      // says which region it was.
      throw WorkFileError(WorkFileErrorCode::BadRegion,
                          where + ": " + RegionFileErrorMessage(error.Code(), error.Detail()));
    }
    // The companion is the first line parsed, so its region is the first in the list. It goes
    // before the count below, which is then about the entry alone.
    parsed.Regions.erase(parsed.Regions.begin());  // the companion
    // One region, nothing skipped: a line this program wrote.
    if (!parsed.Warnings.empty())
      throw WorkFileError(WorkFileErrorCode::BadRegion,
                          where + ": a " + parsed.Warnings.front().Kind +
                              " region, which this program does not measure");
    // A JSON string may hold line breaks, so one entry could carry several regions; they are
    // refused, as one number cannot stand for two.
    if (parsed.Regions.size() != 1)
      throw WorkFileError(
          WorkFileErrorCode::BadRegion,
          where + ": " + std::to_string(parsed.Regions.size()) + " regions, not one");
    region.Value = std::move(parsed.Regions.front());
    if (const Json* hidden = Field(entry, "hidden")) {
      if (!hidden->is_boolean()) Bad(Path(where, "hidden"), "not true or false");
      region.Hidden = hidden->get<bool>();
    }
    // Keeps the next number above each one read: regions 1 and 3 raise it to 2 and then 4, even
    // when the file gives no "next_region_number".
    work.NextRegionNumber = std::max(work.NextRegionNumber, region.Number + 1);
    work.Regions.push_back(std::move(region));
  }
}

WorkFile FromJson(const Json& json) {
  const Json* format = json.is_object() ? Field(json, "format") : nullptr;
  // Tested before all else, so that unrelated JSON is reported as no work file, not as one with
  // bad fields. A root that is not an object ends here too.
  if (!format || !format->is_string() || format->get_ref<const std::string&>() != WorkFileFormat)
    throw WorkFileError(WorkFileErrorCode::NotAWorkFile, {});
  const Json* version = Field(json, "version");
  if (!version) Bad("version", "missing");
  if (!version->is_number_integer()) Bad("version", "not a whole number");
  // Compared unsigned where the parser made it so: a version of 18446744073709551615 would be -1
  // when signed, and be reported as below 1 instead of as newer.
  if (version->is_number_unsigned() ? version->get<std::uint64_t>() > WorkFileVersion
                                    : version->get<std::int64_t>() > WorkFileVersion)
    throw WorkFileError(WorkFileErrorCode::NewerVersion, version->dump());
  if (version->get<std::int64_t>() < 1) Bad("version", "below 1");

  WorkFile work;
  if (const Json* images = Field(json, "images")) ReadImages(*images, work);
  if (const Json* views = Field(json, "views")) ReadViews(*views, work);
  if (const Json* distance = Field(json, "search_distance"))
    work.SearchDistance =
        static_cast<std::int32_t>(WholeNumber(*distance, "search_distance", 0, MaxSearchDistance));
  if (const Json* confidence = Field(json, "confidence")) {
    // A whole number passes this test too, so a level of 1 is left for CheckConfidence to judge.
    if (!confidence->is_number()) Bad("confidence", "not a number");
    const double level = confidence->get<double>();
    if (const ConfidenceProblem problem = CheckConfidence(level);
        problem != ConfidenceProblem::None)
      Bad("confidence", ConfidenceProblemMessage(problem));
    work.Confidence = level;
  }
  if (const Json* regions = Field(json, "regions")) ReadRegions(*regions, work);
  // The file's value can raise the number but not lower it: with regions up to 3, a given 2 still
  // ends as 4, and a given 9 as 9. MaxRegionNumber + 1 is allowed, since a region with the highest
  // number leads to it.
  if (const Json* next = Field(json, "next_region_number"))
    work.NextRegionNumber = std::max(
        work.NextRegionNumber,
        static_cast<std::size_t>(WholeNumber(*next, "next_region_number", 1,
                                             static_cast<std::int64_t>(MaxRegionNumber) + 1)));
  return work;
}

}  // namespace

std::string WorkFileErrorMessage(WorkFileErrorCode code, std::string_view detail) {
  const std::string d(detail);
  switch (code) {
    case WorkFileErrorCode::TooLarge:
      return "larger than " + std::to_string(MaxWorkFileBytes) + " bytes: not a work file";
    case WorkFileErrorCode::NotJson:
      return "not a work file (not JSON: " + d + ")";
    case WorkFileErrorCode::NotAWorkFile:
      return "not a work file (no \"format\": \"" + std::string(WorkFileFormat) + "\")";
    case WorkFileErrorCode::NewerVersion:
      return "a work file of version " + d + ", newer than this program reads (up to " +
             std::to_string(WorkFileVersion) + ")";
    case WorkFileErrorCode::BadField:
      return "bad field " + d;
    case WorkFileErrorCode::BadRegion:
      return "bad region " + d;
    case WorkFileErrorCode::NotUtf8:
      return "cannot be written in a work file (not UTF-8): " + d;
  }
  // Reached just for a value that is none of the enumerators. The switch has no default, so a
  // compiler can warn when a new code lacks its case.
  return "work file error " + std::to_string(static_cast<int>(code));
}

// The base class is initialised first, so it works on a copy of `detail`; the move has to wait for
// detail_. The file name is not part of what(), only of FileName().
WorkFileError::WorkFileError(WorkFileErrorCode code, std::string detail, std::string fileName)
    : std::runtime_error(WorkFileErrorMessage(code, Shortened(detail))),
      code_(code),
      detail_(Shortened(std::move(detail))),
      fileName_(std::move(fileName)) {}

std::string FormatWorkFile(const WorkFile& work) {
  const Json json = ToJson(work);
  try {
    return json.dump(2) + "\n";
  } catch (const Json::type_error&) {
    // Only text that is not UTF-8 fails to dump: a file name.
    std::string which;
    for (std::size_t i = 0; i < work.Images.size(); ++i)
      if (work.Images[i]) which += (which.empty() ? "" : ", ") + work.Images[i]->Path;
    throw WorkFileError(WorkFileErrorCode::NotUtf8, which);
  }
}

WorkFile ParseWorkFile(std::string_view text) {
  // Tested here as well as in ReadWorkFile, because the text may come from a caller that read no
  // file.
  if (text.size() > MaxWorkFileBytes)
    throw WorkFileError(WorkFileErrorCode::TooLarge, std::to_string(text.size()));
  // JSON's reader takes a NUL byte for the end of the text, which would
  // leave whatever follows unread.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    throw WorkFileError(WorkFileErrorCode::NotJson,
                        "binary data (a NUL byte at offset " + std::to_string(nul) + ")");
  Json json;
  try {
    // The parser passes the number of enclosing lists and objects; the fields of a view's scale
    // sit at depth 4, well under MaxDepth. The error thrown here is no Json::exception, so it
    // passes the catch below unchanged. Returning true keeps the value in the document.
    json = Json::parse(text.begin(), text.end(), [](int depth, Json::parse_event_t, Json&) {
      if (depth > MaxDepth)
        throw WorkFileError(WorkFileErrorCode::NotJson,
                            "nested deeper than " + std::to_string(MaxDepth) + " levels");
      return true;
    });
  } catch (const Json::exception& error) {  // a parse error, or a number beyond a double's
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
    std::string why = error.what();
    if (const std::size_t at = why.find("] "); at != std::string::npos) why.erase(0, at + 2);
    throw WorkFileError(WorkFileErrorCode::NotJson, why);
  }
  return FromJson(json);
}

// An IoError from ReadWholeFile leaves before the try and reaches the caller as it is. A
// WorkFileError, TooLarge included, is caught and thrown again with the same code, because
// ParseWorkFile knows no file name to give it.
WorkFile ReadWorkFile(const std::string& fileName) {
  const FileContents contents = ReadWholeFile(fileName, MaxWorkFileBytes);
  try {
    if (contents.TooLarge) throw WorkFileError(WorkFileErrorCode::TooLarge, {});
    return ParseWorkFile(
        {reinterpret_cast<const char*>(contents.Bytes.data()), contents.Bytes.size()});
  } catch (const WorkFileError& error) {
    throw WorkFileError(error.Code(), error.Detail(), fileName);
  }
}

void WriteWorkFile(const std::string& fileName, const WorkFile& work) {
  const std::string text = FormatWorkFile(work);
  WriteFileContents(fileName, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace tkv
