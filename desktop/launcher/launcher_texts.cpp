/*
 * Holds the launcher's sentences in a constant table and finds them by a linear search over the
 * keys. launcher_text picks the row and the language; format_text then fills in the texts that
 * carry a placeholder, such as "ready" and "extracting". A lookup has no failure result: an
 * unknown key or language gives the key back. Nothing here keeps state, so the functions can be
 * called in any order.
 */
#include "desktop/launcher/launcher_texts.h"

#include <array>

namespace kav::desktop {

namespace {

// The views point into string literals, which live as long as the program, so a text from the
// table can be kept without copying. The array's length is written by hand: one row too many does
// not compile, while one too few would leave an empty row at the end that launcher_text_count
// still counts.
struct TextRow {
    std::string_view key, en, es;
};

// The last nine keys are the extraction's error codes, so a code is shown by looking it up.
constexpr std::array<TextRow, 47> kLauncherTexts = {{
    {"instructions", "Instructions", "Instrucciones"},
    {"loadOriginals", "Load the original files from your own copy of the game:",
     "Carga los archivos originales de tu propia copia del juego:"},
    {"chdUse", "Game CHD (any file name): BGAs, Steps, Sprites and the dancer.",
     "CHD del juego (con cualquier nombre): BGAs, Steps, Sprites y el bailarín."},
    {"romUse", "kav10.u9: Additional sound effects (Grades, Coins, Menus, etc.).",
     "kav10.u9: Efectos de sonido adicionales (Grades, Monedas, Menús, etc.)."},
    {"fileSelection", "File selection", "Selección de archivos"},
    {"extractNote", "Files are extracted only once and a path will be generated inside the game folder.",
     "Los archivos se extraen una sola vez y se generará un path dentro de la carpeta del juego."},
    {"legalNote", "The files used by this engine must be obtained through a legal backup of your own copy of the game.",
     "Los archivos utilizados para este motor, deben ser obtenidos a través de un backup legal de tu propia copia "
     "del juego."},
    {"additionalSettings", "Additional settings", "Configuraciones adicionales"},
    {"aspectRatio", "Aspect ratio", "Relación de aspecto"},
    {"aspectOriginal", "Original (4:3)", "Original (4:3)"},
    {"aspectWide", "Widescreen (16:9)", "Panorámica (16:9)"},
    {"menuLanguage", "Menu language", "Idioma del menú"},
    {"languageEnglish", "English", "Inglés"},
    {"languageSpanish", "Spanish", "Español"},
    {"displayMode", "Display mode", "Modo de pantalla"},
    {"displayWindowed", "Windowed", "Ventana"},
    {"displayFullscreen", "Fullscreen", "Pantalla completa"},
    {"sceneOpacity", "3D dancer opacity", "Opacidad del bailarín 3D"},
    {"unlockAll", "Unlock hidden songs", "Desbloquear canciones ocultas"},
    {"verada", "Verada (replaces Coldrun)", "Verada (reemplaza a Coldrun)"},
    {"chooseChd", "Choose CHD file", "Elegir archivo CHD"},
    {"changeChd", "Change CHD file", "Cambiar archivo CHD"},
    {"addSounds", "Add sound effects (kav10.u9)", "Agregar efectos de sonido (kav10.u9)"},
    {"changeSounds", "Change kav10.u9 file", "Cambiar archivo kav10.u9"},
    {"noSounds", "No sound effects (optional).", "Sin efectos de sonido (opcional)."},
    {"soundsReady", "Sound effects ready.", "Efectos de sonido listos."},
    {"mapControls", "Map controls", "Mapear controles"},
    {"calibrateAudio", "Calibrate audio", "Calibrar audio"},
    {"calibrateVisual", "Calibrate display", "Calibrar pantalla"},
    {"audioOffset", "Audio offset", "Desfase de audio"},
    {"visualOffset", "Visual offset", "Desfase visual"},
    {"padDebounce", "Dance pad debounce (ms)", "Antirrebote de las alfombras (ms)"},
    {"launch", "Launch game", "Lanzar juego"},
    {"noGame", "No game loaded yet.", "Todavía no hay juego cargado."},
    {"ready", "Ready: %@", "Listo: %@"},
    {"opening", "Opening the CHD…", "Abriendo el CHD…"},
    {"readingSounds", "Reading the sound effects…", "Leyendo los efectos de sonido…"},
    {"extracting", "Extracting… %@%%", "Extrayendo… %@%%"},
    {"no-space", "There is not enough space on this disk.", "No hay espacio suficiente en este disco."},
    {"not-chd", "That file could not be opened as a CHD.", "No pude abrir ese archivo como CHD."},
    {"not-cd", "That CHD is not a CD image.", "Ese CHD no es de un CD."},
    {"wrong-disc", "That CHD is not this game's disc.", "Ese CHD no es el disco de este juego."},
    {"damaged", "The game's files are damaged on that CHD.", "Los archivos del juego vienen dañados en ese CHD."},
    {"read-failed", "Part of that CHD could not be read.", "No pude leer una parte de ese CHD."},
    {"wrong-sound-rom", "That file is not the game's sound ROM (kav10.u9).",
     "Ese archivo no es la ROM de sonidos del juego (kav10.u9)."},
    {"busy", "Another extraction is running; try again when it has finished.",
     "Hay otra extracción en curso; vuelve a intentarlo cuando termine."},
    {"no-memory", "There is not enough memory to extract that CHD.", "No hay memoria suficiente para extraer ese CHD."},
}};

}  // namespace

std::string_view launcher_text(std::string_view language, std::string_view key) {
    // The language is checked before the table, so with any other language even a known key comes
    // back as itself. The view returned is then the caller's own key, valid only as long as that
    // string is.
    if (language != "en" && language != "es") return key;
    for (const TextRow& row : kLauncherTexts) {
        // Keys are compared whole and the first match wins, so a duplicate further down would
        // never be shown.
        if (row.key == key) return language == "es" ? row.es : row.en;
    }
    return key;
}

std::string format_text(std::string_view format, std::string_view argument) {
    std::string text;
    // Going byte by byte is enough for UTF-8, where '%' never occurs inside a longer character.
    // With the argument "42", "Extracting… %@%%" becomes "Extracting… 42%".
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@') {
            // The argument is appended without being scanned, so a percent sign in a file name
            // stays as it is.
            text += argument;
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            text += '%';
            // Steps over the second '%', so that "%%@" gives a plain "%@" and does not start a
            // placeholder.
            ++i;
        } else {
            // A '%' before any other character, or at the very end, is kept as it stands.
            text += format[i];
        }
    }
    return text;
}

int launcher_text_count() { return static_cast<int>(kLauncherTexts.size()); }

}  // namespace kav::desktop
