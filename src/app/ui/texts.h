#pragma once
// Every text the interface shows, in one place. The interface is French.
//
// Characters above U+FFFF (the emoji of some buttons) cannot pass through the toolkit's 16-bit
// characters, so their texts carry a private-use stand-in (U+E000…) that the font atlas draws
// with the emoji's own glyph (see fonts.cpp, EMOJI_GLYPHS).
#include <cstdint>
#include <string_view>
#include <vector>

#include "vars/variable_help.h"

namespace tessaron::txt {

// Private-use stand-ins and the emoji they draw.
#define TESSARON_EMOJI_FLOPPY "\xEE\x80\x80"   // U+E000 -> U+1F4BE 💾
#define TESSARON_EMOJI_PALETTE "\xEE\x80\x81"  // U+E001 -> U+1F3A8 🎨
#define TESSARON_EMOJI_TROPHY "\xEE\x80\x82"   // U+E002 -> U+1F3C6 🏆

struct EmojiGlyph {
    uint16_t stand_in;
    uint32_t emoji;
};
inline constexpr EmojiGlyph EMOJI_GLYPHS[] = {
    {0xE000, 0x1F4BE},
    {0xE001, 0x1F3A8},
    {0xE002, 0x1F3C6},
};

// Header and status bar
inline constexpr std::string_view APP_NAME = "tessaron";
inline constexpr std::string_view NO_FOLDER = "Aucun dossier";
inline constexpr std::string_view BREADCRUMB_SEPARATOR = "›";
inline constexpr std::string_view TIP_EXPORT = "Exporter en JPEG…";
inline constexpr std::string_view TIP_COPY_MOVE = "Copier / Déplacer…";
inline constexpr std::string_view TIP_OPEN_FOLDER = "Ouvrir un dossier";
inline constexpr std::string_view TIP_INGEST = "Ingest (carte mémoire)…";
inline constexpr std::string_view VIEW_GRID = "Grille";
inline constexpr std::string_view VIEW_GRID_HINT = "G";
inline constexpr std::string_view VIEW_LOUPE = "Loupe";
inline constexpr std::string_view VIEW_LOUPE_HINT = "L";
inline constexpr std::string_view POSITION_SEPARATOR = " / ";
inline constexpr std::string_view PILL_THUMBNAILS = "Miniatures ";
// Why a folder or photo given on the command line or dropped on the window was not opened; the
// path follows.
inline constexpr std::string_view OPEN_MISSING = "Introuvable : ";
inline constexpr std::string_view OPEN_UNREADABLE = "Illisible : ";
inline constexpr std::string_view OPEN_NOT_A_PHOTO = "Ni un dossier ni une photo : ";
inline constexpr std::string_view JOB_COPY = "Copie";
inline constexpr std::string_view JOB_MOVE = "Déplacement";
inline constexpr std::string_view JOB_EXPORT = "Export";
inline constexpr std::string_view JOB_INGEST = "Ingest";
// The shortcut help, left to right.
inline constexpr std::string_view SHORTCUT_HELP[] = {
    "recadrer", "R", "comparer", "C", "tag", "T", "rejet", "X",
    "couleur", "⇧1-5", "notes", "1-5", "loupe", "Espace", "nav", "← →",
};

// Toolbar
inline constexpr std::string_view SEARCH_HINT = "Rechercher…";
inline constexpr std::string_view CLEAR_SEARCH = "✕";
inline constexpr std::string_view CHIP_MIN_RATING = "≥ ";
inline constexpr std::string_view CHIP_EXACT_RATING = "= ";
inline constexpr std::string_view STAR = "★";
inline constexpr std::string_view CHIP_LABEL = "Étiq. ";
inline constexpr std::string_view CHIP_HIDE_REJECTS = "Masquer rejets";
inline constexpr std::string_view CHIP_ONLY_REJECTS = "Rejets seuls";
inline constexpr std::string_view CHIP_TAGGED = "Taguées";
inline constexpr std::string_view TIP_DISPLAY_OPTIONS = "Affichage…";
inline constexpr std::string_view SORT_BY_NAME = "Nom";
inline constexpr std::string_view SORT_BY_RATING = "Notes ↓";
inline constexpr std::string_view GROUP_BURSTS = "Grouper rafales";
// French label names, for labels 1 to 5.
inline constexpr std::string_view LABEL_NAMES_FR[] = {"Rouge", "Jaune", "Vert", "Bleu", "Violet"};

// Grid and display options
inline constexpr std::string_view EMPTY_STATE = "Ouvrez un dossier pour commencer.";
// The empty grid of a folder whose photos the filters all hide.
inline constexpr std::string_view NO_MATCHING_PHOTO = "Aucune photo ne correspond aux filtres.";
inline constexpr std::string_view WINDOW_DISPLAY = "Affichage";
inline constexpr std::string_view CAPTION_LABEL = "Libellé des vignettes :";
inline constexpr std::string_view AVAILABLE_VARIABLES = VARIABLES_HELP_TITLE;
// The template variables' help list comes with the template engine (vars/variable_help.h).

// Sidebar
inline constexpr std::string_view SECTION_FOLDERS = "DOSSIERS";
inline constexpr std::string_view SECTION_FILTERS = "FILTRES";
inline constexpr std::string_view SECTION_COLLECTIONS = "COLLECTIONS RAPIDES";
inline constexpr std::string_view OPEN_FOLDER_ROW = "Ouvrir un dossier…";
inline constexpr std::string_view REMOVE_RECENT = "✕";
inline constexpr std::string_view REMOVE_RECENT_TIP = "Retirer de la liste";
inline constexpr std::string_view RECENT_VANISHED_TIP = "Dossier introuvable";
inline constexpr std::string_view SUB_RATING = "NOTE";
inline constexpr std::string_view SUB_LABEL = "ÉTIQUETTE";
inline constexpr std::string_view SUB_REJECTS = "REJETS";
inline constexpr std::string_view SUB_TAG = "TAG";
inline constexpr std::string_view SHOW_ALL = "Afficher tous";
inline constexpr std::string_view HIDE_REJECTS = "Masquer les rejets";
inline constexpr std::string_view ONLY_REJECTS = "Rejets seulement";
inline constexpr std::string_view ONLY_TAGGED = "Taguées seulement";
inline constexpr std::string_view COLLECTION_KEPT = "Retenues (★≥4)";
inline constexpr std::string_view COLLECTION_TAGGED = "Taguées";
inline constexpr std::string_view COLLECTION_REJECTS = "Rejets";
inline constexpr std::string_view COLLECTION_BURSTS = "Rafales";
inline constexpr std::string_view COLLECTION_UNRATED = "Sans notation";

// Floating windows
inline constexpr std::string_view WINDOW_AI_CONSOLE = "Console IA";
inline constexpr std::string_view WINDOW_COPY_MOVE = "Copier / Déplacer";
inline constexpr std::string_view WINDOW_EXPORT = "Exporter en JPEG";
inline constexpr std::string_view WINDOW_RENAME = "Renommer par lot";

// Characters that texts of later windows use, so the font atlas carries them from the start.
inline constexpr std::string_view LATER_SYMBOLS[] = {
    "— · × … ↺ ⊞ ⏳ ▌ ▶ ⚡ ✎ ✏ ✓ ✗ ⧉ ⬇ È à â ç è é ê î ô",
    TESSARON_EMOJI_FLOPPY " " TESSARON_EMOJI_PALETTE " " TESSARON_EMOJI_TROPHY,
};

// Every text above, for the font atlas and for the test that each character has a glyph.
std::vector<std::string_view> all_texts();

}  // namespace tessaron::txt
