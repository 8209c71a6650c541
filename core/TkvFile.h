#pragma once

#include <string>

#include "core/TkvCodec.h"

namespace tkv {

// Reads a TKV file into `plane`: reads its bytes (one file's worth at most),
// then decodes them with DecodeTkv, whose rules say what a short file gives. A
// pipe is read to its real end however slowly it is written, and a FIFO that
// nobody writes yet is waited for, as cat waits (ReadUpTo). A device is read
// for one image's worth at most (/dev/zero gives one all-zero image).
//
// Throws IoError on failure, leaving the plane and the header untouched: for a
// missing file (2), a missing folder (3), a folder or an unreadable file (5),
// and, with KeepHeader, a file shorter than its header (100).
TkvReadResult ReadTkvFile(const std::string& fileName, CountPlane& plane, HeaderChoice header);

// Writes `header` and `plane` as a complete TKV file of 614,656 bytes: encodes
// them with EncodeTkv and saves them with WriteFileContents, which says how
// each kind of target is written and keeps a former file whole when a save
// fails. Throws FileWriteError (an IoError): for example 5 for a folder or a
// file that may not be written, 101 when the disk is full.
void WriteTkvFile(const std::string& fileName, const HeaderBlock& header, const CountPlane& plane);

}  // namespace tkv
