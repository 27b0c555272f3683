/*
 * Notes which parts of a record an edit changed, and later lays just those parts over a record
 * read from elsewhere. A flag only goes from false to true here, so several calls of note add up,
 * and apply leaves an unflagged part of the target as it was read.
 */
#include "catalog/edited_fields.h"

namespace tessaron {

namespace {

bool ai_equal(const ImageMeta& a, const ImageMeta& b) {
    return a.ai_description == b.ai_description && a.ai_rating_artistic == b.ai_rating_artistic &&
           a.ai_rating_technical == b.ai_rating_technical && a.ai_rating_overall == b.ai_rating_overall &&
           a.ai_rating_comment == b.ai_rating_comment;
}

}  // namespace

void EditedFields::note(const ImageMeta& before, const ImageMeta& after) {
    stars = stars || before.stars != after.stars;
    color = color || before.color != after.color;
    reject = reject || before.reject != after.reject;
    tagged = tagged || before.tagged != after.tagged;
    iptc = iptc || before.iptc != after.iptc;
    ai = ai || !ai_equal(before, after);
}

void EditedFields::apply(const ImageMeta& mine, ImageMeta& read) const {
    if (stars) read.stars = mine.stars;
    if (color) read.color = mine.color;
    if (reject) read.reject = mine.reject;
    if (tagged) read.tagged = mine.tagged;
    if (iptc) read.iptc = mine.iptc;
    // The five AI fields share one flag, so a change to one of them carries all five over, absent
    // ones included.
    if (ai) {
        read.ai_description = mine.ai_description;
        read.ai_rating_artistic = mine.ai_rating_artistic;
        read.ai_rating_technical = mine.ai_rating_technical;
        read.ai_rating_overall = mine.ai_rating_overall;
        read.ai_rating_comment = mine.ai_rating_comment;
    }
}

}  // namespace tessaron
