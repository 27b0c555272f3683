// Typed access to one field's value. The bytes are already in host byte order, so every accessor
// is a plain copy out of `data_`.
#include <cstdio>
#include <cstring>

#include "exif/exif_reader.h"

namespace tessaron::exif {

namespace {

// Reads the element at `index`, counted in units of T: index 3 of uint16_t covers bytes 6 and 7.
// Copying avoids a T pointer into bytes that may not be aligned for T. The range is not checked
// here, so callers must keep `index` within the value's count.
template <class T>
T element(const std::vector<uint8_t>& data, size_t index) {
    T v{};
    std::memcpy(&v, data.data() + index * sizeof(T), sizeof(T));
    return v;
}

}  // namespace

// Takes the raw number from the file, so it may be a type the enum lacks; read_ifd skips an entry
// that gets 0. Type 13 needs no case because read_ifd turns it into a LONG first.
uint32_t type_size(uint16_t type) {
    switch (type) {
        case 1: case 2: case 6: case 7: return 1;
        case 3: case 8: return 2;
        case 4: case 9: case 11: return 4;
        case 5: case 10: case 12: return 8;
        default: return 0;
    }
}

Value::Value(Type type, uint32_t count, std::vector<uint8_t> data)
    : type_(type), count_(count), data_(std::move(data)) {}

Type Value::type() const { return type_; }
uint32_t Value::count() const { return count_; }

// The count is tested first because an empty value has no byte to read. read_tiff_structure gets
// the Exif IFD's offset through here.
std::optional<uint32_t> Value::first_unsigned() const {
    if (count_ == 0) return std::nullopt;
    switch (type_) {
        case Type::Byte: return data_[0];
        case Type::Short: return element<uint16_t>(data_, 0);
        case Type::Long: return element<uint32_t>(data_, 0);
        default: return std::nullopt;
    }
}

// Each LONG was put into host order on its own, so element 0 is the numerator and element 1 the
// denominator. A zero denominator is returned as it stands, so callers must test it before
// dividing.
std::optional<URational> Value::first_rational() const {
    if (type_ != Type::Rational || count_ == 0) return std::nullopt;
    return URational{element<uint32_t>(data_, 0), element<uint32_t>(data_, 1)};
}

std::vector<std::string> Value::ascii_strings() const {
    std::vector<std::string> out;
    if (type_ != Type::Ascii || data_.empty()) return out;
    // Each NUL ends a string; text after the last NUL is a final, unterminated string.
    size_t start = 0;
    // The bytes "ab", NUL, "cd" give "ab" and "cd"; two NULs in a row give an empty string between
    // them.
    for (size_t i = 0; i < data_.size(); ++i) {
        if (data_[i] == 0) {
            out.emplace_back(reinterpret_cast<const char*>(data_.data()) + start, i - start);
            start = i + 1;
        }
    }
    // When the value ends in NUL, `start` equals the size here and no extra empty string is added.
    if (start < data_.size())
        out.emplace_back(reinterpret_cast<const char*>(data_.data()) + start, data_.size() - start);
    return out;
}

std::string Value::display_text() const {
    std::string out;
    char buf[64];
    auto add = [&out](const char* text) {
        if (!out.empty()) out += ' ';
        out += text;
    };
    switch (type_) {
        case Type::Ascii: {
            const auto strings = ascii_strings();
            for (size_t i = 0; i < strings.size(); ++i) {
                // Tests the index, not `out`, so an empty string still gets its blank: "a", "" and
                // "b" come out with two blanks between the letters.
                if (i) out += ' ';
                out += strings[i];
            }
            return out;
        }
        case Type::Byte:
        case Type::Undefined:
            for (uint32_t i = 0; i < count_; ++i) {
                std::snprintf(buf, sizeof buf, "%u", unsigned(data_[i]));
                add(buf);
            }
            return out;
        case Type::SByte:
            for (uint32_t i = 0; i < count_; ++i) {
                // Going through int8_t makes byte 0xFF print as -1 instead of 255.
                std::snprintf(buf, sizeof buf, "%d", int(int8_t(data_[i])));
                add(buf);
            }
            return out;
        case Type::Short:
            for (uint32_t i = 0; i < count_; ++i) {
                std::snprintf(buf, sizeof buf, "%u", unsigned(element<uint16_t>(data_, i)));
                add(buf);
            }
            return out;
        case Type::SShort:
            for (uint32_t i = 0; i < count_; ++i) {
                std::snprintf(buf, sizeof buf, "%d", int(element<int16_t>(data_, i)));
                add(buf);
            }
            return out;
        case Type::Long:
            for (uint32_t i = 0; i < count_; ++i) {
                std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(element<uint32_t>(data_, i)));
                add(buf);
            }
            return out;
        case Type::SLong:
            for (uint32_t i = 0; i < count_; ++i) {
                std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(element<int32_t>(data_, i)));
                add(buf);
            }
            return out;
        case Type::Rational:
            for (uint32_t i = 0; i < count_; ++i) {
                // Rational i takes LONGs 2i and 2i + 1: for i = 2 these are 4 and 5, bytes 16 to
                // 23.
                std::snprintf(buf, sizeof buf, "%lu/%lu",
                              static_cast<unsigned long>(element<uint32_t>(data_, 2 * i)),
                              static_cast<unsigned long>(element<uint32_t>(data_, 2 * i + 1)));
                add(buf);
            }
            return out;
        case Type::SRational:
            for (uint32_t i = 0; i < count_; ++i) {
                std::snprintf(buf, sizeof buf, "%ld/%ld",
                              static_cast<long>(element<int32_t>(data_, 2 * i)),
                              static_cast<long>(element<int32_t>(data_, 2 * i + 1)));
                add(buf);
            }
            return out;
        case Type::Float:
            for (uint32_t i = 0; i < count_; ++i) {
                // %g keeps six significant digits, so 1234567 prints as 1.23457e+06.
                std::snprintf(buf, sizeof buf, "%g", double(element<float>(data_, i)));
                add(buf);
            }
            return out;
        case Type::Double:
            for (uint32_t i = 0; i < count_; ++i) {
                std::snprintf(buf, sizeof buf, "%g", element<double>(data_, i));
                add(buf);
            }
            return out;
    }
    return out;
}

}  // namespace tessaron::exif
