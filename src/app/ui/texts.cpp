/*
 * Collects interface texts into one flat list of views, without copying characters. Single
 * constants are named one by one, while arrays are appended whole, so an entry added to one of
 * those arrays follows by itself. Equal texts stay as separate entries: "Taguées" comes in from
 * both the toolbar and the sidebar.
 */
#include "app/ui/texts.h"

#include <iterator>

namespace tessaron::txt {

std::vector<std::string_view> all_texts() {
    std::vector<std::string_view> t = {
        APP_NAME, NO_FOLDER, BREADCRUMB_SEPARATOR, TIP_EXPORT, TIP_COPY_MOVE, TIP_OPEN_FOLDER, TIP_INGEST,
        VIEW_GRID, VIEW_GRID_HINT, VIEW_LOUPE, VIEW_LOUPE_HINT, POSITION_SEPARATOR, PILL_THUMBNAILS,
        JOB_COPY, JOB_MOVE, JOB_EXPORT, JOB_INGEST, SEARCH_HINT, CLEAR_SEARCH, CHIP_MIN_RATING,
        CHIP_EXACT_RATING, STAR, CHIP_LABEL, CHIP_HIDE_REJECTS, CHIP_ONLY_REJECTS, CHIP_TAGGED,
        TIP_DISPLAY_OPTIONS, SORT_BY_NAME, SORT_BY_RATING, GROUP_BURSTS, EMPTY_STATE, WINDOW_DISPLAY,
        CAPTION_LABEL, AVAILABLE_VARIABLES, SECTION_FOLDERS, SECTION_FILTERS, SECTION_COLLECTIONS,
        OPEN_FOLDER_ROW, SUB_RATING, SUB_LABEL, SUB_REJECTS, SUB_TAG, SHOW_ALL, HIDE_REJECTS,
        ONLY_REJECTS, ONLY_TAGGED, COLLECTION_KEPT, COLLECTION_TAGGED, COLLECTION_REJECTS,
        COLLECTION_BURSTS, COLLECTION_UNRATED, WINDOW_AI_CONSOLE, WINDOW_COPY_MOVE, WINDOW_EXPORT,
        WINDOW_RENAME,
    };
    t.insert(t.end(), std::begin(SHORTCUT_HELP), std::end(SHORTCUT_HELP));
    t.insert(t.end(), std::begin(LABEL_NAMES_FR), std::end(LABEL_NAMES_FR));
    for (const auto& v : variable_help()) {
        t.push_back(v.variable);
        t.push_back(v.text);
    }
    t.insert(t.end(), std::begin(LATER_SYMBOLS), std::end(LATER_SYMBOLS));
    return t;
}

}  // namespace tessaron::txt
