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
    Value() = default;
    // `data` holds count × element-size bytes already converted to host byte order.
    Value(Type type, uint32_t count, std::vector<uint8_t> data);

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

    // The value's bytes in host byte order (count × element size).
    const std::vector<uint8_t>& data() const { return data_; }

private:
    Type type_ = Type::Undefined;
    uint32_t count_ = 0;
    std::vector<uint8_t> data_;
};

// Bytes taken by one element of the type (a RATIONAL is two LONGs); 0 for an unknown type.
uint32_t type_size(uint16_t type);

struct Field {
    uint16_t tag = 0;
    Value value;
};

class ExifData {
public:
    // The field `tag` of `ifd`, or null when it is absent.
    const Value* find(Ifd ifd, uint16_t tag) const;
    // Position of the TIFF header inside the parsed buffer: IFD offsets (such as the IFD1
    // thumbnail pointer) count from here. 0 for a TIFF-based file, more inside a JPEG APP1.
    uint64_t tiff_offset() const;

    // Every field of one IFD, in file order (the first of duplicated tags wins in `find`).
    const std::vector<Field>& fields(Ifd ifd) const;

    // Used while parsing.
    std::vector<Field>& mutable_fields(Ifd ifd);
    void set_tiff_offset(uint64_t offset) { tiff_offset_ = offset; }

private:
    std::vector<Field> ifd0_, ifd1_, exif_;
    uint64_t tiff_offset_ = 0;
};

// How far into the buffer a parse looked. `wanted_end` is one past the furthest byte any read
// tried to reach, whether or not it lay inside the buffer. When it does not exceed the buffer's
// size, parsing a longer buffer that begins with the same bytes gives the same result: callers
// read a small prefix first and extend it only when the structure points further.
struct ParseReach {
    uint64_t wanted_end = 0;
};

// Parses the buffer as an EXIF container: a JPEG with an APP1 "Exif" segment, or a TIFF
// structure (II or MM). None when no container is recognised or the structure is unusable.
// Beyond those two, the TIFF variants of Olympus ORF ("IIRO", "IIRS", "MMOR") and Panasonic RW2
// ("IIU"), the JPEG that a Fujifilm RAF header points to, and the CMT1/CMT2 boxes of a Canon
// CR3 are recognised.
std::optional<ExifData> parse_exif(std::span<const uint8_t> bytes);
std::optional<ExifData> parse_exif(std::span<const uint8_t> bytes, ParseReach& reach);

}  // namespace tessaron::exif
