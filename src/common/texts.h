#pragma once
// Texts by key from the language library.
#include <string>
#include <string_view>

namespace pyx {

// File name of the language library, "ZELng_" + language code + ".DLL"; the
// start-up sets it from the settings' language code.
extern std::string c_LangDll;

// Loads the library c_LangDll names (once; later calls find it loaded) and
// makes it the one the toolkit takes its own captions from. False when it
// cannot be loaded; every text is then empty.
bool LangDllLoad();

// The text of a key: the resource's content less its terminating character;
// "" for a key the library lacks, a blank text, or no library. Any thread.
std::string llr(std::string_view key);

// The German texts are laid out as the German windows and reports set them:
// a figure padded to its places, two blanks where parts of a title join.
// The other languages read as running text: one blank, no padding.
bool germanTexts();
// A figure padded to its places for the German texts, without the blanks
// in front of it for the others.
std::string placesPadded(const std::string& padded);
// The blanks where two parts of a title join: two for the German texts, one
// for the others.
std::string titleJoin();
// Two parts joined by one blank, also where a language text brings its own.
std::string withBlank(const std::string& left, const std::string& right);

// Marks a text key kept in a table rather than passed to llr at once, so the
// check of the language files finds it.
constexpr const char* textKey(const char* key) { return key; }

namespace common {
// Registers llr for calls by name; safe to call again.
void registerLanguageFunctions();
}  // namespace common

}  // namespace pyx
