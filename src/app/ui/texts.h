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
// The sidecar writer could not write some decisions (red until a retry succeeds); the system's
// error follows. The second form names a folder left since (its decisions are lost to the disk).
inline constexpr std::string_view SAVE_FAILED = "Décisions non enregistrées (nouvel essai chaque seconde) : ";
inline constexpr std::string_view SAVE_LOST_IN = "Décisions non enregistrées dans ";
inline constexpr std::string_view SAVE_LOST_SEPARATOR = " : ";
// Sidecars read or left alone with a problem (too large, not a regular file, not well-formed):
// the first one follows, then how many more.
inline constexpr std::string_view SIDECAR_PROBLEM = "Fichier annexe ignoré : ";
inline constexpr std::string_view SIDECAR_PROBLEM_MORE = " (+";
inline constexpr std::string_view SIDECAR_PROBLEM_MORE_END = ")";
inline constexpr std::string_view LOADING_DECISIONS = "Lecture des décisions…";
inline constexpr std::string_view JOB_COPY = "Copie";
inline constexpr std::string_view JOB_MOVE = "Déplacement";
inline constexpr std::string_view JOB_EXPORT = "Export";
inline constexpr std::string_view JOB_INGEST = "Ingest";
// The shortcut help, left to right.
inline constexpr std::string_view SHORTCUT_HELP[] = {
    "recadrer", "R", "comparer", "C", "tag", "T", "rejet", "X",
    "couleur", "⇧1-5", "notes", "1-5", "loupe", "Espace", "nav", "← →",
};
// The later keys' help, drawn to the left of the first help while the status bar has room.
inline constexpr std::string_view SHORTCUT_HELP_MORE[] = {
    "1:1", "Z", "garder", "K", "rafale", "B", "épingler", "P", "plus nette", "S",
    "panneaux", "Tab", "plein écran", "F", "avant", "\\", "réglages", "Ctrl+⇧C/V",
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
inline constexpr std::string_view SORT_BY_DATE = "Date";
inline constexpr std::string_view SORT_BY_DATE_HINT = "Date de prise de vue";
inline constexpr std::string_view GROUP_BURSTS = "Grouper rafales";
// French label names, for labels 1 to 5.
inline constexpr std::string_view LABEL_NAMES_FR[] = {"Rouge", "Jaune", "Vert", "Bleu", "Violet"};

// Grid and display options
inline constexpr std::string_view EMPTY_STATE = "Ouvrez un dossier pour commencer.";
// The empty grid of a folder whose photos the filters all hide.
inline constexpr std::string_view NO_MATCHING_PHOTO = "Aucune photo ne correspond aux filtres.";
inline constexpr std::string_view WINDOW_DISPLAY = "Affichage";
inline constexpr std::string_view CAPTION_LABEL = "Libellé des vignettes :";
inline constexpr std::string_view KEEP_ZOOM_OPTION = "Garder le zoom et la position en changeant de photo";
inline constexpr std::string_view ADVANCE_OPTION = "Avancer après une décision";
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

// Inspector (the right-hand panel)
inline constexpr std::string_view SECTION_HISTOGRAM = "HISTOGRAMME";
inline constexpr std::string_view SECTION_AI = "IA LOCALE";
inline constexpr std::string_view SECTION_ADJUSTMENTS = "AJUSTEMENTS";
inline constexpr std::string_view SECTION_RATING = "ÉVALUATION";
inline constexpr std::string_view SECTION_IPTC = "IPTC (LOT)";
inline constexpr std::string_view SECTION_METADATA = "MÉTADONNÉES";
// Shown for a missing value, or in place of a section body without a photo.
inline constexpr std::string_view MISSING = "—";
// The channel-mean line: red, green (vert), blue.
inline constexpr std::string_view MEAN_LETTERS[] = {"R", "V", "B"};
inline constexpr std::string_view MEAN_MISSING = " —";
inline constexpr std::string_view PERCENT = "%";
inline constexpr std::string_view GROUP_LIGHT = "LUMIÈRE";
inline constexpr std::string_view GROUP_COLOUR = "COULEUR";
inline constexpr std::string_view GROUP_PRESENCE = "PRÉSENCE";
// The thirteen slider rows, in the order of the adjustment values.
inline constexpr std::string_view SLIDER_LABELS[] = {
    "Exposition", "H. lumières", "Ombres",     "Blancs",  "Noirs",  "Contraste", "Température",
    "Teinte",     "Vibrance",    "Saturation", "Texture", "Clarté", "Brume",
};
inline constexpr std::string_view RESET_ADJUSTMENTS = "Réinitialiser";
// The develop section's automatic values: a toggle per photo.
inline constexpr std::string_view AUTO_ADJUST = "Auto";
inline constexpr std::string_view SUB_COLOUR_LABEL = "ÉTIQUETTE COULEUR";
inline constexpr std::string_view TAG_BUTTON = "Taguer";
inline constexpr std::string_view TAG_HINT = "T";
inline constexpr std::string_view REJECT_BUTTON = "Rejeter";
inline constexpr std::string_view REJECT_HINT = "X";
// The IPTC form's rows: creator, copyright, headline, caption, keywords, city, country.
inline constexpr std::string_view IPTC_LABELS[] = {"Créateur", "Copyright", "Titre", "Légende",
                                                   "Mots-clés", "Ville",     "Pays"};
inline constexpr std::string_view IPTC_KEYWORDS_HINT = "Mots-clés séparés par des virgules.";
// "Appliquer à {} photo(s)"
inline constexpr std::string_view IPTC_APPLY = "Appliquer à ";
inline constexpr std::string_view IPTC_APPLY_END = " photo(s)";
inline constexpr std::string_view IPTC_CLEAR = "Vider";
// The batch target row: "Photos affichées (12)".
inline constexpr std::string_view TARGET_CURRENT = "Photo courante";
inline constexpr std::string_view TARGET_DISPLAYED = "Photos affichées (";
inline constexpr std::string_view TARGET_TAGGED = "Photos taguées (";
inline constexpr std::string_view TARGET_COUNT_END = ")";
// The develop settings' clipboard: its buttons and check box in the develop section ("Coller sur
// 12 photo(s)"), and its notes in the status bar ("Réglages collés sur 12 photos").
inline constexpr std::string_view SETTINGS_COPY = "Copier les réglages";
inline constexpr std::string_view SETTINGS_PASTE = "Coller les réglages";
inline constexpr std::string_view SETTINGS_INCLUDE_CROP = "Inclure le recadrage";
inline constexpr std::string_view SETTINGS_PASTE_ON = "Coller sur ";
inline constexpr std::string_view SETTINGS_PASTE_ON_END = " photo(s)";
inline constexpr std::string_view SETTINGS_COPIED = "Réglages copiés";
inline constexpr std::string_view SETTINGS_COPIED_WITH_CROP = "Réglages et recadrage copiés";
inline constexpr std::string_view SETTINGS_PASTED = "Réglages collés sur ";
inline constexpr std::string_view SETTINGS_PASTED_ONE = " photo";
inline constexpr std::string_view SETTINGS_PASTED_MANY = " photos";
inline constexpr std::string_view SETTINGS_NOTHING_COPIED = "Aucun réglage copié";
// Undo and redo in the status bar: "Annulé : 3★ sur IMG_0042.JPG", "Rétabli : Rejet sur 5 photos".
inline constexpr std::string_view UNDONE = "Annulé : ";
inline constexpr std::string_view REDONE = "Rétabli : ";
inline constexpr std::string_view STEP_ON = " sur ";
inline constexpr std::string_view STEP_PHOTOS = " photos";
inline constexpr std::string_view NOTHING_TO_UNDO = "Rien à annuler";
inline constexpr std::string_view NOTHING_TO_REDO = "Rien à rétablir";
// The names of the steps: "3★", "Étiquette Rouge", and the rest.
inline constexpr std::string_view STEP_STARS = "★";
inline constexpr std::string_view STEP_LABEL = "Étiquette ";
inline constexpr std::string_view STEP_REJECT = "Rejet";
inline constexpr std::string_view STEP_TAG = "Tag";
inline constexpr std::string_view STEP_RECORD = "Décision";
inline constexpr std::string_view STEP_IPTC = "IPTC";
inline constexpr std::string_view STEP_ADJUST = "Réglages";
inline constexpr std::string_view STEP_AUTO = "Auto";
inline constexpr std::string_view STEP_CROP = "Recadrage";
inline constexpr std::string_view STEP_KEEP = "Garder une photo";
inline constexpr std::string_view STEP_AI = "Analyse IA";
inline constexpr std::string_view STEP_PASTE = "Réglages collés";
inline constexpr std::string_view STEP_RENAME = "Renommage";
inline constexpr std::string_view RENAME_BACK_REFUSED = "Renommage non annulé, nom déjà pris : ";
inline constexpr std::string_view META_LABELS[] = {"Appareil", "Objectif", "Ouverture", "Vitesse",    "ISO",
                                                   "Focale",   "Date",     "Dimensions", "Taille", "Format"};
inline constexpr std::string_view F_NUMBER_PREFIX = "f/";
inline constexpr std::string_view MILLIMETRES = " mm";
inline constexpr std::string_view DIMENSIONS_BY = " × ";
inline constexpr std::string_view SIZE_UNITS[] = {" B", " KB", " MB", " GB"};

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

// ---- Loupe, crop tool, comparison and filmstrip ----
inline constexpr std::string_view LOADING = "Chargement...";
inline constexpr std::string_view LOADING_PREVIEW = "Chargement du preview...";
// Shown in its place while a preview that could not be read waits for its next try.
inline constexpr std::string_view PREVIEW_UNREADABLE = "Preview illisible, nouvel essai bientôt";
// The overlay toggles, top to bottom: blur, highlights, shadows.
inline constexpr std::string_view LOUPE_TOGGLES[] = {"Flou", "Hautes", "Basses"};
// Drawn in a corner of the loupe while the photo shows without its adjustments (the before key).
inline constexpr std::string_view BEFORE_VIEW = "Avant";
inline constexpr std::string_view ZOOM_PERCENT = "%";
// The information box's size line: "6000 × 4000 px · 100%" (the file's pixels and the real scale).
inline constexpr std::string_view INFO_SIZE_TIMES = " × ";
inline constexpr std::string_view INFO_SIZE_PX = " px";
inline constexpr std::string_view INFO_SCALE_SEPARATOR = " · ";
// The crop tool's ratio buttons, "Libre" first (no ratio).
inline constexpr std::string_view CROP_RATIOS[] = {"Libre", "1:1", "3:2", "2:3", "4:3", "16:9"};
inline constexpr std::string_view CROP_CLEAR = "Effacer";
inline constexpr std::string_view CROP_OK = "OK";
inline constexpr std::string_view CROP_CANCEL = "Annuler";
inline constexpr std::string_view CROP_HINT = "Glisser les angles ou l'intérieur · R/Entrée valider · Échap annuler";
inline constexpr std::string_view FILMSTRIP_LIST = "PELLICULE";
inline constexpr std::string_view FILMSTRIP_BURST = "RAFALE";
inline constexpr std::string_view FILMSTRIP_COUNT_END = " photos";
inline constexpr std::string_view KEEP_THIS_PHOTO = "✓ Garder cette photo";
// A comparison caption: "2 / 5  IMG_0002.JPG  3★  ✓  ✗".
inline constexpr std::string_view COMPARE_OF = " / ";
inline constexpr std::string_view COMPARE_GAP = "  ";
inline constexpr std::string_view COMPARE_TAGGED = "✓";
inline constexpr std::string_view COMPARE_REJECTED = "✗";
// The pinned frame's slot in the comparison: the reference the others are judged against.
inline constexpr std::string_view COMPARE_PINNED = "Référence";
// A grouped burst's card: "2/5 rejetées".
inline constexpr std::string_view BURST_REJECTED_OF = "/";
inline constexpr std::string_view BURST_REJECTED_END = " rejetées";
// The sharpest frame of a burst, in the grid, the filmstrip and the comparison; the comparison's
// order toggle.
inline constexpr std::string_view SHARPEST_BADGE = "Plus nette";
inline constexpr std::string_view ORDER_BY_SHARPNESS = "Trier par netteté";
// ---- Transfers: the copy/move, export, rename and ingest windows, the photo menu ----
inline constexpr std::string_view WINDOW_INGEST = "Ingest";
inline constexpr std::string_view MODE_COPY = "Copier";
inline constexpr std::string_view MODE_MOVE = "Déplacer";
inline constexpr std::string_view PICK_DESTINATION = "Dossier cible…";
inline constexpr std::string_view NO_DESTINATION = "Aucun dossier choisi";
inline constexpr std::string_view INCLUDE_XMP = "Inclure les sidecars XMP";
// "Copier {} photo(s)", "Déplacer {} photo(s)", "Exporter {} photo(s)", "Renommer {} photo(s)",
// "Ingérer {} photo(s)": the verb and a blank, the count, then PHOTOS_END.
inline constexpr std::string_view ACTION_COPY = "Copier ";
inline constexpr std::string_view ACTION_MOVE = "Déplacer ";
inline constexpr std::string_view ACTION_EXPORT = "Exporter ";
inline constexpr std::string_view ACTION_RENAME = "Renommer ";
inline constexpr std::string_view ACTION_INGEST = "Ingérer ";
inline constexpr std::string_view PHOTOS_END = " photo(s)";
inline constexpr std::string_view CANCEL = "Annuler";
inline constexpr std::string_view ERRORS_END = " erreur(s)";
// Why an action stays disabled although its fields are filled.
inline constexpr std::string_view DECISIONS_LOADING = "Lecture des décisions en cours.";
inline constexpr std::string_view LONG_SIDE = "Côté long max :";
inline constexpr std::string_view LONG_SIDE_ORIGINAL = "Origine";
inline constexpr std::string_view LONG_SIDES[] = {"2048", "1024", "512"};
inline constexpr std::string_view QUALITY = "Qualité :";
inline constexpr std::string_view EXPORT_NOTE = "Exporte les pixels d'origine (corrections non appliquées).";
inline constexpr std::string_view EXPORT_APPLY_EDITS = "Appliquer les réglages et le recadrage";
inline constexpr std::string_view EXPORT_INCLUDE_GPS = "Inclure la position GPS";
// The export's file name template, with the name the first target photo gets (after RENAME_ARROW).
inline constexpr std::string_view EXPORT_NAME = "Nom :";
inline constexpr std::string_view RENAME_TEMPLATE = "Motif :";
inline constexpr std::string_view SEQ_START = "Début seq :";
inline constexpr std::string_view EMPTY_NAME = "(nom vide)";
inline constexpr std::string_view RENAME_ARROW = "→";
// "… et {} autres"
inline constexpr std::string_view AND_MORE = "… et ";
inline constexpr std::string_view AND_MORE_END = " autres";
// "EXIF en cours de lecture pour {} photo(s) — les variables de date peuvent être vides."
inline constexpr std::string_view EXIF_PENDING = "EXIF en cours de lecture pour ";
inline constexpr std::string_view EXIF_PENDING_END = " photo(s) — les variables de date peuvent être vides.";
// "{} conflit(s) de nom — ajoute {seq} ou change le motif."
inline constexpr std::string_view CONFLICTS_END = " conflit(s) de nom — ajoute {seq} ou change le motif.";
inline constexpr std::string_view INGEST_SOURCE = "SOURCE";
inline constexpr std::string_view NO_CARD = "Aucune carte détectée (dossier DCIM).";
inline constexpr std::string_view OTHER_SOURCE = "Autre dossier source…";
inline constexpr std::string_view SCANNING_SOURCE = "Analyse de la source…";
inline constexpr std::string_view FOUND_END = " photo(s) trouvée(s)";
inline constexpr std::string_view INGEST_DESTINATION = "DESTINATION";
inline constexpr std::string_view INGEST_SUBFOLDER = "Sous-dossier :";
inline constexpr std::string_view INGEST_NAME = "Nom :";
inline constexpr std::string_view INGEST_BACKUP = "Copier aussi vers un backup";
inline constexpr std::string_view INGEST_OPEN_AFTER = "Ouvrir le dossier après l'ingest";
inline constexpr std::string_view MENU_FILE = "Fichier";
inline constexpr std::string_view MENU_COPY_MOVE = "⧉ Copier / Déplacer…";
inline constexpr std::string_view MENU_EXPORT = TESSARON_EMOJI_FLOPPY " Exporter en JPEG…";
inline constexpr std::string_view MENU_RENAME = "✎ Renommer par lot…";
// ---- end of transfers ----
// ---- Local AI: the "IA LOCALE" section, the photo menu's AI half, the "Console IA" window ----
inline constexpr std::string_view AI_CHECKING = "Vérification…";
inline constexpr std::string_view AI_ACTIVE = "Ollama actif";
inline constexpr std::string_view AI_INACTIVE = "Ollama inactif";
inline constexpr std::string_view AI_REFRESH = "↺";
inline constexpr std::string_view AI_REFRESH_TIP = "Vérifier Ollama";
inline constexpr std::string_view AI_DOWNLOAD = "Télécharger Ollama";
inline constexpr std::string_view AI_MODEL = "Modèle";
inline constexpr std::string_view AI_NO_MODEL = "— aucun —";
inline constexpr std::string_view AI_NO_VISION_MODEL = "Aucun modèle vision installé";
inline constexpr std::string_view AI_GIB = " Go)";
inline constexpr std::string_view AI_PULL = "⬇ Pull";
inline constexpr std::string_view AI_PULL_LINE = "Pull ";
inline constexpr std::string_view AI_RESOLUTION = "Résolution";
inline constexpr std::string_view AI_RESOLUTIONS[] = {"512 px (rapide)", "768 px", "1024 px (qualité)"};
inline constexpr std::string_view AI_UNKNOWN_RESOLUTION = "?";
inline constexpr std::string_view AI_WAITING = "⏳ ";
inline constexpr std::string_view AI_JOBS_WAITING = " tâche(s) en attente";
inline constexpr std::string_view AI_CONSOLE_BUTTON = "Console IA";
inline constexpr std::string_view AI_DESCRIPTION = "Description IA";
inline constexpr std::string_view AI_RATING_OUT_OF = "/5";
inline constexpr std::string_view AI_ARTISTIC = "Art:";
inline constexpr std::string_view AI_TECHNICAL = "Tech:";
inline constexpr std::string_view MENU_AI_HEADING = "IA Locale";
inline constexpr std::string_view MENU_DESCRIBE = "✏ Décrire la photo";
inline constexpr std::string_view MENU_RATE = "★ Noter la photo";
inline constexpr std::string_view MENU_CORRECTIONS = TESSARON_EMOJI_PALETTE " Générer corrections XMP";
inline constexpr std::string_view MENU_ALL = "⚡ Tout (1 seul appel)";
inline constexpr std::string_view MENU_COMPARE = "⊞ Comparer la rafale";
inline constexpr std::string_view MENU_BEST_PICK = TESSARON_EMOJI_TROPHY " IA: choisir la meilleure de la rafale";
inline constexpr std::string_view MENU_AI_UNAVAILABLE = "Ollama non disponible";
inline constexpr std::string_view MENU_NO_MODEL = "Aucun modèle sélectionné";
inline constexpr std::string_view CONSOLE_WAITING_END = " en attente";
inline constexpr std::string_view CONSOLE_IDLE = "✓ Idle";
inline constexpr std::string_view CONSOLE_CLEAR = "Effacer";
inline constexpr std::string_view CONSOLE_PENDING = "⏳";
inline constexpr std::string_view CONSOLE_ERROR = "✗";
inline constexpr std::string_view CONSOLE_DONE = "✓";
inline constexpr std::string_view CONSOLE_PROMPT = "▶ ";
inline constexpr std::string_view CONSOLE_CURSOR = "▌";
inline constexpr std::string_view CONSOLE_DURATION = "— ";
// Status line: what opening a folder finished of an interrupted rename or move.
inline constexpr std::string_view RECOVERED = "Reprise : ";
// An entry whose job ended after its folder was left: its result was dropped.
inline constexpr std::string_view CONSOLE_FOLDER_LEFT = "dossier fermé";
// ---- end of local AI ----

// A sidecar (.tessaron.json or XMP) that is a symbolic link: never written through.
inline constexpr std::string_view SIDECAR_SYMLINK = "Fichier annexe ignoré : lien symbolique";

// ---- Keys: the shortcut sheet (? and F1), the keys' names and what each does ----
inline constexpr std::string_view WINDOW_SHORTCUTS = "Raccourcis clavier";
inline constexpr std::string_view KEY_GROUP_TITLES[] = {"Navigation", "Vues", "Décisions", "Outils"};
// The views a key acts in, when not all of them: "(loupe, comparaison)".
inline constexpr std::string_view KEY_VIEW_NAMES[] = {"grille", "loupe", "comparaison"};
inline constexpr std::string_view KEY_VIEWS_OPEN = "(";
inline constexpr std::string_view KEY_VIEWS_SEPARATOR = ", ";
inline constexpr std::string_view KEY_VIEWS_CLOSE = ")";
inline constexpr std::string_view KEY_CTRL = "Ctrl+";
inline constexpr std::string_view KEY_SHIFT = "⇧";
inline constexpr std::string_view KEY_RUN = "-";
inline constexpr std::string_view KEY_RIGHT = "→";
inline constexpr std::string_view KEY_LEFT = "←";
inline constexpr std::string_view KEY_DOWN = "↓";
inline constexpr std::string_view KEY_UP = "↑";
inline constexpr std::string_view KEY_PAGE_DOWN = "Pg suiv.";
inline constexpr std::string_view KEY_PAGE_UP = "Pg préc.";
inline constexpr std::string_view KEY_HOME = "Début";
inline constexpr std::string_view KEY_END = "Fin";
inline constexpr std::string_view KEY_ENTER = "Entrée";
inline constexpr std::string_view KEY_SPACE = "Espace";
inline constexpr std::string_view KEY_ESCAPE = "Échap";
inline constexpr std::string_view KEY_TAB = "Tab";
inline constexpr std::string_view KEY_KEYPAD = "pavé ";
inline constexpr std::string_view KEY_PLUS = "+";
inline constexpr std::string_view KEY_MINUS = "-";
inline constexpr std::string_view KEY_WHEEL = "molette";
inline constexpr std::string_view KEY_QUESTION = "?";
inline constexpr std::string_view KEY_DO_NEXT = "Photo suivante";
inline constexpr std::string_view KEY_DO_PREVIOUS = "Photo précédente";
inline constexpr std::string_view KEY_DO_ROW_DOWN = "Rangée suivante";
inline constexpr std::string_view KEY_DO_ROW_UP = "Rangée précédente";
inline constexpr std::string_view KEY_DO_PAGE_DOWN = "Page suivante";
inline constexpr std::string_view KEY_DO_PAGE_UP = "Page précédente";
inline constexpr std::string_view KEY_DO_FIRST = "Première photo";
inline constexpr std::string_view KEY_DO_LAST = "Dernière photo";
inline constexpr std::string_view KEY_DO_SHARPEST = "Photo la plus nette de la rafale";
inline constexpr std::string_view KEY_DO_GRID = "Grille";
inline constexpr std::string_view KEY_DO_LOUPE = "Loupe";
inline constexpr std::string_view KEY_DO_TOGGLE_VIEW = "Ouvrir ou fermer la loupe, valider le recadrage";
inline constexpr std::string_view KEY_DO_LEAVE = "Fermer cette fenêtre, annuler le recadrage, revenir à la grille";
inline constexpr std::string_view KEY_DO_COMPARE = "Comparer";
inline constexpr std::string_view KEY_DO_BURST = "Ouvrir la rafale de la photo";
inline constexpr std::string_view KEY_DO_PIN = "Épingler la photo de référence";
inline constexpr std::string_view KEY_DO_REAL_SIZE = "Taille réelle 1:1 ou ajustée";
inline constexpr std::string_view KEY_DO_BEFORE = "Avant les réglages (maintenir)";
inline constexpr std::string_view KEY_DO_SIDE_PANELS = "Masquer ou montrer les panneaux";
inline constexpr std::string_view KEY_DO_FULLSCREEN = "Plein écran";
inline constexpr std::string_view KEY_DO_THUMB_SIZE = "Taille des vignettes";
inline constexpr std::string_view KEY_DO_STARS = "Note (étoiles)";
inline constexpr std::string_view KEY_DO_LABEL = "Étiquette de couleur";
inline constexpr std::string_view KEY_DO_REJECT = "Rejeter";
inline constexpr std::string_view KEY_DO_TAG = "Taguer";
inline constexpr std::string_view KEY_DO_KEEP = "Garder cette photo, rejeter le reste de la rafale";
inline constexpr std::string_view KEY_DO_UNDO = "Annuler";
inline constexpr std::string_view KEY_DO_REDO = "Rétablir";
inline constexpr std::string_view KEY_DO_CROP = "Recadrer";
inline constexpr std::string_view KEY_DO_RENAME = "Renommer par lot";
inline constexpr std::string_view KEY_DO_COPY_SETTINGS = "Copier les réglages";
inline constexpr std::string_view KEY_DO_PASTE_SETTINGS = "Coller les réglages";
inline constexpr std::string_view KEY_DO_SHORTCUTS = "Raccourcis clavier";
inline constexpr std::string_view KEY_DO_QUIT = "Quitter";
// ---- end of keys ----

// Every text above, for the font atlas and for the test that each character has a glyph.
std::vector<std::string_view> all_texts();

}  // namespace tessaron::txt
