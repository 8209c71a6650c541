/*
 * Maps a kind of file to the name filters of a dialog and to the extension a name gets by default.
 * Both public functions read the same table through FormatsOf, so the filter text the dialog
 * reports back can be matched to its format. The first format of a kind is its default, and Any
 * has none.
 */
#include "ui/FileKinds.h"

#include <span>
#include <string>
#include <vector>

#include "codec/CountFormat.h"

namespace tkv::ui {

namespace {

struct Format {
  std::string Filter;
  std::string Extension;
};

// The export formats, TIFF first, with the extensions codec/CountFormat.h
// gives each: "16-bit TIFF (*.tif *.tiff)".
std::vector<Format> ExportFormats() {
  const std::pair<CountFormat, const char*> labels[] = {{CountFormat::Tiff, "16-bit TIFF"},
                                                        {CountFormat::Png, "16-bit PNG"},
                                                        {CountFormat::Fits, "FITS"}};
  std::vector<Format> formats;
  for (const auto& [format, label] : labels) {
    std::string patterns, first;
    for (const CountFormatName& name : CountFormatExtensions) {
      if (name.Format != format) continue;
      const std::string extension(name.Extension.substr(1));  // without its dot
      if (first.empty()) first = extension;
      // With tif and tiff for TIFF, patterns grows from "*.tif" to "*.tif *.tiff" while first
      // stays tif.
      patterns += (patterns.empty() ? "*." : " *.") + extension;
    }
    formats.push_back({std::string(label) + " (" + patterns + ")", first});
  }
  return formats;
}

// The formats of each kind, in the order the dialog lists them.
std::span<const Format> FormatsOf(FileKind kind) {
  struct KindFormats {
    FileKind Kind;
    std::vector<Format> Formats;
  };
  // Static, since callers get a span into these vectors; built once, on the first call.
  static const std::vector<KindFormats> kinds = {
      {FileKind::Tkv, {{"TKV 画像 (*.tkv)", "tkv"}}},
      {FileKind::Bitmap, {{"BMP 画像 (*.bmp)", "bmp"}}},
      {FileKind::Export, ExportFormats()},
      {FileKind::Regions, {{"領域ファイル (*.reg)", "reg"}}},
      {FileKind::Table, {{"CSV 表 (*.csv)", "csv"}}},
      {FileKind::Chart, {{"PNG 画像 (*.png)", "png"}}},
      {FileKind::Work, {{"作業ファイル (*.json)", "json"}}},
  };
  for (const KindFormats& each : kinds)
    if (each.Kind == kind) return each.Formats;
  return {};  // Any: all files
}

}  // namespace

QStringList FileKindFilters(FileKind kind) {
  QStringList filters;
  for (const Format& format : FormatsOf(kind)) filters << QString::fromStdString(format.Filter);
  filters << QStringLiteral("すべてのファイル (*)");
  return filters;
}

QString FileKindExtension(FileKind kind, const QString& filter) {
  const std::span<const Format> formats = FormatsOf(kind);
  // front() needs at least one format; for Any the empty extension makes WithDefaultExt leave the
  // name alone.
  if (formats.empty()) return {};
  for (const Format& format : formats)
    if (QString::fromStdString(format.Filter) == filter)
      return QString::fromStdString(format.Extension);
  // An empty or unmatched filter, such as the one for all files, gives the kind's first extension.
  return QString::fromStdString(formats.front().Extension);
}

}  // namespace tkv::ui
