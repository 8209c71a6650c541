#pragma once

#include <QString>
#include <QStringList>

namespace tkv::ui {

// What a file dialog asks for. Each kind lists its own files first (one
// filter per format) and all files last, and gives the extension that a
// name typed without one gets when saving: the first format's, or the
// format whose filter is chosen.
enum class FileKind {
  Any,      // all files, no extension added
  Tkv,      // images of counts, *.tkv
  Bitmap,   // a view's picture, *.bmp
  Export,   // counts for other tools: 16-bit TIFF, 16-bit PNG or FITS
  Regions,  // DS9 region files, *.reg
  Table,    // measurements and chart data, *.csv
  Chart,    // a chart's picture, *.png
  Work,     // a work file (images, settings and regions), *.json
};

// The dialog's filters: the kind's formats, then all files.
QStringList FileKindFilters(FileKind kind);

// The extension, without its dot, of the format whose filter is `filter`
// ("tkv"); for any other filter (all files), the kind's first format's;
// empty for Any.
QString FileKindExtension(FileKind kind, const QString& filter = {});

}  // namespace tkv::ui
