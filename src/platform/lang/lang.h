#pragma once
// The language libraries: one per language code, "ZELng_" + code + ".DLL",
// holding the program's texts as resources of type "SPRACHE" named by text key.
// Each library stands for the file resources/lang/<code>.txt (UTF-8, a line
// "KEY=Text" per text; "#" starts a comment line; \n, \r, \t and \\ in a text
// stand for line feed, carriage return, tab and backslash). A code without a
// file of its own gets the German texts.
//
// A resource's content is the text (code page 850) followed by one
// terminating character, kTerminator, as the library delivers it.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pyx::lang {

inline constexpr const char* kTextType = "SPRACHE";
inline constexpr char kTerminator = '\n';
inline constexpr const char* kFallbackCode = "DE";

// Where the language files are: $PYX_RESOURCES/lang, else the first
// resources/lang found upwards from the program's directory, else
// resources/lang below the current directory.
std::string languageDir();
void setLanguageDir(std::string dir);  // for tests; empty restores the search

// "ZELng_EN.DLL" gives "EN" (without regard to case); other names give "".
std::string codeOfLibrary(std::string_view fileName);
// The file a library is read from ("" when there is none).
std::string fileOfLibrary(std::string_view fileName);

// Loads a library once; true when it is (or was already) loaded.
bool loadLibrary(std::string_view fileName);
bool isLoaded(std::string_view fileName);
void unloadAll();

// The content of a resource (text and terminating character); nothing when
// the library is not loaded or has no such resource. Names are matched
// without regard to case.
std::optional<std::string> loadResource(std::string_view fileName, std::string_view type, std::string_view name);

// The library the toolkit takes its own captions from (button texts).
void setCurrentLibrary(std::string_view fileName);
std::string currentLibrary();
// The text of a key in the current library: the content less its terminating
// character, "" when missing or blank.
std::string text(std::string_view key);

// True when the current language writes decimals with a comma: every code
// but "EN" (a code without texts of its own reads as German).
bool decimalComma();
// A number's text as a reader of the current language reads it: the decimal
// point becomes a comma where the language writes one. For texts a person
// reads only; files other programs read keep the point.
std::string readableNumber(std::string text);
// A number picture shown to a person: with the function "E" (decimal comma,
// point between thousands) where the language writes a decimal comma,
// without it otherwise.
std::string readablePicture(std::string_view picture);

// A language file's lines: texts by key (upper case, code page 850) and a
// message for each line that is neither a text, a comment nor empty, or that
// repeats a key.
struct ParsedTexts {
    std::map<std::string, std::string> texts;
    std::vector<std::string> errors;
};
ParsedTexts parseTexts(std::string_view utf8);

}  // namespace pyx::lang
