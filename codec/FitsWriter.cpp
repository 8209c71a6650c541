#include "codec/FitsWriter.h"

#include <algorithm>
#include <string>

#include "core/HexText.h"

namespace tkv {

namespace {

constexpr std::size_t FitsBlock = 2880;
constexpr std::size_t CardLength = 80;

// The header's cards: the keyword in columns 1-8, then "= " and the value (a
// number or logical right-aligned to column 30, a string quoted from column
// 11), then " / " and the comment, cut at column 80.
class Header {
 public:
  void Logical(std::string_view keyword, bool value, std::string_view comment) {
    Value(keyword, value ? "T" : "F", comment);
  }

  void Integer(std::string_view keyword, long long value, std::string_view comment) {
    Value(keyword, std::to_string(value), comment);
  }

  // A string value, quoted (a quote inside doubled); one longer than a card
  // holds goes on by the long-string convention: each card's part ends in
  // '&', and CONTINUE cards carry the rest.
  void String(std::string_view keyword, std::string_view value, std::string_view comment) {
    std::string escaped;
    for (const char c : value) escaped += c == '\'' ? std::string("''") : std::string(1, c);
    constexpr std::size_t Part = CardLength - 10 - 3;  // room between "'" and "&'"
    std::string card = Keyword(keyword);
    std::string_view rest = escaped;
    while (rest.size() > Part + 1) {
      std::size_t part = Part;
      // A doubled quote stays on one card.
      std::size_t quotes = 0;
      while (quotes < part && rest[part - 1 - quotes] == '\'') ++quotes;
      if (quotes % 2 == 1) --part;
      Add(card + "'" + std::string(rest.substr(0, part)) + "&'", {});
      rest.remove_prefix(part);
      card = "CONTINUE  ";
    }
    std::string last = "'" + std::string(rest);
    if (last.size() < 9) last.resize(9, ' ');  // the fixed format's 8 characters at least
    Add(card + last + "'", comment);
  }

  void Comment(std::string_view text) { Add("COMMENT   " + std::string(text), {}); }

  // The header ends with END, padded with spaces to whole blocks.
  std::string Finish() {
    Add("END", {});
    text_.resize((text_.size() + FitsBlock - 1) / FitsBlock * FitsBlock, ' ');
    return std::move(text_);
  }

 private:
  // "KEYWORD = ": the keyword in columns 1-8, then "= ".
  static std::string Keyword(std::string_view keyword) {
    std::string card(keyword);
    card.resize(8, ' ');
    return card + "= ";
  }

  // A number or logical, right-aligned to column 30.
  void Value(std::string_view keyword, std::string_view value, std::string_view comment) {
    std::string card = Keyword(keyword);
    if (value.size() < 20) card.append(20 - value.size(), ' ');
    Add(card + std::string(value), comment);
  }

  // The card with " / comment", cut or padded to 80 columns.
  void Add(std::string card, std::string_view comment) {
    if (!comment.empty()) card += " / " + std::string(comment);
    card.resize(CardLength, ' ');
    text_ += card;
  }

  std::string text_;
};

}  // namespace

std::vector<std::uint8_t> EncodeCountsFits(const CountPlane& plane, const HeaderBlock& header,
                                           std::string_view creator) {
  Header cards;
  cards.Logical("SIMPLE", true, "file does conform to FITS standard");
  cards.Integer("BITPIX", 16, "number of bits per data pixel");
  cards.Integer("NAXIS", 2, "number of data axes");
  cards.Integer("NAXIS1", PlaneWidth, "length of data axis 1");
  cards.Integer("NAXIS2", PlaneHeight, "length of data axis 2");
  cards.Logical("EXTEND", true, "FITS dataset may contain extensions");
  cards.Comment("FITS (Flexible Image Transport System) format is defined in 'Astronomy");
  cards.Comment("and Astrophysics', volume 376, page 359; bibcode: 2001A&A...376..359H");
  cards.Integer("BZERO", 32768, "offset data range to that of unsigned short");
  cards.Integer("BSCALE", 1, "default scaling factor");
  cards.String("LONGSTRN", "OGIP 1.0", "The OGIP long string convention may be used.");
  cards.String(FitsHeaderKeyword, HexOfBytes(header), "TKV file header (256 bytes, hex)");
  cards.String("CREATOR", creator, "program that wrote this file");
  const std::string text = cards.Finish();

  // The samples: count - 32768 as big-endian 16-bit integers, which flips
  // the top bit; the rows from the bottom; zeros up to a whole block.
  const std::size_t dataBytes = 2 * static_cast<std::size_t>(PlaneSize);
  std::vector<std::uint8_t> file(text.size() + (dataBytes + FitsBlock - 1) / FitsBlock * FitsBlock,
                                 0);
  std::copy(text.begin(), text.end(), file.begin());
  std::uint8_t* out = file.data() + text.size();
  for (int y = PlaneHeight - 1; y >= 0; --y) {
    const std::uint16_t* row = plane.Data() + static_cast<std::size_t>(y) * PlaneWidth;
    for (int x = 0; x < PlaneWidth; ++x) {
      const std::uint16_t sample = row[x] ^ 0x8000;
      *out++ = static_cast<std::uint8_t>(sample >> 8);
      *out++ = static_cast<std::uint8_t>(sample);
    }
  }
  return file;
}

}  // namespace tkv
