#pragma once
// The arguments every table open function takes, in their fixed order, and the
// table open result. An argument left out takes the member's default.
//
//     UD_USE(true);                              // open with the defaults
//     int area = 0;                              // 0: a new, free work area
//     ZE_USE(true, {.cBase = "2024", .lCreate = false, .nArea = &area});
//     ZE_USE(false, {.nArea = area});            // close that area
//
// nArea and cAlias are handed back through a variable passed by address. An
// int area variable holding AREA_DEFAULT, or an empty std::optional, asks for
// the member's fixed area; an empty std::optional<std::string> alias asks for
// the member's alias, while an empty text means no alias (the engine then
// names the area after the file).
#include <optional>
#include <string>
#include <type_traits>

#include "platform/xbase/value.h"

namespace pyx {

// Table open results.
inline constexpr int TOR_OPENED = 1;     // existing file opened with its indexes
inline constexpr int TOR_CREATED = 2;    // file created in this call and opened
inline constexpr int TOR_NOTOPEN = 0;    // file exists but did not open
inline constexpr int TOR_MISSING = -1;   // file missing, not created
inline constexpr int TOR_CREATFAIL = -2; // creation failed
inline constexpr int TOR_INDEXFAIL = -3; // index open or build failed
inline constexpr int TOR_CARRYFAIL = -4; // year carry-over failed

// A work-area variable that asks for the member's fixed area.
inline constexpr int AREA_DEFAULT = -1;

// An argument that the Parts pass by reference: it may come as a value, as a
// variable whose value is read and which receives the result, or as an
// optional variable whose empty state means "not given".
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T v) : in_(std::move(v)) {}
    Ref(T* p) : in_(p ? std::optional<T>(*p) : std::nullopt), out_(p) {}
    Ref(std::optional<T>* p) : in_(p ? *p : std::nullopt), outOpt_(p) {}
    template <class U = T>
        requires std::is_same_v<U, std::string>
    Ref(const char* s) : in_(std::string(s)) {}

    const std::optional<T>& in() const { return in_; }
    // Hands a result back to the caller's variable (if one was given).
    void set(const T& v) const {
        if (out_) *out_ = v;
        if (outOpt_) *outOpt_ = v;
    }

private:
    std::optional<T> in_;
    T* out_ = nullptr;
    std::optional<T>* outOpt_ = nullptr;
};

// Arguments 2 to 10 of an open function (argument 1, lOpen, comes first on
// its own). Base is text for every member but MK_USE, which takes a date.
template <class Base>
struct BasicOpenArgs {
    std::optional<Base> cBase{};           // file base / period name / date
    std::optional<std::string> cPath{};    // directory; default c_DatP
    std::optional<std::string> cSelect{};  // index digits; none: every index
    std::optional<bool> lCreate{};         // create when missing; per member
    Ref<int> nArea{};                      // work area; per member (also when negative); 0: a new one
    Ref<std::string> cAlias{};             // alias; per member; "" none
    std::optional<bool> lExclusive{};      // default: exclusiv
    std::optional<bool> lRecreate{};       // create anew without opening first
    std::optional<std::string> cDriver{};  // driver; empty: the engine's default
};
using OpenArgs = BasicOpenArgs<std::string>;
using DateOpenArgs = BasicOpenArgs<xb::Date>;

}  // namespace pyx
