#include "core/RegionFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <optional>

#include "core/DecimalText.h"
#include "core/FileDescriptor.h"
#include "core/FileReading.h"
#include "core/HexText.h"
#include "core/IoError.h"
#include "core/SafeWrite.h"
#include "core/ShapeTable.h"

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

// The coordinate systems read as image coordinates. DS9 saves in `physical`
// by default, which is image for a FITS file without LTM/LTV keywords, as the
// program exports them.
bool IsImageSystem(const std::string& word) {
  return word == "image" || word == "physical";
}

// The coordinate systems of DS9 that are refused.
bool IsOtherCoordinateSystem(const std::string& word) {
  static constexpr std::array<std::string_view, 13> Systems = {
      "detector", "amplifier", "linear",   "wcs",      "fk4",           "fk5", "b1950",
      "j2000",    "icrs",      "galactic", "ecliptic", "helioecliptic", "sky"};
  if (std::find(Systems.begin(), Systems.end(), word) != Systems.end()) return true;
  return word.size() == 4 && word.starts_with("wcs") && word[3] >= 'a' && word[3] <= 'z';
}

// The kinds of DS9's point ("circle point(x,y)", an older spelling of
// "point(x,y) # point=circle").
bool IsPointKind(const std::string& word) {
  static constexpr std::array<std::string_view, 7> Kinds = {"circle", "box",   "diamond",  "cross",
                                                            "x",      "arrow", "boxcircle"};
  return std::find(Kinds.begin(), Kinds.end(), word) != Kinds.end();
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

// What holds from one line to the next: what was read so far, the defaults
// of `global` lines, and a composite region whose members are being read.
struct FileState {
  RegionFileContents Contents;
  Region Defaults;
  bool InComposite = false;
  std::size_t FirstExclusionLine = 0;
};

// Reads one line into the file's state. A line that fails changes nothing.
class LineParser {
 public:
  LineParser(FileState& state, std::size_t lineNumber) : state_(state), lineNumber_(lineNumber) {}

  void Parse(std::string_view line) {
    line = Trimmed(line);
    if (line.empty()) return;
    if (line.front() == '#') {
      // DS9 writes the shapes that other programs do not know as comments
      // ("# projection(...)", "# text(...)"); anything else is a comment.
      const std::string_view rest = Trimmed(line.substr(1));
      const std::size_t start = rest.starts_with('-') || rest.starts_with('+') ? 1 : 0;
      const std::size_t end = WordEnd(rest, start);
      const std::string word = Lower(rest.substr(start, end - start));
      if (end >= rest.size()) return;
      // DS9 writes "(" right after the word; a projection may also take its
      // numbers after spaces, as ordinary lines do.
      const bool opens = rest[end] == '(' ||
                         (word == "projection" && Spaces.find(rest[end]) != std::string_view::npos);
      if (!opens) return;
      const std::string commented = Uncommented(rest);
      if (word == "projection") {
        Commands(commented);
      } else if (IsUnmeasuredDs9Shape(word)) {
        // A comment that only looks like such a shape stays a comment.
        try {
          Commands(commented);
        } catch (const RegionFileError&) {
          return;
        }
      } else {
        return;
      }
    } else if (const std::size_t wordEnd = WordEnd(line, 0);
               Lower(line.substr(0, wordEnd)) == "global" &&
               (wordEnd == line.size() || Spaces.find(line[wordEnd]) != std::string_view::npos)) {
      Properties(line.substr(wordEnd), state_.Defaults);
      state_.Defaults.Name.clear();  // a name belongs to one region
      return;
    } else {
      Commands(line);
    }
    Commit();
  }

 private:
  [[noreturn]] void Fail(RegionFileErrorCode code, std::string_view detail) const {
    throw RegionFileError(code, lineNumber_, detail);
  }

  // A shape DS9 writes after "# " as an ordinary line: its properties follow
  // the shape without a "#" of their own ("# projection(...) text={cut}"),
  // after a composite's "||" if it has one; one "#" before them, as older
  // files of this program have it, is read too.
  static std::string Uncommented(std::string_view rest) {
    const std::size_t close = rest.find(')');
    if (close == std::string_view::npos) return std::string(rest);
    std::string command(rest.substr(0, close + 1));
    std::string_view properties = Trimmed(rest.substr(close + 1));
    if (properties.starts_with("||")) {
      command += " ||";
      properties = Trimmed(properties.substr(2));
    }
    if (properties.starts_with('#')) properties.remove_prefix(1);
    return command + " # " + std::string(properties);
  }

  // The commands of a line and their properties, into this parser.
  void Commands(std::string_view line) {
    const std::size_t hash = line.find('#');
    std::string_view commands = line.substr(0, hash);
    std::string properties(hash == std::string_view::npos ? "" : line.substr(hash + 1));
    // "||" ends a line of a composite region whose next member follows; DS9
    // writes the composite's own properties after it.
    const std::size_t joined = commands.find("||");
    continues_ = joined != std::string_view::npos;
    if (continues_) {
      properties = std::string(commands.substr(joined + 2)) + " " + properties;
      commands = commands.substr(0, joined);
    }
    std::size_t start = 0;
    while (start <= commands.size()) {
      std::size_t end = commands.find(';', start);
      if (end == std::string_view::npos) end = commands.size();
      Command(Trimmed(commands.substr(start, end - start)));
      start = end + 1;
    }
    if (continues_ && !state_.InComposite && !startsComposite_)
      Fail(RegionFileErrorCode::NotARegion, Excerpt(line.substr(joined)));
    // The properties belong to the regions of the line's last command.
    for (std::size_t i = lastCommand_; i < regions_.size(); ++i) {
      Properties(properties, regions_[i]);
      if (!IsWritableRegionName(regions_[i].Name))
        Fail(RegionFileErrorCode::BadRegion, RegionProblemMessage(RegionProblem::BadName));
    }
  }

  // What the line gave, into the file's state.
  void Commit() {
    if (state_.InComposite) {
      // A composite's members belong to it, and are skipped with it.
      Skipped("composite", false);
      if (!continues_) state_.InComposite = false;
      return;
    }
    RegionFileContents& contents = state_.Contents;
    for (Region& region : regions_) {
      if (region.Exclude && state_.FirstExclusionLine == 0) state_.FirstExclusionLine = lineNumber_;
      contents.Regions.push_back(std::move(region));
    }
    for (const std::string& kind : skipped_) Skipped(kind, true);
    if (startsComposite_ && continues_) state_.InComposite = true;
  }

  // Notes a region of `kind` on this line as skipped; `another` is false for
  // another line of the same region (a composite's member).
  void Skipped(const std::string& kind, bool another) {
    std::vector<RegionFileWarning>& warnings = state_.Contents.Warnings;
    auto warning = std::find_if(warnings.begin(), warnings.end(),
                                [&](const RegionFileWarning& w) { return w.Kind == kind; });
    if (warning == warnings.end()) warning = warnings.insert(warnings.end(), {kind, 0, {}});
    if (another) ++warning->Regions;
    if (warning->Lines.empty() || warning->Lines.back() != lineNumber_)
      warning->Lines.push_back(lineNumber_);
  }

  void Command(std::string_view command) {
    if (command.empty()) return;
    std::optional<bool> exclude;
    if (command.front() == '-' || command.front() == '+') {
      exclude = command.front() == '-';
      command = Trimmed(command.substr(1));
    }
    if (command.empty() || !IsWordStart(command.front()))
      Fail(RegionFileErrorCode::NotARegion, Excerpt(command));
    const std::size_t wordEnd = WordEnd(command, 0);
    std::string word = Lower(command.substr(0, wordEnd));
    std::string_view rest = Trimmed(command.substr(wordEnd));

    if (!exclude && rest.empty()) {
      if (IsImageSystem(word)) return;
      if (IsOtherCoordinateSystem(word)) Fail(RegionFileErrorCode::OtherCoordinates, word);
    }
    if (IsPointKind(word) && Lower(rest.substr(0, WordEnd(rest, 0))) == "point") {
      word = "point";
      rest = Trimmed(rest.substr(5));
    }
    lastCommand_ = regions_.size();
    if (const ShapeSyntax* syntax = FindShapeSyntax(word)) {
      Shapes(*syntax, rest, exclude);
      return;
    }
    if (IsUnmeasuredDs9Shape(word)) {
      if (rest.starts_with('(') && rest.find(')') == std::string_view::npos)
        Fail(RegionFileErrorCode::Unterminated, word + "(");
      if (word == "composite") startsComposite_ = true;
      skipped_.push_back(word);
      return;
    }
    Fail(RegionFileErrorCode::NotARegion, Excerpt(command));
  }

  // The parts of a shape's list: "(a,b,c)", "(a b c)" or "a b c".
  std::vector<std::string_view> Parts(const std::string& word, std::string_view rest) const {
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
    return parts;
  }

  double Number(std::string_view part) const {
    const DecimalReading reading = ReadDecimal(part);
    if (reading.Error != DecimalTextError::None)
      Fail(RegionFileErrorCode::BadNumber, DecimalTextErrorMessage(reading.Error, Excerpt(part)));
    return reading.Value;
  }

  // The radii of DS9's annulus(x,y,inner,outer,n=N): N rings of equal width.
  void EqualRings(std::vector<double>& numbers, std::string_view count) const {
    const double rings = Number(Trimmed(count));
    if (numbers.size() != 4)
      Fail(RegionFileErrorCode::WrongNumberCount,
           "annulus takes x,y,inner,outer,n=N with n=, got " + std::to_string(numbers.size()) +
               " numbers");
    if (!(rings >= 1 && rings == std::floor(rings)))
      Fail(RegionFileErrorCode::BadRegion, "n= takes a whole number of rings from 1");
    if (rings > static_cast<double>(MaxRegionsInFile))
      Fail(RegionFileErrorCode::TooManyRegions, std::to_string(MaxRegionsInFile));
    const double inner = numbers[2], outer = numbers[3];
    numbers.pop_back();
    const auto n = static_cast<std::size_t>(rings);
    for (std::size_t k = 1; k <= n; ++k)
      numbers.push_back(k == n ? outer
                               : inner + (outer - inner) * static_cast<double>(k) /
                                             static_cast<double>(n));
  }

  void Shapes(const ShapeSyntax& syntax, std::string_view rest, std::optional<bool> exclude) {
    const std::string word(syntax.Word);
    const std::vector<std::string_view> parts = Parts(word, rest);
    std::vector<double> numbers;
    numbers.reserve(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::string_view part = parts[i];
      if (syntax.MoreRadii && i + 1 == parts.size() &&
          (part.starts_with("n=") || part.starts_with("N="))) {
        EqualRings(numbers, part.substr(2));
        break;
      }
      numbers.push_back(Number(part));
    }
    if (MakesSkippedAnnulus(syntax, numbers.size())) {
      skipped_.push_back(std::string(syntax.AnnulusName));
      return;
    }
    if (!AcceptsCount(syntax, numbers.size()))
      Fail(RegionFileErrorCode::WrongNumberCount,
           word + " takes " + NumbersWanted(syntax) + ", got " + std::to_string(numbers.size()));

    std::vector<Shape> shapes;
    syntax.Build(numbers, shapes);
    for (Shape& shape : shapes) {
      Region region = state_.Defaults;
      region.Geometry = std::move(shape);
      if (exclude) region.Exclude = *exclude;
      if (const RegionProblem problem = CheckRegion(region); problem != RegionProblem::None)
        Fail(RegionFileErrorCode::BadRegion, RegionProblemMessage(problem));
      if (state_.Contents.Regions.size() + regions_.size() >= MaxRegionsInFile)
        Fail(RegionFileErrorCode::TooManyRegions, std::to_string(MaxRegionsInFile));
      regions_.push_back(std::move(region));
    }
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
        if (key == "text") region.Name = std::string(value);
        if (key == "source") region.Background = value == "0";
        if (key == "background") region.Background = value != "0";
        if (key == "include") region.Exclude = value == "0";
      } else if (key == "background") {
        region.Background = true;
      } else if (key == "source") {
        region.Background = false;
      }
    }
  }

  FileState& state_;
  std::size_t lineNumber_;
  std::vector<Region> regions_;       // the line's regions
  std::vector<std::string> skipped_;  // the kinds of the line's skipped regions
  std::size_t lastCommand_ = 0;       // the first region of the line's last command
  bool continues_ = false;            // the line ends in "||"
  bool startsComposite_ = false;
};

// A name in the first of {...}, "..." and '...' that can hold it.
std::string Delimited(const std::string& name) {
  if (name.find('}') == std::string::npos) return "{" + name + "}";
  if (name.find('"') == std::string::npos) return "\"" + name + "\"";
  return "'" + name + "'";
}

// "4-6, 9, 12" for the lines 4, 5, 6, 9, 12: the first `most` runs of
// consecutive lines, then how many lines there are in all.
std::string LineRuns(const std::vector<std::size_t>& lines, std::size_t most) {
  std::string text;
  std::size_t runs = 0;
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t j = i;
    while (j + 1 < lines.size() && lines[j + 1] == lines[j] + 1) ++j;
    if (runs == most) return text + ", ... (" + std::to_string(lines.size()) + " lines)";
    text += (runs ? ", " : "") + std::to_string(lines[i]);
    if (j > i) text += "-" + std::to_string(lines[j]);
    ++runs;
    i = j + 1;
  }
  return text;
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
    case RegionFileErrorCode::NotARegion:
      return "'" + d + "' is not a region";
    case RegionFileErrorCode::ExclusionsAlone:
      return "only exclusion regions (\"-\"), and no region to exclude their pixels from";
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

std::string RegionFileWarning::Message() const {
  const bool several = Lines.size() > 1;
  const std::string count =
      Regions == 1 ? "a " + Kind + " region" : std::to_string(Regions) + " " + Kind + " regions";
  return (several ? "lines " : "line ") + LineRuns(Lines, 10) + ": skipped " + count +
         ", which this program does not measure";
}

RegionFileContents ParseRegions(std::string_view text) {
  if (text.size() > MaxRegionFileBytes)
    throw RegionFileError(RegionFileErrorCode::TooLarge, 0, std::to_string(MaxRegionFileBytes));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a UTF-8 byte order mark

  FileState state;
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
    LineParser(state, lineNumber).Parse(line);
    start = end + (text.substr(end).starts_with("\r\n") ? 2 : 1);
  }
  if (OnlyExclusions(state.Contents.Regions))
    throw RegionFileError(RegionFileErrorCode::ExclusionsAlone, state.FirstExclusionLine, {});
  return std::move(state.Contents);
}

RegionFileContents ReadRegionFile(const std::string& fileName) {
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
    std::string line = ShapeCall(region.Geometry, region.Exclude);
    std::string properties;
    if (!region.Name.empty()) properties += "text=" + Delimited(region.Name);
    if (region.Background) properties += std::string(properties.empty() ? "" : " ") + "background";
    // DS9 reads the properties of a commented shape after it, without a "#".
    if (!properties.empty())
      line += (SyntaxOf(region.Geometry).Commented ? " " : " # ") + properties;
    text += line + '\n';
  }
  if (OnlyExclusions(regions)) throw RegionFileError(RegionFileErrorCode::ExclusionsAlone, 0, {});
  return text;
}

void WriteRegionFile(const std::string& fileName, std::span<const Region> regions) {
  const std::string text = FormatRegions(regions);
  WriteFileContents(fileName, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace tkv
