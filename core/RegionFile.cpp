#include "core/RegionFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "core/DecimalText.h"
#include "core/FileDescriptor.h"
#include "core/FileReading.h"
#include "core/HexText.h"
#include "core/IoError.h"
#include "core/SafeWrite.h"

namespace tkv {

namespace {

constexpr std::string_view Spaces = " \t";

std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(Spaces);
  if (start == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(Spaces);
  return text.substr(start, end - start + 1);
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool IsWordStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsWordChar(char c) {
  return IsWordStart(c) || (c >= '0' && c <= '9') || c == '_';
}

// Where the word starting at `start` ends.
std::size_t WordEnd(std::string_view text, std::size_t start) {
  std::size_t end = start;
  while (end < text.size() && IsWordChar(text[end])) ++end;
  return end;
}

// At most this much of a line goes into a message.
std::string Excerpt(std::string_view text) {
  constexpr std::size_t Longest = 60;
  return text.size() <= Longest ? std::string(text) : std::string(text.substr(0, Longest)) + "...";
}

// The coordinate systems of DS9 other than image; all are refused.
bool IsOtherCoordinateSystem(const std::string& word) {
  static constexpr std::array<std::string_view, 14> Systems = {
      "physical", "detector", "amplifier", "linear",   "wcs",      "fk4",           "fk5",
      "b1950",    "j2000",    "icrs",      "galactic", "ecliptic", "helioecliptic", "sky"};
  if (std::find(Systems.begin(), Systems.end(), word) != Systems.end()) return true;
  return word.size() == 4 && word.starts_with("wcs") && word[3] >= 'a' && word[3] <= 'z';
}

// The shapes of DS9 that this program does not measure.
bool IsOtherDs9Shape(const std::string& word) {
  static constexpr std::array<std::string_view, 14> Shapes = {
      "ellipse", "annulus", "point",  "vector",  "text",      "ruler",    "compass",
      "panda",   "epanda",  "bpanda", "segment", "composite", "circle3d", "tile"};
  return std::find(Shapes.begin(), Shapes.end(), word) != Shapes.end();
}

// Byte offset of the first byte that keeps `line` from being text (a control
// character other than tab, or bytes that are not UTF-8), if any.
std::optional<std::size_t> FirstNonText(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size()) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t') || c == 0x7F) return i;
      ++i;
      continue;
    }
    // A UTF-8 sequence: its length, and the range its first continuation
    // byte may take (which excludes overlong forms, surrogates and values
    // beyond U+10FFFF).
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return i;
    }
    if (i + length > line.size()) return i;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(line[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return i;
    }
    i += length;
  }
  return std::nullopt;
}

class LineParser {
 public:
  LineParser(std::vector<Region>& regions, std::size_t lineNumber)
      : regions_(regions), lineNumber_(lineNumber) {}

  void Parse(std::string_view line) {
    line = Trimmed(line);
    if (line.empty()) return;
    if (line.front() == '#') {
      // DS9 writes the shapes that other programs do not know as comments;
      // the one of them this program measures is the projection.
      const std::string_view rest = Trimmed(line.substr(1));
      const std::size_t end = WordEnd(rest, 0);
      if (Lower(rest.substr(0, end)) == "projection" && end < rest.size() &&
          (rest[end] == '(' || rest[end] == ' ' || rest[end] == '\t'))
        Parse(rest);
      return;
    }
    const std::size_t wordEnd = WordEnd(line, 0);
    if (Lower(line.substr(0, wordEnd)) == "global" &&
        (wordEnd == line.size() || Spaces.find(line[wordEnd]) != std::string_view::npos))
      return;

    const std::size_t hash = line.find('#');
    const std::string_view commands = line.substr(0, hash);
    const std::size_t firstOfLine = regions_.size();
    std::size_t start = 0;
    while (start <= commands.size()) {
      std::size_t end = commands.find(';', start);
      if (end == std::string_view::npos) end = commands.size();
      Command(Trimmed(commands.substr(start, end - start)));
      start = end + 1;
    }
    if (hash != std::string_view::npos && regions_.size() > firstOfLine)
      Properties(line.substr(hash + 1), regions_.back());
  }

 private:
  [[noreturn]] void Fail(RegionFileErrorCode code, std::string_view detail) const {
    throw RegionFileError(code, lineNumber_, detail);
  }

  void Command(std::string_view command) {
    if (command.empty()) return;
    if (command.front() == '-') Fail(RegionFileErrorCode::ExcludedRegion, Excerpt(command));
    if (command.front() == '+') command = Trimmed(command.substr(1));
    if (command.empty() || !IsWordStart(command.front()))
      Fail(RegionFileErrorCode::NotARegion, Excerpt(command));
    const std::size_t wordEnd = WordEnd(command, 0);
    const std::string word = Lower(command.substr(0, wordEnd));
    const std::string_view rest = Trimmed(command.substr(wordEnd));

    if (word == "image" && rest.empty()) return;
    if (IsOtherCoordinateSystem(word) && rest.empty())
      Fail(RegionFileErrorCode::OtherCoordinates, word);
    if (word == "box" || word == "circle" || word == "polygon" || word == "line" ||
        word == "projection") {
      Shape(word, Numbers(word, rest));
      return;
    }
    if (IsOtherDs9Shape(word)) Fail(RegionFileErrorCode::UnsupportedShape, word);
    Fail(RegionFileErrorCode::NotARegion, Excerpt(command));
  }

  // The numbers of a shape: "(a,b,c)", "(a b c)" or "a b c".
  std::vector<double> Numbers(const std::string& word, std::string_view rest) const {
    std::string_view list = rest;
    if (!rest.empty() && rest.front() == '(') {
      const std::size_t close = rest.find(')');
      if (close == std::string_view::npos) Fail(RegionFileErrorCode::Unterminated, word + "(");
      if (!Trimmed(rest.substr(close + 1)).empty())
        Fail(RegionFileErrorCode::NotARegion, Excerpt(word + std::string(rest)));
      list = rest.substr(1, close - 1);
    }
    std::vector<std::string_view> parts;
    if (list.find(',') != std::string_view::npos) {
      std::size_t start = 0;
      for (;;) {
        const std::size_t comma = list.find(',', start);
        parts.push_back(Trimmed(list.substr(start, comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
    } else {
      std::size_t start = list.find_first_not_of(Spaces);
      while (start != std::string_view::npos) {
        const std::size_t end = list.find_first_of(Spaces, start);
        parts.push_back(list.substr(start, end - start));
        start = list.find_first_not_of(Spaces, end);
      }
    }
    std::vector<double> numbers;
    numbers.reserve(parts.size());
    for (std::string_view part : parts) {
      const DecimalReading reading = ReadDecimal(part);
      if (reading.Error != DecimalTextError::None)
        Fail(RegionFileErrorCode::BadNumber, DecimalTextErrorMessage(reading.Error, Excerpt(part)));
      numbers.push_back(reading.Value);
    }
    return numbers;
  }

  void CountIs(const std::string& word, std::size_t count, bool ok, std::string_view wanted) const {
    if (!ok)
      Fail(RegionFileErrorCode::WrongNumberCount,
           word + " takes " + std::string(wanted) + ", got " + std::to_string(count));
  }

  void Shape(const std::string& word, const std::vector<double>& v) {
    Region region;
    const std::size_t n = v.size();
    if (word == "box") {
      CountIs(word, n, n == 4 || n == 5, "4 or 5 numbers (x,y,width,height[,angle])");
      region.Geometry = BoxShape{{v[0], v[1]}, v[2], v[3], n == 5 ? v[4] : 0.0};
    } else if (word == "circle") {
      CountIs(word, n, n == 3, "3 numbers (x,y,radius)");
      region.Geometry = CircleShape{{v[0], v[1]}, v[2]};
    } else if (word == "polygon") {
      CountIs(word, n, n >= 6 && n % 2 == 0, "3 or more pairs of numbers (x1,y1,x2,y2,x3,y3,...)");
      PolygonShape polygon;
      polygon.Vertices.reserve(n / 2);
      for (std::size_t i = 0; i < n; i += 2) polygon.Vertices.push_back({v[i], v[i + 1]});
      region.Geometry = std::move(polygon);
    } else if (word == "line") {
      CountIs(word, n, n == 4, "4 numbers (x1,y1,x2,y2)");
      region.Geometry = LineShape{{v[0], v[1]}, {v[2], v[3]}, 1.0};
    } else {
      CountIs(word, n, n == 5, "5 numbers (x1,y1,x2,y2,width)");
      region.Geometry = LineShape{{v[0], v[1]}, {v[2], v[3]}, v[4]};
    }
    if (const RegionProblem problem = CheckRegion(region); problem != RegionProblem::None)
      Fail(RegionFileErrorCode::BadRegion, RegionProblemMessage(problem));
    if (regions_.size() >= MaxRegionsInFile)
      Fail(RegionFileErrorCode::TooManyRegions, std::to_string(MaxRegionsInFile));
    regions_.push_back(std::move(region));
  }

  // A property value: {...}, "..." or '...', or a word up to the next space.
  std::string_view Value(std::string_view text, std::size_t& i, const std::string& key) const {
    if (i < text.size() && (text[i] == '{' || text[i] == '"' || text[i] == '\'')) {
      const char close = text[i] == '{' ? '}' : text[i];
      const std::size_t end = text.find(close, i + 1);
      if (end == std::string_view::npos)
        Fail(RegionFileErrorCode::Unterminated, Excerpt(key + "="));
      const std::string_view value = text.substr(i + 1, end - i - 1);
      i = end + 1;
      return value;
    }
    const std::size_t start = i;
    while (i < text.size() && Spaces.find(text[i]) == std::string_view::npos) ++i;
    return text.substr(start, i - start);
  }

  void Properties(std::string_view text, Region& region) const {
    std::size_t i = 0;
    while (i < text.size()) {
      if (!IsWordStart(text[i])) {
        ++i;
        continue;
      }
      const std::size_t end = WordEnd(text, i);
      const std::string key = Lower(text.substr(i, end - i));
      i = end;
      std::size_t afterSpaces = i;
      while (afterSpaces < text.size() && Spaces.find(text[afterSpaces]) != std::string_view::npos)
        ++afterSpaces;
      if (afterSpaces < text.size() && text[afterSpaces] == '=') {
        i = afterSpaces + 1;
        while (i < text.size() && Spaces.find(text[i]) != std::string_view::npos) ++i;
        const std::string_view value = Value(text, i, key);
        if (key == "text") {
          region.Name = std::string(value);
          if (!IsWritableRegionName(region.Name))
            Fail(RegionFileErrorCode::BadRegion, RegionProblemMessage(RegionProblem::BadName));
        }
      } else if (key == "background") {
        region.Background = true;
      } else if (key == "source") {
        region.Background = false;
      }
    }
  }

  std::vector<Region>& regions_;
  std::size_t lineNumber_;
};

// A name in the first of {...}, "..." and '...' that can hold it.
std::string Delimited(const std::string& name) {
  if (name.find('}') == std::string::npos) return "{" + name + "}";
  if (name.find('"') == std::string::npos) return "\"" + name + "\"";
  return "'" + name + "'";
}

std::string Joined(std::initializer_list<double> numbers) {
  std::string text;
  for (double number : numbers) text += (text.empty() ? "" : ",") + DecimalToStr(number);
  return text;
}

std::string ShapeText(const Shape& shape) {
  if (const auto* box = std::get_if<BoxShape>(&shape))
    return "box(" + Joined({box->Centre.X, box->Centre.Y, box->Width, box->Height, box->Angle}) +
           ")";
  if (const auto* circle = std::get_if<CircleShape>(&shape))
    return "circle(" + Joined({circle->Centre.X, circle->Centre.Y, circle->Radius}) + ")";
  if (const auto* polygon = std::get_if<PolygonShape>(&shape)) {
    std::string text = "polygon(";
    for (std::size_t i = 0; i < polygon->Vertices.size(); ++i)
      text += (i ? "," : "") + Joined({polygon->Vertices[i].X, polygon->Vertices[i].Y});
    return text + ")";
  }
  const auto& line = std::get<LineShape>(shape);
  if (line.Width == 1)
    return "line(" + Joined({line.Start.X, line.Start.Y, line.End.X, line.End.Y}) + ")";
  return "# projection(" +
         Joined({line.Start.X, line.Start.Y, line.End.X, line.End.Y, line.Width}) + ")";
}

}  // namespace

std::string RegionFileErrorMessage(RegionFileErrorCode code, std::string_view detail) {
  const std::string d(detail);
  switch (code) {
    case RegionFileErrorCode::NotText:
      return "not a region file: binary data (" + d + ")";
    case RegionFileErrorCode::TooLarge:
      return "not a region file: larger than " + d + " bytes";
    case RegionFileErrorCode::TooManyRegions:
      return "more than " + d + " regions";
    case RegionFileErrorCode::OtherCoordinates:
      return "coordinate system '" + d + "' is not supported; only image coordinates are read";
    case RegionFileErrorCode::UnsupportedShape:
      return "the shape '" + d + "' is not supported (box, circle, polygon, line, projection)";
    case RegionFileErrorCode::NotARegion:
      return "'" + d + "' is not a region";
    case RegionFileErrorCode::ExcludedRegion:
      return "excluded regions are not supported: '" + d + "'";
    case RegionFileErrorCode::BadNumber:  // the number reader's own message
      return d;
    case RegionFileErrorCode::WrongNumberCount:
      return d;
    case RegionFileErrorCode::BadRegion:
      return d;
    case RegionFileErrorCode::Unterminated:
      return "'" + d + "' is not closed";
  }
  return "region file error " + std::to_string(static_cast<int>(code));
}

RegionFileError::RegionFileError(RegionFileErrorCode code, std::size_t line,
                                 std::string_view detail, std::string fileName)
    : std::runtime_error((line > 0 ? "line " + std::to_string(line) + ": " : std::string()) +
                         RegionFileErrorMessage(code, detail)),
      code_(code),
      line_(line),
      detail_(detail),
      fileName_(std::move(fileName)) {}

std::vector<Region> ParseRegions(std::string_view text) {
  if (text.size() > MaxRegionFileBytes)
    throw RegionFileError(RegionFileErrorCode::TooLarge, 0, std::to_string(MaxRegionFileBytes));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a UTF-8 byte order mark

  std::vector<Region> regions;
  std::size_t lineNumber = 0, start = 0;
  while (start < text.size()) {
    // A line ends at "\n", "\r\n" or a lone "\r".
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    ++lineNumber;
    if (const std::optional<std::size_t> bad = FirstNonText(line)) {
      const auto byte = static_cast<std::uint8_t>(line[*bad]);
      throw RegionFileError(RegionFileErrorCode::NotText, lineNumber, "byte 0x" + HexByte(byte));
    }
    LineParser(regions, lineNumber).Parse(line);
    start = end + (text.substr(end).starts_with("\r\n") ? 2 : 1);
  }
  return regions;
}

std::vector<Region> ReadRegionFile(const std::string& fileName) {
  const FileContents contents = ReadWholeFile(fileName, MaxRegionFileBytes);
  if (contents.TooLarge)
    throw RegionFileError(RegionFileErrorCode::TooLarge, 0, std::to_string(MaxRegionFileBytes),
                          fileName);
  const std::string_view bytes(reinterpret_cast<const char*>(contents.Bytes.data()),
                               contents.Bytes.size());
  try {
    return ParseRegions(bytes);
  } catch (const RegionFileError& e) {
    throw RegionFileError(e.Code(), e.Line(), e.Detail(), fileName);
  }
}

std::string FormatRegions(std::span<const Region> regions) {
  std::string text = "# Region file format: DS9 version 4.1\nimage\n";
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const Region& region = regions[i];
    if (const RegionProblem problem = CheckRegion(region); problem != RegionProblem::None)
      throw RegionFileError(
          RegionFileErrorCode::BadRegion, 0,
          "region " + std::to_string(i + 1) + ": " + RegionProblemMessage(problem));
    std::string line = ShapeText(region.Geometry);
    std::string properties;
    if (!region.Name.empty()) properties += "text=" + Delimited(region.Name);
    if (region.Background) properties += std::string(properties.empty() ? "" : " ") + "background";
    if (!properties.empty()) line += " # " + properties;
    text += line + '\n';
  }
  return text;
}

void WriteRegionFile(const std::string& fileName, std::span<const Region> regions) {
  const std::string text = FormatRegions(regions);
  WriteFileContents(fileName, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace tkv
