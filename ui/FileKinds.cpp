#include "ui/FileKinds.h"

#include <initializer_list>
#include <span>
#include <vector>

namespace tkv::ui {

namespace {

struct Format {
  const char* Filter;
  const char* Extension;
};

std::span<const Format> FormatsOf(FileKind kind) {
  static const std::vector<Format> none;
  static const std::vector<Format> tkv = {{"TKV 画像 (*.tkv)", "tkv"}};
  static const std::vector<Format> bitmap = {{"BMP 画像 (*.bmp)", "bmp"}};
  static const std::vector<Format> exported = {{"16-bit TIFF (*.tif *.tiff)", "tif"},
                                               {"16-bit PNG (*.png)", "png"},
                                               {"FITS (*.fits)", "fits"}};
  static const std::vector<Format> regions = {{"領域ファイル (*.reg)", "reg"}};
  static const std::vector<Format> table = {{"CSV 表 (*.csv)", "csv"}};
  static const std::vector<Format> chart = {{"PNG 画像 (*.png)", "png"}};
  static const std::vector<Format> work = {{"作業ファイル (*.json)", "json"}};
  switch (kind) {
    case FileKind::Tkv:
      return tkv;
    case FileKind::Bitmap:
      return bitmap;
    case FileKind::Export:
      return exported;
    case FileKind::Regions:
      return regions;
    case FileKind::Table:
      return table;
    case FileKind::Chart:
      return chart;
    case FileKind::Work:
      return work;
    case FileKind::Any:
    default:
      return none;
  }
}

}  // namespace

QStringList FileKindFilters(FileKind kind) {
  QStringList filters;
  for (const Format& format : FormatsOf(kind)) filters << QString::fromUtf8(format.Filter);
  filters << QStringLiteral("すべてのファイル (*)");
  return filters;
}

QString FileKindExtension(FileKind kind, const QString& filter) {
  const std::span<const Format> formats = FormatsOf(kind);
  if (formats.empty()) return {};
  for (const Format& format : formats)
    if (QString::fromUtf8(format.Filter) == filter) return QString::fromLatin1(format.Extension);
  return QString::fromLatin1(formats.front().Extension);
}

}  // namespace tkv::ui
