/*
 * Keeps number formatting and ASCII case mapping independent of the user's locale, process-wide
 * through setlocale or for one thread while a guard object lives. Both replace LC_CTYPE only when
 * the letter check fails, trying C.UTF-8 before plain C.
 */
#include "userlocale.h"

#include <cctype>
#include <clocale>
#include <locale.h>

namespace orv {

namespace {

// A character handling whose case mapping leaves the ASCII letters among
// themselves, UTF-8 kept where the system has it.
constexpr char kAsciiCaseLocale[] = "C.UTF-8";

template <class Lower, class Upper>
bool asciiCaseKept(Lower lower, Upper upper) {
    for (int c = 'A'; c <= 'Z'; ++c)
        if (lower(c) != c - 'A' + 'a' || upper(c - 'A' + 'a') != c) return false;
    return true;
}

} // namespace

void setUpProcessLocale() {
    std::setlocale(LC_NUMERIC, "C");
    const bool kept = asciiCaseKept([](int c) { return std::tolower(c); }, [](int c) { return std::toupper(c); });
    if (!kept && !std::setlocale(LC_CTYPE, kAsciiCaseLocale)) std::setlocale(LC_CTYPE, "C");
}

SoundThreadLocale::SoundThreadLocale() {
    locale_t current = duplocale(uselocale(static_cast<locale_t>(0)));
    if (!current) return;
    // On success newlocale takes over its base; on failure the base still belongs to the caller,
    // so the failing paths free it.
    locale_t loc = newlocale(LC_NUMERIC_MASK, "C", current);
    if (!loc) {
        freelocale(current);
        return;
    }
    if (!asciiCaseKept([loc](int c) { return tolower_l(c, loc); }, [loc](int c) { return toupper_l(c, loc); })) {
        locale_t ascii = newlocale(LC_CTYPE_MASK, kAsciiCaseLocale, loc);
        if (!ascii) ascii = newlocale(LC_CTYPE_MASK, "C", loc);
        if (!ascii) {
            freelocale(loc);
            return;
        }
        loc = ascii;
    }
    sound_ = loc;
    previous_ = uselocale(sound_);
}

SoundThreadLocale::~SoundThreadLocale() {
    if (!sound_) return;
    // The switch back comes first, since a locale still in use must not be freed. It affects the
    // calling thread only, so the guard must end where it was made.
    uselocale(previous_);
    freelocale(sound_);
}

} // namespace orv
