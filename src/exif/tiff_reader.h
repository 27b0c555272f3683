#pragma once
// The TIFF layer: header, IFD entries and their values, read from one ByteView that starts at the
// TIFF header.
#include <cstdint>
#include <optional>
#include <vector>

#include "exif/byte_view.h"
#include "exif/exif_reader.h"

namespace tessaron::exif::detail {

// Total bytes of values one parse may copy out. Values of distinct fields rarely overlap, so a
// real file never comes near the size of its buffer; a crafted one that points thousands of
// fields at the same large region is cut off here instead of multiplying the buffer in memory.
struct CopyBudget {
    uint64_t bytes_left = 0;
};

struct TiffHeader {
    bool big_endian = false;
    uint32_t ifd0_offset = 0;
};

// Reads the 8-byte header. Accepts the standard magic 42 and the variants used by Olympus ORF
// ("IIRO", "IIRS", "MMOR") and Panasonic RW2 ("IIU\0").
std::optional<TiffHeader> read_tiff_header(const ByteView& tiff);

// Reads the IFD at `offset` into `out` (appending). Returns the offset of the next IFD (0 when
// there is none or it cannot be read), or none when not even the entry count can be read.
// Entries that do not fit in the view, entries of unknown type and values that point outside the
// view are skipped, and so is `skip_tag` (0 for none): its value is not copied nor even checked,
// for a container that reads that field's region itself.
std::optional<uint32_t> read_ifd(const ByteView& tiff, bool big_endian, uint32_t offset,
                                 std::vector<Field>& out, CopyBudget& budget, uint16_t skip_tag = 0);

// The value position and element count of the first entry `tag` of the IFD at `offset`.
struct EntryPlace {
    uint16_t type = 0;
    uint32_t count = 0;
    uint32_t value_offset = 0;  // meaningful only for values longer than four bytes
};
std::optional<EntryPlace> find_entry(const ByteView& tiff, bool big_endian, uint32_t offset,
                                     uint16_t tag);

// IFD0 of the TIFF structure, its Exif IFD (tag 0x8769) and IFD1 (the IFD after IFD0), stored
// into `data` with the header's position as the TIFF offset. False when there is no usable IFD0.
bool read_tiff_structure(const ByteView& tiff, ExifData& data, CopyBudget& budget,
                         uint16_t skip_tag = 0);

}  // namespace tessaron::exif::detail
