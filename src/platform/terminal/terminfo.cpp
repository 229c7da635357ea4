/*
 * Decodes compiled terminfo entries and evaluates the parameter language inside their strings.
 * Loading walks a list of directories, reads the first entry file it can and gives the bytes to
 * Parse, which works out where the sections start and checks their bounds once. Lookups then turn
 * a name into an offset within those kept bytes, through the sorted standard table or else the
 * entry's own extended names. Strings come back as views into the description, so they must not
 * outlive it. Formatting needs no description: it runs a capability's text through a small stack
 * machine that lasts for one call.
 */
#include "platform/terminal/terminfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/unique_descriptor.h"

namespace tallimo {
namespace {

// Octal, as is usual for this format: 0x011A, so the file begins with the bytes 1A 01.
constexpr int kLegacyMagic = 0432;
// Octal for 0x021E, the bytes 1E 02.
constexpr int kWideNumberMagic = 01036;  // numbers take four bytes instead of two
// Six 16-bit values: the magic number, the size of the names, the counts of flags, numbers and
// strings, and the size of the string table.
constexpr std::size_t kHeaderSize = 12;
// Five 16-bit values: the counts of flags, numbers and strings, the item count and the size of the
// extended string table.
constexpr std::size_t kExtendedHeaderSize = 10;
// The largest entry the library writes (in the four-byte number format).
constexpr std::size_t kLargestEntry = 32768;

// Says which array an index belongs to. The same index means different things in each: 0 is "bw"
// among the flags, "cols" among the numbers and "cbt" among the strings.
enum class Kind : std::uint8_t { Flag, Number, String };

// The standard capabilities in the order of their arrays in a compiled entry (the indices
// of ncurses' term.h), sorted by name for the lookup. Fixed-size names keep the table free
// of relocations.
struct StandardName {
    // Eight characters and the ending NUL, just enough for "setcolor".
    char name[9];
    Kind kind;
    // The position within the array of its kind, not within this table, so sorting the names
    // leaves it unchanged.
    std::uint16_t index;
};

// clang-format off
constexpr StandardName kStandardNames[] = {
    {"OTG1", Kind::String, 402}, {"OTG2", Kind::String, 400}, {"OTG3", Kind::String, 401},
    {"OTG4", Kind::String, 403}, {"OTGC", Kind::String, 410}, {"OTGD", Kind::String, 407},
    {"OTGH", Kind::String, 408}, {"OTGL", Kind::String, 405}, {"OTGR", Kind::String, 404},
    {"OTGU", Kind::String, 406}, {"OTGV", Kind::String, 409}, {"OTMT", Kind::Flag, 40},
    {"OTNL", Kind::Flag, 41}, {"OTbc", Kind::String, 397}, {"OTbs", Kind::Flag, 37},
    {"OTdB", Kind::Number, 36}, {"OTdC", Kind::Number, 34}, {"OTdN", Kind::Number, 35},
    {"OTdT", Kind::Number, 37}, {"OTi2", Kind::String, 394}, {"OTkn", Kind::Number, 38},
    {"OTko", Kind::String, 398}, {"OTma", Kind::String, 399}, {"OTnc", Kind::Flag, 39},
    {"OTnl", Kind::String, 396}, {"OTns", Kind::Flag, 38}, {"OTpt", Kind::Flag, 42},
    {"OTrs", Kind::String, 395}, {"OTug", Kind::Number, 33}, {"OTxr", Kind::Flag, 43},
    {"acsc", Kind::String, 146}, {"am", Kind::Flag, 1}, {"bce", Kind::Flag, 28},
    {"bel", Kind::String, 1}, {"bicr", Kind::String, 372}, {"binel", Kind::String, 371},
    {"birep", Kind::String, 370}, {"bitwin", Kind::Number, 31}, {"bitype", Kind::Number, 32},
    {"blink", Kind::String, 26}, {"bold", Kind::String, 27}, {"box1", Kind::String, 413},
    {"btns", Kind::Number, 30}, {"bufsz", Kind::Number, 16}, {"bw", Kind::Flag, 0},
    {"cbt", Kind::String, 0}, {"ccc", Kind::Flag, 27}, {"chr", Kind::String, 306},
    {"chts", Kind::Flag, 23}, {"civis", Kind::String, 13}, {"clear", Kind::String, 5},
    {"cmdch", Kind::String, 9}, {"cnorm", Kind::String, 16}, {"colornm", Kind::String, 373},
    {"colors", Kind::Number, 13}, {"cols", Kind::Number, 0}, {"cpi", Kind::String, 304},
    {"cpix", Kind::Flag, 35}, {"cps", Kind::Number, 28}, {"cr", Kind::String, 2},
    {"crxm", Kind::Flag, 31}, {"csin", Kind::String, 363}, {"csnm", Kind::String, 354},
    {"csr", Kind::String, 3}, {"cub", Kind::String, 111}, {"cub1", Kind::String, 14},
    {"cud", Kind::String, 107}, {"cud1", Kind::String, 11}, {"cuf", Kind::String, 112},
    {"cuf1", Kind::String, 17}, {"cup", Kind::String, 10}, {"cuu", Kind::String, 114},
    {"cuu1", Kind::String, 19}, {"cvr", Kind::String, 307}, {"cvvis", Kind::String, 20},
    {"cwin", Kind::String, 277}, {"da", Kind::Flag, 11}, {"daisy", Kind::Flag, 32},
    {"db", Kind::Flag, 12}, {"dch", Kind::String, 105}, {"dch1", Kind::String, 21},
    {"dclk", Kind::String, 275}, {"defbi", Kind::String, 374}, {"defc", Kind::String, 308},
    {"devt", Kind::String, 362}, {"dial", Kind::String, 280}, {"dim", Kind::String, 30},
    {"dispc", Kind::String, 378}, {"dl", Kind::String, 106}, {"dl1", Kind::String, 22},
    {"docr", Kind::String, 352}, {"dsl", Kind::String, 23}, {"ech", Kind::String, 37},
    {"ed", Kind::String, 7}, {"ehhlm", Kind::String, 386}, {"el", Kind::String, 6},
    {"el1", Kind::String, 269}, {"elhlm", Kind::String, 387}, {"elohlm", Kind::String, 388},
    {"enacs", Kind::String, 155}, {"endbi", Kind::String, 375}, {"eo", Kind::Flag, 5},
    {"erhlm", Kind::String, 389}, {"eslok", Kind::Flag, 16}, {"ethlm", Kind::String, 390},
    {"evhlm", Kind::String, 391}, {"ff", Kind::String, 46}, {"flash", Kind::String, 45},
    {"fln", Kind::String, 273}, {"fsl", Kind::String, 47}, {"getm", Kind::String, 358},
    {"gn", Kind::Flag, 6}, {"hc", Kind::Flag, 7}, {"hd", Kind::String, 24}, {"hls", Kind::Flag, 29},
    {"home", Kind::String, 12}, {"hook", Kind::String, 284}, {"hpa", Kind::String, 8},
    {"hs", Kind::Flag, 9}, {"ht", Kind::String, 134}, {"hts", Kind::String, 132},
    {"hu", Kind::String, 137}, {"hup", Kind::String, 279}, {"hz", Kind::Flag, 18},
    {"ich", Kind::String, 108}, {"ich1", Kind::String, 52}, {"if", Kind::String, 51},
    {"il", Kind::String, 110}, {"il1", Kind::String, 53}, {"in", Kind::Flag, 10},
    {"ind", Kind::String, 129}, {"indn", Kind::String, 109}, {"initc", Kind::String, 299},
    {"initp", Kind::String, 300}, {"invis", Kind::String, 32}, {"ip", Kind::String, 54},
    {"iprog", Kind::String, 138}, {"is1", Kind::String, 48}, {"is2", Kind::String, 49},
    {"is3", Kind::String, 50}, {"it", Kind::Number, 1}, {"kBEG", Kind::String, 186},
    {"kCAN", Kind::String, 187}, {"kCMD", Kind::String, 188}, {"kCPY", Kind::String, 189},
    {"kCRT", Kind::String, 190}, {"kDC", Kind::String, 191}, {"kDL", Kind::String, 192},
    {"kEND", Kind::String, 194}, {"kEOL", Kind::String, 195}, {"kEXT", Kind::String, 196},
    {"kFND", Kind::String, 197}, {"kHLP", Kind::String, 198}, {"kHOM", Kind::String, 199},
    {"kIC", Kind::String, 200}, {"kLFT", Kind::String, 201}, {"kMOV", Kind::String, 203},
    {"kMSG", Kind::String, 202}, {"kNXT", Kind::String, 204}, {"kOPT", Kind::String, 205},
    {"kPRT", Kind::String, 207}, {"kPRV", Kind::String, 206}, {"kRDO", Kind::String, 208},
    {"kRES", Kind::String, 211}, {"kRIT", Kind::String, 210}, {"kRPL", Kind::String, 209},
    {"kSAV", Kind::String, 212}, {"kSPD", Kind::String, 213}, {"kUND", Kind::String, 214},
    {"ka1", Kind::String, 139}, {"ka3", Kind::String, 140}, {"kb2", Kind::String, 141},
    {"kbeg", Kind::String, 158}, {"kbs", Kind::String, 55}, {"kc1", Kind::String, 142},
    {"kc3", Kind::String, 143}, {"kcan", Kind::String, 159}, {"kcbt", Kind::String, 148},
    {"kclo", Kind::String, 160}, {"kclr", Kind::String, 57}, {"kcmd", Kind::String, 161},
    {"kcpy", Kind::String, 162}, {"kcrt", Kind::String, 163}, {"kctab", Kind::String, 58},
    {"kcub1", Kind::String, 79}, {"kcud1", Kind::String, 61}, {"kcuf1", Kind::String, 83},
    {"kcuu1", Kind::String, 87}, {"kdch1", Kind::String, 59}, {"kdl1", Kind::String, 60},
    {"ked", Kind::String, 64}, {"kel", Kind::String, 63}, {"kend", Kind::String, 164},
    {"kent", Kind::String, 165}, {"kext", Kind::String, 166}, {"kf0", Kind::String, 65},
    {"kf1", Kind::String, 66}, {"kf10", Kind::String, 67}, {"kf11", Kind::String, 216},
    {"kf12", Kind::String, 217}, {"kf13", Kind::String, 218}, {"kf14", Kind::String, 219},
    {"kf15", Kind::String, 220}, {"kf16", Kind::String, 221}, {"kf17", Kind::String, 222},
    {"kf18", Kind::String, 223}, {"kf19", Kind::String, 224}, {"kf2", Kind::String, 68},
    {"kf20", Kind::String, 225}, {"kf21", Kind::String, 226}, {"kf22", Kind::String, 227},
    {"kf23", Kind::String, 228}, {"kf24", Kind::String, 229}, {"kf25", Kind::String, 230},
    {"kf26", Kind::String, 231}, {"kf27", Kind::String, 232}, {"kf28", Kind::String, 233},
    {"kf29", Kind::String, 234}, {"kf3", Kind::String, 69}, {"kf30", Kind::String, 235},
    {"kf31", Kind::String, 236}, {"kf32", Kind::String, 237}, {"kf33", Kind::String, 238},
    {"kf34", Kind::String, 239}, {"kf35", Kind::String, 240}, {"kf36", Kind::String, 241},
    {"kf37", Kind::String, 242}, {"kf38", Kind::String, 243}, {"kf39", Kind::String, 244},
    {"kf4", Kind::String, 70}, {"kf40", Kind::String, 245}, {"kf41", Kind::String, 246},
    {"kf42", Kind::String, 247}, {"kf43", Kind::String, 248}, {"kf44", Kind::String, 249},
    {"kf45", Kind::String, 250}, {"kf46", Kind::String, 251}, {"kf47", Kind::String, 252},
    {"kf48", Kind::String, 253}, {"kf49", Kind::String, 254}, {"kf5", Kind::String, 71},
    {"kf50", Kind::String, 255}, {"kf51", Kind::String, 256}, {"kf52", Kind::String, 257},
    {"kf53", Kind::String, 258}, {"kf54", Kind::String, 259}, {"kf55", Kind::String, 260},
    {"kf56", Kind::String, 261}, {"kf57", Kind::String, 262}, {"kf58", Kind::String, 263},
    {"kf59", Kind::String, 264}, {"kf6", Kind::String, 72}, {"kf60", Kind::String, 265},
    {"kf61", Kind::String, 266}, {"kf62", Kind::String, 267}, {"kf63", Kind::String, 268},
    {"kf7", Kind::String, 73}, {"kf8", Kind::String, 74}, {"kf9", Kind::String, 75},
    {"kfnd", Kind::String, 167}, {"khlp", Kind::String, 168}, {"khome", Kind::String, 76},
    {"khts", Kind::String, 86}, {"kich1", Kind::String, 77}, {"kil1", Kind::String, 78},
    {"kind", Kind::String, 84}, {"kll", Kind::String, 80}, {"km", Kind::Flag, 8},
    {"kmous", Kind::String, 355}, {"kmov", Kind::String, 171}, {"kmrk", Kind::String, 169},
    {"kmsg", Kind::String, 170}, {"knp", Kind::String, 81}, {"knxt", Kind::String, 172},
    {"kopn", Kind::String, 173}, {"kopt", Kind::String, 174}, {"kpp", Kind::String, 82},
    {"kprt", Kind::String, 176}, {"kprv", Kind::String, 175}, {"krdo", Kind::String, 177},
    {"kref", Kind::String, 178}, {"kres", Kind::String, 182}, {"krfr", Kind::String, 179},
    {"kri", Kind::String, 85}, {"krmir", Kind::String, 62}, {"krpl", Kind::String, 180},
    {"krst", Kind::String, 181}, {"ksav", Kind::String, 183}, {"kslt", Kind::String, 193},
    {"kspd", Kind::String, 184}, {"ktbc", Kind::String, 56}, {"kund", Kind::String, 185},
    {"lf0", Kind::String, 90}, {"lf1", Kind::String, 91}, {"lf10", Kind::String, 92},
    {"lf2", Kind::String, 93}, {"lf3", Kind::String, 94}, {"lf4", Kind::String, 95},
    {"lf5", Kind::String, 96}, {"lf6", Kind::String, 97}, {"lf7", Kind::String, 98},
    {"lf8", Kind::String, 99}, {"lf9", Kind::String, 100}, {"lh", Kind::Number, 9},
    {"lines", Kind::Number, 2}, {"ll", Kind::String, 18}, {"lm", Kind::Number, 3},
    {"lpi", Kind::String, 305}, {"lpix", Kind::Flag, 36}, {"lw", Kind::Number, 10},
    {"ma", Kind::Number, 11}, {"maddr", Kind::Number, 19}, {"mc0", Kind::String, 118},
    {"mc4", Kind::String, 119}, {"mc5", Kind::String, 120}, {"mc5i", Kind::Flag, 22},
    {"mc5p", Kind::String, 144}, {"mcs", Kind::Number, 21}, {"mcub", Kind::String, 336},
    {"mcub1", Kind::String, 330}, {"mcud", Kind::String, 335}, {"mcud1", Kind::String, 329},
    {"mcuf", Kind::String, 337}, {"mcuf1", Kind::String, 331}, {"mcuu", Kind::String, 338},
    {"mcuu1", Kind::String, 333}, {"meml", Kind::String, 411}, {"memu", Kind::String, 412},
    {"mgc", Kind::String, 270}, {"mhpa", Kind::String, 328}, {"minfo", Kind::String, 356},
    {"mir", Kind::Flag, 13}, {"mjump", Kind::Number, 20}, {"mls", Kind::Number, 22},
    {"mrcup", Kind::String, 15}, {"msgr", Kind::Flag, 14}, {"mvpa", Kind::String, 332},
    {"ncv", Kind::Number, 15}, {"ndscr", Kind::Flag, 26}, {"nel", Kind::String, 103},
    {"nlab", Kind::Number, 8}, {"npc", Kind::Flag, 25}, {"npins", Kind::Number, 23},
    {"nrrmc", Kind::Flag, 24}, {"nxon", Kind::Flag, 21}, {"oc", Kind::String, 298},
    {"op", Kind::String, 297}, {"orc", Kind::Number, 24}, {"orhi", Kind::Number, 26},
    {"orl", Kind::Number, 25}, {"orvi", Kind::Number, 27}, {"os", Kind::Flag, 15},
    {"pad", Kind::String, 104}, {"pairs", Kind::Number, 14}, {"pause", Kind::String, 285},
    {"pb", Kind::Number, 5}, {"pctrm", Kind::String, 383}, {"pfkey", Kind::String, 115},
    {"pfloc", Kind::String, 116}, {"pfx", Kind::String, 117}, {"pfxl", Kind::String, 361},
    {"pln", Kind::String, 147}, {"porder", Kind::String, 334}, {"prot", Kind::String, 33},
    {"pulse", Kind::String, 283}, {"qdial", Kind::String, 281}, {"rbim", Kind::String, 348},
    {"rc", Kind::String, 126}, {"rcsd", Kind::String, 349}, {"rep", Kind::String, 121},
    {"reqmp", Kind::String, 357}, {"rev", Kind::String, 34}, {"rf", Kind::String, 125},
    {"rfi", Kind::String, 215}, {"ri", Kind::String, 130}, {"rin", Kind::String, 113},
    {"ritm", Kind::String, 321}, {"rlm", Kind::String, 322}, {"rmacs", Kind::String, 38},
    {"rmam", Kind::String, 152}, {"rmclk", Kind::String, 276}, {"rmcup", Kind::String, 40},
    {"rmdc", Kind::String, 41}, {"rmicm", Kind::String, 323}, {"rmir", Kind::String, 42},
    {"rmkx", Kind::String, 88}, {"rmln", Kind::String, 157}, {"rmm", Kind::String, 101},
    {"rmp", Kind::String, 145}, {"rmpch", Kind::String, 380}, {"rmsc", Kind::String, 382},
    {"rmso", Kind::String, 43}, {"rmul", Kind::String, 44}, {"rmxon", Kind::String, 150},
    {"rs1", Kind::String, 122}, {"rs2", Kind::String, 123}, {"rs3", Kind::String, 124},
    {"rshm", Kind::String, 324}, {"rsubm", Kind::String, 325}, {"rsupm", Kind::String, 326},
    {"rum", Kind::String, 327}, {"rwidm", Kind::String, 320}, {"s0ds", Kind::String, 364},
    {"s1ds", Kind::String, 365}, {"s2ds", Kind::String, 366}, {"s3ds", Kind::String, 367},
    {"sam", Kind::Flag, 34}, {"sbim", Kind::String, 346}, {"sc", Kind::String, 128},
    {"scesa", Kind::String, 385}, {"scesc", Kind::String, 384}, {"sclk", Kind::String, 274},
    {"scp", Kind::String, 301}, {"scs", Kind::String, 339}, {"scsd", Kind::String, 347},
    {"sdrfq", Kind::String, 310}, {"setab", Kind::String, 360}, {"setaf", Kind::String, 359},
    {"setb", Kind::String, 303}, {"setcolor", Kind::String, 376}, {"setf", Kind::String, 302},
    {"sgr", Kind::String, 131}, {"sgr0", Kind::String, 39}, {"sgr1", Kind::String, 392},
    {"sitm", Kind::String, 311}, {"slength", Kind::String, 393}, {"slines", Kind::String, 377},
    {"slm", Kind::String, 312}, {"smacs", Kind::String, 25}, {"smam", Kind::String, 151},
    {"smcup", Kind::String, 28}, {"smdc", Kind::String, 29}, {"smgb", Kind::String, 340},
    {"smgbp", Kind::String, 341}, {"smgl", Kind::String, 271}, {"smglp", Kind::String, 342},
    {"smglr", Kind::String, 368}, {"smgr", Kind::String, 272}, {"smgrp", Kind::String, 343},
    {"smgt", Kind::String, 344}, {"smgtb", Kind::String, 369}, {"smgtp", Kind::String, 345},
    {"smicm", Kind::String, 313}, {"smir", Kind::String, 31}, {"smkx", Kind::String, 89},
    {"smln", Kind::String, 156}, {"smm", Kind::String, 102}, {"smpch", Kind::String, 379},
    {"smsc", Kind::String, 381}, {"smso", Kind::String, 35}, {"smul", Kind::String, 36},
    {"smxon", Kind::String, 149}, {"snlq", Kind::String, 314}, {"snrmq", Kind::String, 315},
    {"spinh", Kind::Number, 18}, {"spinv", Kind::Number, 17}, {"sshm", Kind::String, 316},
    {"ssubm", Kind::String, 317}, {"ssupm", Kind::String, 318}, {"subcs", Kind::String, 350},
    {"sum", Kind::String, 319}, {"supcs", Kind::String, 351}, {"swidm", Kind::String, 309},
    {"tbc", Kind::String, 4}, {"tone", Kind::String, 282}, {"tsl", Kind::String, 135},
    {"u0", Kind::String, 287}, {"u1", Kind::String, 288}, {"u2", Kind::String, 289},
    {"u3", Kind::String, 290}, {"u4", Kind::String, 291}, {"u5", Kind::String, 292},
    {"u6", Kind::String, 293}, {"u7", Kind::String, 294}, {"u8", Kind::String, 295},
    {"u9", Kind::String, 296}, {"uc", Kind::String, 136}, {"ul", Kind::Flag, 19},
    {"vpa", Kind::String, 127}, {"vt", Kind::Number, 6}, {"wait", Kind::String, 286},
    {"widcs", Kind::Number, 29}, {"wind", Kind::String, 133}, {"wingo", Kind::String, 278},
    {"wnum", Kind::Number, 12}, {"wsl", Kind::Number, 7}, {"xenl", Kind::Flag, 4},
    {"xhp", Kind::Flag, 3}, {"xhpa", Kind::Flag, 30}, {"xmc", Kind::Number, 4},
    {"xoffc", Kind::String, 154}, {"xon", Kind::Flag, 20}, {"xonc", Kind::String, 153},
    {"xsb", Kind::Flag, 2}, {"xt", Kind::Flag, 17}, {"xvpa", Kind::Flag, 33},
    {"zerom", Kind::String, 353},
};
// clang-format on

const StandardName* FindStandard(std::string_view name) {
    // The binary search compares bytes, so the table must stay in byte order, with capitals before
    // small letters. A name added out of order could hide itself or others from the search.
    const auto* end = std::end(kStandardNames);
    const auto* found = std::lower_bound(
        std::begin(kStandardNames), end, name,
        [](const StandardName& entry, std::string_view wanted) { return entry.name < wanted; });
    // The search gives the first name not less than the wanted one, which need not be equal. "Tc",
    // for instance, lands on "acsc" and has to be refused here so that the caller goes on to the
    // extended names.
    if (found == end || std::string_view(found->name) != name) {
        return nullptr;
    }
    return found;
}

// Reads a little-endian 16-bit value with its sign, whatever the byte order of the machine: FF FF
// gives -1 and FE FF gives -2. The caller must have made sure that both bytes exist.
int Short(std::string_view bytes, std::size_t at) {
    // Through unsigned char, because a negative plain char would spread its sign bits over the
    // other byte.
    const auto low = static_cast<unsigned char>(bytes[at]);
    const auto high = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

Failure Corrupt(const char* what) {
    return Failure{std::string("not a compiled terminal description: ") + what};
}

// Rounds an odd offset up by one, as the format pads before the number arrays and before the
// extended section: 37 becomes 38, and 38 stays.
std::size_t Even(std::size_t at) {
    return at + (at & 1);
}

}  // namespace

// Takes the bytes by value and keeps them in the result, so that lookups need no further copy.
// Checks come before the positions they protect are used. A damaged extended section fails the
// whole entry, while one that is missing is no error.
Result<TerminalDescription> TerminalDescription::Parse(std::string bytes) {
    if (bytes.size() < kHeaderSize) {
        return Corrupt("too short");
    }
    TerminalDescription d;
    const int magic = Short(bytes, 0);
    if (magic == kWideNumberMagic) {
        // Just the numbers grow in this format; the header fields and the string offsets stay two
        // bytes wide.
        d.numberSize_ = 4;
    } else if (magic != kLegacyMagic) {
        return Corrupt("wrong magic number");
    }
    const int namesSize = Short(bytes, 2);
    d.flagCount_ = Short(bytes, 4);
    d.numberCount_ = Short(bytes, 6);
    d.stringCount_ = Short(bytes, 8);
    const int tableSize = Short(bytes, 10);
    // The names need at least one byte for their NUL, while the other sections may be empty. Past
    // this check the sizes are at most 32767, so the sums and products below cannot overflow.
    if (namesSize <= 0 || d.flagCount_ < 0 || d.numberCount_ < 0 || d.stringCount_ < 0 ||
        tableSize < 0) {
        return Corrupt("negative section size");
    }
    d.namesSize_ = static_cast<std::size_t>(namesSize);
    // Sections follow one another without a table of positions, so each start comes from the one
    // before. With 20 bytes of names, 5 flags, 3 two-byte numbers and 4 strings, the flags start
    // at 32, the numbers at 38 (37 made even), the offsets at 44 and the string table at 52. These
    // are offsets, not pointers, so they stay right when the bytes are moved.
    d.flags_ = kHeaderSize + d.namesSize_;
    d.numbers_ = Even(d.flags_ + static_cast<std::size_t>(d.flagCount_));
    d.offsets_ = d.numbers_ + static_cast<std::size_t>(d.numberCount_ * d.numberSize_);
    d.table_ = d.offsets_ + static_cast<std::size_t>(d.stringCount_) * 2;
    d.tableSize_ = static_cast<std::size_t>(tableSize);
    const std::size_t end = d.table_ + d.tableSize_;
    // The string table comes last, so this one comparison covers all the standard sections. The
    // lookups rely on it and compare just an index with its count.
    if (end > bytes.size()) {
        return Corrupt("cut short");
    }
    // Names() reads up to the first NUL without a length, so there must be one inside the section.
    if (std::memchr(bytes.data() + kHeaderSize, '\0', d.namesSize_) == nullptr) {
        return Corrupt("names without an end");
    }
    const std::size_t extendedAt = Even(end);
    // With fewer than ten bytes left there is no room for an extended header, and the entry counts
    // as having no extended part.
    if (extendedAt + kExtendedHeaderSize <= bytes.size()) {
        Extended x;
        x.flagCount = Short(bytes, extendedAt);
        x.numberCount = Short(bytes, extendedAt + 2);
        x.stringCount = Short(bytes, extendedAt + 4);
        const int itemCount = Short(bytes, extendedAt + 6);
        const int extendedTableSize = Short(bytes, extendedAt + 8);
        if (x.flagCount < 0 || x.numberCount < 0 || x.stringCount < 0 || itemCount < 0 ||
            extendedTableSize < 0) {
            return Corrupt("negative extended section size");
        }
        // One name offset for each extended capability, flags first, then numbers, then strings.
        // With 1 flag, 1 two-byte number and 2 strings in a section starting at S, the flag is at
        // S+10, the number at S+12, the value offsets at S+14, the four name offsets at S+18 and
        // the table at S+26.
        const auto names = static_cast<std::size_t>(x.flagCount + x.numberCount + x.stringCount);
        x.flags = extendedAt + kExtendedHeaderSize;
        x.numbers = Even(x.flags + static_cast<std::size_t>(x.flagCount));
        x.offsets = x.numbers + static_cast<std::size_t>(x.numberCount * d.numberSize_);
        x.nameOffsets = x.offsets + static_cast<std::size_t>(x.stringCount) * 2;
        x.table = x.nameOffsets + names * 2;
        x.tableSize = static_cast<std::size_t>(extendedTableSize);
        // Bounds the extended sections as the earlier check did the standard ones, and must come
        // before TableString reads from them.
        if (x.table + x.tableSize > bytes.size()) {
            return Corrupt("extended section cut short");
        }
        // Moved before the loop because TableString reads the description's own bytes. The
        // parameter must not be used after this.
        d.bytes_ = std::move(bytes);
        // The names follow the values that are present, in the same table.
        for (int i = 0; i < x.stringCount; ++i) {
            // Name offsets count from the first name, not from the start of the table, so the room
            // taken by the values is added up, each with its NUL. Values of 4 and 5 characters put
            // the names at 5 + 6 = 11. Absent values take no room.
            if (const auto value = d.TableString(x.table, x.tableSize, x.offsets + 2 * i)) {
                x.namesBase += value->size() + 1;
            }
        }
        // Values may share bytes and so add up to more than the table holds. Without this limit
        // the size left for the names, tableSize - namesBase, would wrap round to a huge number.
        x.namesBase = std::min(x.namesBase, x.tableSize);
        d.extended_ = x;
    } else {
        // Trailing bytes too few for an extended section are dropped.
        bytes.resize(end);
        d.bytes_ = std::move(bytes);
    }
    return d;
}

// Follows the 16-bit offset stored at `offsetAt` into the table starting at `table`. The result
// points into bytes_ and is valid as long as they are. It serves both tables and, with a shifted
// start and a smaller size, the extended names.
std::optional<std::string_view> TerminalDescription::TableString(std::size_t table,
                                                                 std::size_t tableSize,
                                                                 std::size_t offsetAt) const {
    const int offset = Short(bytes_, offsetAt);
    if (offset < 0 || static_cast<std::size_t>(offset) >= tableSize) {
        return std::nullopt;  // absent (-1), cancelled (-2) or outside the table
    }
    const char* start = bytes_.data() + table + offset;
    // The search ends with the table, so a last string without its NUL counts as absent instead of
    // running on into whatever follows.
    const void* nul = std::memchr(start, '\0', tableSize - static_cast<std::size_t>(offset));
    if (nul == nullptr) {
        return std::nullopt;
    }
    return std::string_view(start, static_cast<std::size_t>(static_cast<const char*>(nul) - start));
}

// Reads a little-endian number of the entry's width, with its sign. The four-byte form is built
// from the highest byte down: 00 01 00 00 gives 256, and four bytes of FF give -1. The caller
// checks that the position lies inside the number array.
int TerminalDescription::NumberAt(std::size_t at) const {
    if (numberSize_ == 2) {
        return Short(bytes_, at);
    }
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes_[at + static_cast<std::size_t>(i)]);
    }
    return static_cast<std::int32_t>(value);
}

// Gives a position among the extended capabilities of one kind, or -1. Names of the three kinds
// share one array, so the search starts after those of the kinds before it: with 1 flag, 1 number
// and 2 strings, the second string has name 3 and the result is 1. The first match wins.
int TerminalDescription::ExtendedIndex(std::string_view name, Section section) const {
    if (!extended_) {
        return -1;
    }
    const Extended& x = *extended_;
    int first = 0;
    int count = x.flagCount;
    if (section == Section::Numbers) {
        first = x.flagCount;
        count = x.numberCount;
    } else if (section == Section::Strings) {
        first = x.flagCount + x.numberCount;
        count = x.stringCount;
    }
    for (int i = 0; i < count; ++i) {
        // The names form a table of their own that begins at namesBase.
        const auto found = TableString(x.table + x.namesBase, x.tableSize - x.namesBase,
                                       x.nameOffsets + 2 * static_cast<std::size_t>(first + i));
        // A name that could not be read compares unequal, so it is passed over.
        if (found == name) {
            return i;
        }
    }
    return -1;
}

// A standard name is looked up among the standard strings alone: when it is of another kind or
// absent, the extended names are not tried. Empty text and no value are different answers here.
std::optional<std::string_view> TerminalDescription::String(std::string_view name) const {
    if (const StandardName* standard = FindStandard(name)) {
        // An entry stores its array just up to the last capability it needs, so an index past the
        // count means absent. "setaf", index 359, is not in an entry with 100 strings.
        if (standard->kind != Kind::String || standard->index >= stringCount_) {
            return std::nullopt;
        }
        return TableString(table_, tableSize_, offsets_ + 2 * std::size_t{standard->index});
    }
    const int index = ExtendedIndex(name, Section::Strings);
    if (index < 0) {
        return std::nullopt;
    }
    const Extended& x = *extended_;
    return TableString(x.table, x.tableSize, x.offsets + 2 * static_cast<std::size_t>(index));
}

// Gives a copy that may outlive the description, at the price of no longer telling an absent
// string from an empty one.
std::string TerminalDescription::StringOrEmpty(std::string_view name) const {
    const auto value = String(name);
    return value ? std::string(*value) : std::string();
}

// Finds the position first and reads afterwards, so standard and extended numbers share the test
// for absent values. As with strings, a standard name of another kind does not fall through to the
// extended ones.
std::optional<int> TerminalDescription::Number(std::string_view name) const {
    std::optional<std::size_t> at;
    if (const StandardName* standard = FindStandard(name)) {
        if (standard->kind == Kind::Number && standard->index < numberCount_) {
            at = numbers_ + std::size_t{standard->index} * static_cast<std::size_t>(numberSize_);
        }
    } else if (const int index = ExtendedIndex(name, Section::Numbers); index >= 0) {
        // Set only when an extended section exists, since ExtendedIndex gives -1 without one.
        at = extended_->numbers + static_cast<std::size_t>(index * numberSize_);
    }
    if (!at) {
        return std::nullopt;
    }
    const int value = NumberAt(*at);
    if (value < 0) {
        return std::nullopt;  // absent (-1) or cancelled (-2)
    }
    return value;
}

bool TerminalDescription::Flag(std::string_view name) const {
    std::optional<std::size_t> at;
    if (const StandardName* standard = FindStandard(name)) {
        if (standard->kind == Kind::Flag && standard->index < flagCount_) {
            at = flags_ + standard->index;
        }
    } else if (const int index = ExtendedIndex(name, Section::Flags); index >= 0) {
        at = extended_->flags + static_cast<std::size_t>(index);
    }
    // Just the byte 1 means set. An absent flag, one past the stored count, and one marked
    // cancelled all read as false.
    return at && bytes_[*at] == 1;
}

// Stops at the NUL that Parse made sure of. By the format's convention the text is the aliases and
// a description, parted by "|".
std::string_view TerminalDescription::Names() const {
    return std::string_view(bytes_.data() + kHeaderSize);
}

// Builds the search list in order of preference: TERMINFO, the home directory, TERMINFO_DIRS, then
// the system directories. Nothing is checked for existence and a directory may appear twice; that
// costs a failed open at most, as the loader moves on.
std::vector<std::string> TerminfoDirectories(const TerminfoEnvironment& environment) {
    constexpr std::string_view kDefault = "/usr/share/terminfo";
    std::vector<std::string> directories;
    if (environment.terminfo != nullptr && *environment.terminfo != '\0') {
        directories.emplace_back(environment.terminfo);
    }
    if (environment.home != nullptr && *environment.home != '\0') {
        directories.push_back(std::string(environment.home) + "/.terminfo");
    }
    // An empty variable is skipped here, because the loop would read it as one empty item and add
    // the default directory.
    if (environment.terminfoDirs != nullptr && *environment.terminfoDirs != '\0') {
        std::string_view list = environment.terminfoDirs;
        while (true) {
            const std::size_t colon = list.find(':');
            const std::string_view item = list.substr(0, colon);
            // An empty item stands for the default directory: "/a::/b" gives /a,
            // /usr/share/terminfo and /b, and "/a:" gives /a and /usr/share/terminfo.
            directories.emplace_back(item.empty() ? kDefault : item);
            // Tested after the item is added, so the last one, which has no colon behind it, is
            // not lost.
            if (colon == std::string_view::npos) {
                break;
            }
            list.remove_prefix(colon + 1);
        }
    }
    for (std::string_view system :
         {std::string_view("/etc/terminfo"), std::string_view("/lib/terminfo"), kDefault}) {
        directories.emplace_back(system);
    }
    return directories;
}

namespace {

// The whole file in one read where it fits the first buffer (every common entry does).
std::optional<std::string> ReadEntryFile(const std::string& path, int& error) {
    // Close-on-exec keeps the descriptor from passing to a program started meanwhile.
    UniqueDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) {
        error = errno;
        return std::nullopt;
    }
    std::string bytes(4096, '\0');
    std::size_t used = 0;
    while (true) {
        const ssize_t n = read(file.Get(), bytes.data() + used, bytes.size() - used);
        // A signal came before any data did, so the same read is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = errno;
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
        if (used < bytes.size()) {
            break;  // a file read short has ended
        }
        if (used == bytes.size()) {
            // The buffer doubles from 4096 up to 65536. One that is full at exactly 32768 still
            // grows once more, because an entry of the largest size has to be told from a longer
            // file.
            if (bytes.size() > kLargestEntry) {
                break;  // too large to be an entry: the parse says what is wrong
            }
            bytes.resize(bytes.size() * 2);
        }
    }
    // Cuts off the unused zeros, which Parse would otherwise count as part of the file.
    bytes.resize(used);
    return bytes;
}

}  // namespace

// Tries two layouts in each directory, one named by the type's first character and one by its hex
// code: for "xterm", x/xterm and then 78/xterm. The first file that can be read decides the
// result, good or bad.
Result<TerminalDescription> LoadTerminalDescription(std::string_view type,
                                                    const std::vector<std::string>& directories) {
    // A type is a file name, never a path.
    if (type.empty() || type == "." || type == ".." ||
        type.find_first_of("/:") != std::string_view::npos || type.size() > 255) {
        return Failure{"not a terminal type: " + std::string(type)};
    }
    constexpr char kHexDigits[] = "0123456789abcdef";
    // Unsigned, so that a first byte of 0x80 or more still gives two digits between 0 and 15.
    const auto first = static_cast<unsigned char>(type[0]);
    const char hex[2] = {kHexDigits[first >> 4], kHexDigits[first & 0xF]};
    for (const std::string& directory : directories) {
        // The hex pair has no ending NUL, so its view is given the length.
        for (const std::string_view leaf : {type.substr(0, 1), std::string_view(hex, 2)}) {
            std::string path = directory;
            path += '/';
            path += leaf;
            path += '/';
            path += type;
            int error = 0;
            auto bytes = ReadEntryFile(path, error);
            if (!bytes) {
                // Any failure to open or read moves the search on, not just a missing file.
                continue;
            }
            auto parsed = TerminalDescription::Parse(std::move(*bytes));
            if (!parsed) {
                // A damaged entry ends the search with its path in the message; a good one in a
                // later directory does not hide it.
                return Failure{path + ": " + parsed.Error()};
            }
            return parsed;
        }
    }
    return Failure{"no terminal description for " + std::string(type)};
}

Result<TerminalDescription> LoadTerminalDescription(std::string_view type) {
    // As the library does, a set-user-id program takes no directory from the environment.
    const bool trusted = getuid() == geteuid() && getgid() == getegid();
    TerminfoEnvironment environment;
    if (trusted) {
        // These pointers belong to the process's environment. They are read while the list is
        // built, and the list holds copies.
        environment = {std::getenv("TERMINFO"), std::getenv("HOME"), std::getenv("TERMINFO_DIRS")};
    }
    return LoadTerminalDescription(type, TerminfoDirectories(environment));
}

namespace {

// A 64-bit result cut to 32 bits, two's complement.
int Wrapped(std::int64_t value) {
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

// tiparm's evaluation, for numeric parameters only.
class Evaluator {
  public:
    // Takes up to nine parameters and ignores the rest; those not given stay 0. The text is not
    // copied, so it must outlive the evaluator.
    Evaluator(std::string_view text, std::initializer_list<int> parameters) : text_(text) {
        std::copy_n(parameters.begin(), std::min(parameters.size(), parameters_.size()),
                    parameters_.begin());
    }

    // Good for one call per object: the position, stack, variables and parameters are left as the
    // run ends, not reset.
    std::string Run();

  private:
    // A push onto a full stack is dropped.
    void Push(int value) {
        if (depth_ < stack_.size()) {
            stack_[depth_++] = value;
        }
    }
    // An empty stack gives 0, so a string with too few operands still runs to its end without
    // leaving the array.
    int Pop() { return depth_ > 0 ? stack_[--depth_] : 0; }
    // Skips to the %e (when `toElse`) or the %; of the current level.
    void SkipBranch(bool toElse);
    // Reads "[:]flags width.precision" into a printf format; stops at the conversion.
    std::string ReadFormat();
    void LoadTermcapStyle();

    std::string_view text_;
    // The next character to read. Run, ReadFormat and SkipBranch all move it, so it carries on
    // from wherever the last of them stopped.
    std::size_t at_ = 0;
    std::array<int, 9> parameters_{};
    std::array<int, 20> stack_{};
    std::size_t depth_ = 0;
    // For %Pa to %Pz and %ga to %gz; one read before it is set gives 0.
    std::array<int, 26> variables_{};
    // The same for capital letters, kept apart so that "a" and "A" do not share a value.
    std::array<int, 26> staticVariables_{};
    // Set for strings without %p, whose parameters were put on the stack beforehand; %i then has
    // to change the stack as well.
    bool termcapStyle_ = false;
    // Lets %i take effect once per string.
    bool incremented_ = false;
};

// Starts just behind a %t or %e and leaves the position just behind the mark it was looking for.
// Each nested %? raises the level and its %; lowers it, so marks of an inner condition do not end
// the skip. Without a matching mark it runs to the end of the text.
void Evaluator::SkipBranch(bool toElse) {
    int level = 0;
    while (at_ < text_.size()) {
        if (text_[at_] == '%' && at_ + 1 < text_.size()) {
            // Steps onto the code, and the step at the end of the loop passes it, so a pair is
            // taken as a whole: in "%%;" the ";" is not mistaken for the end of a condition.
            const char code = text_[++at_];
            if (code == '?') {
                ++level;
            } else if (code == ';') {
                if (level == 0) {
                    ++at_;
                    return;
                }
                // This closes an inner condition, so the search goes on.
                --level;
            } else if (code == 'e' && toElse && level == 0) {
                ++at_;
                return;
            }
        }
        ++at_;
    }
}

// Starts behind the % and leaves the position on the conversion, which the caller adds. "%02d"
// gives "%02"; "%:-5d" gives "%-5", as the colon just permits the minus and is not copied. A
// second dot or a number over 10000 gives the bare "%".
std::string Evaluator::ReadFormat() {
    std::string format = "%";
    bool minusAllowed = false;
    bool dot = false;
    bool error = false;
    int value = 0;
    while (at_ < text_.size()) {
        const char c = text_[at_];
        if (c == ':') {
            minusAllowed = true;
        } else if (c == '.') {
            error = error || dot;
            dot = true;
            value = 0;
            format += c;
        } else if (c == '#' || c == ' ' || (c == '-' && minusAllowed)) {
            format += c;
        } else if (c >= '0' && c <= '9') {
            // Past the limit the number only has to stay past it, and must not overflow.
            if (value <= 10000) {
                // Grows to 100009 at most.
                value = value * 10 + (c - '0');
            }
            error = error || value > 10000;
            format += c;
        } else {
            break;
        }
        ++at_;
    }
    // The library drops flags it cannot use and keeps the conversion.
    return error ? std::string("%") : format;
}

// Counts the values the string will pop and pushes that many parameters, the last one first, so
// that the first pop gets the first parameter. For "%d;%d" with 5 and 7 it counts two, pushes 7
// and then 5, and the output is "5;7". It must run before anything else uses the stack or the
// position.
void Evaluator::LoadTermcapStyle() {
    // Strings without %p take their parameters in order from the stack, as many as the
    // library counts pops.
    if (text_.find("%p") != std::string_view::npos) {
        return;
    }
    int count = 0;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] != '%' || i + 1 >= text_.size()) {
            continue;
        }
        at_ = i + 1;
        // Called to move past the flags and width; the format itself is not needed here.
        ReadFormat();
        if (at_ >= text_.size()) {
            break;
        }
        i = at_;
        switch (text_[i]) {
            case 'd':
            case 'o':
            case 'x':
            case 'X':
            case 'c':
            case 'l':
            case 's':
            case 'P':
            case '!':
            case '~':
                ++count;
                // The letter after %P names a variable and must not be read as ordinary text.
                i += text_[i] == 'P' ? 1 : 0;
                break;
            case '+':
            case '-':
            case '*':
            case '/':
            case 'm':
            case 'A':
            case 'O':
            case '&':
            case '|':
            case '^':
            case '=':
            case '<':
            case '>':
                // Both operands count, although the result goes back on the stack: "%+%d" counts
                // as three.
                count += 2;
                break;
            case 'g':
                ++i;
                break;
            case '\'':
                // Passes the character and its closing quote, so that a quoted "%" does not begin
                // a new code.
                i += 2;
                break;
            case '{':
                // Stops on the last digit; the loop then moves to the closing brace, which it
                // passes as plain text.
                while (i + 1 < text_.size() && text_[i + 1] >= '0' && text_[i + 1] <= '9') {
                    ++i;
                }
                break;
            default:
                break;
        }
    }
    // The count used the shared position, so Run has to be put back at the start.
    at_ = 0;
    // There are nine parameters to take from, however many pops were counted.
    count = std::min(count, 9);
    for (int i = count - 1; i >= 0; --i) {
        Push(parameters_[static_cast<std::size_t>(i)]);
    }
    termcapStyle_ = true;
}

// Copies plain text and carries out each % code as it comes. Take
// "%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m" with 12: 12 < 8 leaves 0, so %t skips behind %e, "9" is
// copied, 12 - 8 prints "4", and the result is "94m". With 3 the first branch prints "33", %e
// skips behind %;, and the result is "33m".
std::string Evaluator::Run() {
    LoadTermcapStyle();
    std::string out;
    while (at_ < text_.size()) {
        const char c = text_[at_++];
        if (c != '%') {
            out += c;
            continue;
        }
        // A single % at the very end is dropped.
        if (at_ >= text_.size()) {
            break;
        }
        if (text_[at_] == '%') {
            out += '%';
            ++at_;
            continue;
        }
        // Read for every code, though just the printing ones use it; the operators follow their %
        // directly and leave it at "%".
        std::string format = ReadFormat();
        if (at_ >= text_.size()) {
            break;
        }
        const char code = text_[at_++];
        // In 64 bits and then wrapped to 32, as the library's int arithmetic comes out on
        // the machines it runs on, without overflowing (2147483647 + 1, -2147483648 / -1).
        const auto Binary = [this](auto operation) {
            // The right operand was pushed last, so it comes off first: "%p1%p2%-" with 9 and 4
            // gives 5, not -5.
            const std::int64_t y = Pop();
            const std::int64_t x = Pop();
            Push(Wrapped(operation(x, y)));
        };
        switch (code) {
            case 'c': {
                const int value = Pop();
                // A NUL would end the string for the terminal's reader, as it does the
                // library's: sent as 0200 instead, as the library does for 0 itself.
                out += (value & 0xFF) == 0 ? '\200' : static_cast<char>(value);
                break;
            }
            case 'd':
            case 'o':
            case 'x':
            case 'X': {
                if (code == 'd' && format.size() == 1) {
                    // The plain %d of every cursor move and colour, without printf's cost.
                    char digits[16];
                    const auto end = std::to_chars(digits, digits + sizeof digits, Pop()).ptr;
                    out.append(digits, end);
                    break;
                }
                // The checked flags and the code make up the whole format: "%03d" with 7 becomes
                // "007".
                format += code;
                char buffer[64];
                const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), Pop());
                if (n > 0) {
                    // snprintf returns the length it would have needed, so the count is held to
                    // what the buffer has: a width of 100 yields 63 characters.
                    out.append(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer - 1));
                }
                break;
            }
            case 's': {
                // Only numbers are passed: a number popped as text is empty.
                Pop();
                // A width still counts: "%5s" gives five spaces.
                format += 's';
                char buffer[64];
                const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), "");
                if (n > 0) {
                    out.append(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer - 1));
                }
                break;
            }
            // Replaces a string by its length, which is 0 because text parameters are always empty
            // here.
            case 'l':
                Pop();
                Push(0);
                break;
            case 'p':
                if (at_ < text_.size()) {
                    // "1" to "9" become 0 to 8. Another character is used up and pushes nothing.
                    const int index = text_[at_++] - '1';
                    if (index >= 0 && index < 9) {
                        Push(parameters_[static_cast<std::size_t>(index)]);
                    }
                }
                break;
            case 'P':
            case 'g':
                if (at_ < text_.size()) {
                    const char name = text_[at_++];
                    int* variable = nullptr;
                    if (name >= 'a' && name <= 'z') {
                        variable = &variables_[static_cast<std::size_t>(name - 'a')];
                    } else if (name >= 'A' && name <= 'Z') {
                        // The library keeps these across calls (see the header).
                        variable = &staticVariables_[static_cast<std::size_t>(name - 'A')];
                    }
                    // A name that is not a letter is used up without touching the stack.
                    if (variable != nullptr) {
                        if (code == 'P') {
                            *variable = Pop();
                        } else {
                            Push(*variable);
                        }
                    }
                }
                break;
            case '\'':
                if (at_ < text_.size()) {
                    // Unsigned, so bytes from 0x80 up push 128 to 255. In "%p1%' '%+%c" with 33,
                    // the space pushes 32 and the sum, 65, is sent as "A".
                    Push(static_cast<unsigned char>(text_[at_++]));
                    if (at_ < text_.size()) {
                        ++at_;  // the closing quote
                    }
                }
                break;
            case '{': {
                // With no digits between the braces the value is 0.
                std::uint32_t number = 0;  // wraps as the library's int does
                while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                    number = number * 10u + static_cast<std::uint32_t>(text_[at_++] - '0');
                }
                Push(static_cast<int>(number));
                if (at_ < text_.size()) {
                    ++at_;  // the closing brace
                }
                break;
            }
            case '+':
                Binary([](auto x, auto y) { return x + y; });
                break;
            case '-':
                Binary([](auto x, auto y) { return x - y; });
                break;
            case '*':
                // The product of two 32-bit values fits in 64 bits, so it is cut just once,
                // afterwards.
                Binary([](auto x, auto y) { return x * y; });
                break;
            case '/':
                // Division by zero gives 0 here, as does the remainder below, where C++ leaves
                // both undefined.
                Binary([](auto x, auto y) { return y != 0 ? x / y : 0; });
                break;
            case 'm':
                Binary([](auto x, auto y) { return y != 0 ? x % y : 0; });
                break;
            case '&':
                Binary([](auto x, auto y) { return x & y; });
                break;
            case '|':
                Binary([](auto x, auto y) { return x | y; });
                break;
            case '^':
                Binary([](auto x, auto y) { return x ^ y; });
                break;
            case '=':
                Binary([](auto x, auto y) { return x == y ? 1 : 0; });
                break;
            case '<':
                Binary([](auto x, auto y) { return x < y ? 1 : 0; });
                break;
            case '>':
                Binary([](auto x, auto y) { return x > y ? 1 : 0; });
                break;
            case 'A':
                // Both operands are already off the stack, whatever the first one is.
                Binary([](auto x, auto y) { return x != 0 && y != 0 ? 1 : 0; });
                break;
            case 'O':
                Binary([](auto x, auto y) { return x != 0 || y != 0 ? 1 : 0; });
                break;
            case '!':
                Push(Pop() == 0 ? 1 : 0);
                break;
            case '~':
                Push(~Pop());
                break;
            case 'i':
                // Changes the parameters from 0-based to 1-based: "%i%p1%d;%p2%d" with 4 and 9
                // gives "5;10". %p pushes a copy, so %i has to come before it to have an effect.
                if (!incremented_) {
                    incremented_ = true;
                    parameters_[0] = Wrapped(std::int64_t{parameters_[0]} + 1);
                    parameters_[1] = Wrapped(std::int64_t{parameters_[1]} + 1);
                    if (termcapStyle_) {
                        // The library writes them over the stack's two lowest places.
                        stack_[0] = parameters_[0];
                        stack_[1] = parameters_[1];
                    }
                }
                break;
            case 't':
                // A true condition just runs on into the text behind the %t.
                if (Pop() == 0) {
                    SkipBranch(true);
                }
                break;
            case 'e':
                // Reached after a branch that was taken, so the remaining branches are passed over
                // up to the %;.
                SkipBranch(false);
                break;
            default:  // %? and %; mark places only; an unknown code is dropped
                break;
        }
    }
    return out;
}

}  // namespace

// Text without a % comes back unchanged, which saves setting up the evaluator. Otherwise each call
// gets a new one, so no variable carries over from one call to the next. Padding marks such as
// $<5> are not interpreted and stay in the result.
std::string FormatCapability(std::string_view capability, std::initializer_list<int> parameters) {
    if (capability.find('%') == std::string_view::npos) {
        return std::string(capability);
    }
    return Evaluator(capability, parameters).Run();
}

}  // namespace tallimo
