/*
 * Turns the data files' CP437 text into UTF-8 and moves UTF-8 to and from the code set of the
 * user's locale. Text going out passes through Cp437LinesToUtf8 and then Utf8ToCodeset; text
 * coming in takes CodesetToUtf8. The code set name that both iconv functions need can come from
 * LocaleCodeset, and a name for UTF-8 skips iconv altogether.
 */
#include "agenda/locale_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <memory>

#include "platform/cp437.h"

namespace tallimo::agenda {
namespace {

// Hyphens and underscores are dropped and ASCII letters raised by hand, so "utf8", "UTF-8" and
// "utf_8" all match whatever locale is loaded.
bool IsUtf8Name(std::string codeset) {
    std::string plain;
    for (const char c : codeset) {
        if (c != '-' && c != '_') {
            plain += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
    }
    return plain == "UTF8";
}

struct IconvCloser {
    void operator()(void* handle) const { ::iconv_close(static_cast<iconv_t>(handle)); }
};

}  // namespace

std::string Cp437LinesToUtf8(std::string_view cp437) {
    std::string utf8;
    utf8.reserve(cp437.size() + cp437.size() / 8);
    std::size_t at = 0;
    while (at < cp437.size()) {
        // Printable ASCII and line ends are themselves: a run of them goes in whole.
        std::size_t end = at;
        while (end < cp437.size() &&
               ((cp437[end] >= ' ' && cp437[end] <= '~') || cp437[end] == '\n')) {
            ++end;
        }
        utf8.append(cp437.substr(at, end - at));
        if (end < cp437.size()) {
            // The cast keeps bytes from 128 up from turning negative where char is signed.
            AppendUtf8(utf8, Cp437ToUnicode(static_cast<unsigned char>(cp437[end])));
            ++end;
        }
        at = end;
    }
    return utf8;
}

std::string Utf8ToCodeset(std::string_view utf8, const std::string& codeset) {
    if (IsUtf8Name(codeset)) {
        return std::string(utf8);
    }
    const iconv_t opened = ::iconv_open((codeset + "//TRANSLIT").c_str(), "UTF-8");
    if (opened == reinterpret_cast<iconv_t>(-1)) {
        // A code set iconv does not know: ASCII is in every one.
        return Utf8ToCodeset(utf8, "ASCII");
    }
    // Closes the descriptor on every way out, also when an append throws.
    const std::unique_ptr<void, IconvCloser> handle(opened);
    std::string out;
    std::string input(utf8);
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[256];
    while (inLeft > 0) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        const std::size_t done = ::iconv(opened, &in, &inLeft, &to, &toLeft);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        // E2BIG only means that the 256-byte buffer is full: its bytes are already in out, and
        // iconv has moved in and inLeft past what it took, so the next round goes on from there.
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) {
            continue;
        }
        // A character the code set lacks even by transliteration, or a broken sequence.
        out += '?';
        // Steps over the whole refused character, so that it gives one "?" and not one per byte.
        // At least one byte is skipped, or the loop would never end, and never more than is left.
        std::size_t sequence = 0;
        DecodeUtf8({in, inLeft}, sequence);
        const std::size_t skip = std::max<std::size_t>(1, sequence);
        in += std::min(skip, inLeft);
        inLeft -= std::min(skip, inLeft);
    }
    // A call without input writes the bytes that bring a code set with shift states back to its
    // initial state; without them the text could end in a shifted state.
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    ::iconv(opened, nullptr, nullptr, &to, &toLeft);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    return out;
}

// With a code set that iconv does not know, the text comes back unchanged.
std::string CodesetToUtf8(std::string_view text, const std::string& codeset) {
    if (IsUtf8Name(codeset)) {
        return std::string(text);
    }
    const iconv_t opened = ::iconv_open("UTF-8", codeset.c_str());
    if (opened == reinterpret_cast<iconv_t>(-1)) {
        return std::string(text);
    }
    const std::unique_ptr<void, IconvCloser> handle(opened);
    std::string out;
    std::string input(text);
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[256];
    while (inLeft > 0) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        const std::size_t done = ::iconv(opened, &in, &inLeft, &to, &toLeft);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out += *in;  // not a character of the code set: the UTF-8 reader refuses it
            ++in;
            --inLeft;
        }
    }
    return out;
}

std::string LocaleCodeset() {
    // A locale named for UTF-8 has that code set: no need to load it to ask.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') {
            continue;
        }
        const std::string_view name(value);
        const auto dot = name.find('.');
        if (dot != std::string_view::npos) {
            // In "de_DE.UTF-8@euro" the dot is at 5 and the "@" at 11, which leaves the 5
            // characters "UTF-8". Without an "@" the length is huge and substr stops at the end of
            // the name.
            const std::string_view codeset = name.substr(dot + 1, name.find('@') - dot - 1);
            if (IsUtf8Name(std::string(codeset))) {
                return "UTF-8";
            }
        }
        // The first variable that is set and not empty decides, so the later ones are not looked
        // at even when this one does not name UTF-8.
        break;
    }
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    // A copy, because the next setlocale call may overwrite the string that previous points to.
    const std::string saved = previous != nullptr ? previous : "C";
    std::string codeset = "ANSI_X3.4-1968";
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        codeset = ::nl_langinfo(CODESET);
    }
    // The locale belongs to the whole process, so the one found on entry is put back.
    std::setlocale(LC_CTYPE, saved.c_str());
    return codeset;
}

}  // namespace tallimo::agenda
