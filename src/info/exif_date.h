#pragma once
// The EXIF date text ("2024:05:17 14:30:05") in the summary's form, and the capture time it gives.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaron::info {

struct NormalisedDate {
    std::string text;
    // False when the cut positions fell inside a multi-byte character: the text was repaired and
    // no capture time may be computed from it.
    bool cut_cleanly = true;
};

// A text of 19 bytes or more becomes its first 10 bytes with ":" turned into "-", a space, and
// its bytes 11 to 18; a shorter text is kept as it is.
NormalisedDate normalise_exif_date(std::string_view trimmed);

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar. Days past the end
// of the month run on into the next one.
int64_t days_from_civil(int64_t year, int64_t month, int64_t day);

// Milliseconds from the SubSecTimeOriginal text: its first three digits, padded on the right.
int64_t subsec_milliseconds(const std::optional<std::string>& subsec);

// Milliseconds since 1970-01-01 00:00:00 of a normalised date of at least 19 bytes, plus
// `milliseconds`; none when a field is not a number or the month or day is out of range.
std::optional<int64_t> capture_ms_from_date(std::string_view date, int64_t milliseconds);

}  // namespace tessaron::info
