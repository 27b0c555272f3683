#pragma once
// A bounded, reentrant reader of EXIF/TIFF structures. It reads only the bytes it is given:
// every offset and count is checked against the buffer, IFD chains are cycle- and depth-limited,
// and no allocation follows an unchecked count.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessaron::exif {

// The IFDs a look-up can name: IFD0 (the primary image), IFD1 (the thumbnail) and the Exif IFD
// that IFD0 points to.
enum class Ifd : uint8_t { Ifd0, Ifd1, Exif };

// TIFF field types.
enum class Type : uint16_t {
    Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, SByte = 6, Undefined = 7,
    SShort = 8, SLong = 9, SRational = 10, Float = 11, Double = 12,
};

struct URational {
    uint32_t num = 0;
    uint32_t den = 0;
};

// One field's value, copied out of the buffer in host byte order.
class Value {
public:
    Type type() const;
    uint32_t count() const;
    // First element of a BYTE, SHORT or LONG value.
    std::optional<uint32_t> first_unsigned() const;
    // First element of an unsigned RATIONAL value.
    std::optional<URational> first_rational() const;
    // The NUL-separated strings of an ASCII value (empty when it holds none).
    std::vector<std::string> ascii_strings() const;
    // A human-readable rendering of any value (numbers separated by blanks, text as is).
    std::string display_text() const;
    // ... implementation-defined members follow
};

class ExifData {
public:
    // The field `tag` of `ifd`, or null when it is absent.
    const Value* find(Ifd ifd, uint16_t tag) const;
    // Position of the TIFF header inside the parsed buffer: IFD offsets (such as the IFD1
    // thumbnail pointer) count from here. 0 for a TIFF-based file, more inside a JPEG APP1.
    uint64_t tiff_offset() const;
    // ... implementation-defined members follow
};

// Parses the buffer as an EXIF container: a JPEG with an APP1 "Exif" segment, or a TIFF
// structure (II or MM). None when no container is recognised or the structure is unusable.
std::optional<ExifData> parse_exif(std::span<const uint8_t> bytes);

}  // namespace tessaron::exif
