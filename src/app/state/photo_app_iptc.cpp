// PhotoApp: the inspector's batch IPTC edit.
#include "app/photo_app.h"
#include "app/ui/texts.h"

namespace tessaron {

void PhotoApp::apply_iptc(const std::vector<std::string>& paths, const IptcData& form) {
    if (paths.empty() || form.all_empty()) return;
    auto put = [](std::string& field, const std::string& value) {
        if (!value.empty()) field = value;
    };
    const OneStep step(*this, txt::STEP_IPTC);
    for (const std::string& path : paths) {
        edit_record(path, [&](ImageMeta& m) {
            if (!m.iptc) m.iptc = IptcData{};
            IptcData& d = *m.iptc;
            put(d.creator, form.creator);
            put(d.copyright, form.copyright);
            put(d.headline, form.headline);
            put(d.caption, form.caption);
            if (!form.keywords.empty()) d.keywords = form.keywords;
            put(d.city, form.city);
            put(d.country, form.country);
        });
    }
    // One refresh for the whole batch: a search may match the new texts.
    refresh_visible();
}

}  // namespace tessaron
