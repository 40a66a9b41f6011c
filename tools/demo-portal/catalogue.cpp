// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace demo::catalogue {
namespace {

// Scrambles the 32 bits of x with alternating xor-shifts and odd multiplications, so neighbouring
// song numbers give unrelated results. songScore and songDay both take their values from it, each
// after xoring the number with a different constant.
std::uint32_t mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Replaces only &, < and >, and quotes pass through unchanged. The genre names go through here, so
// list 21's "R&B" comes out as "R&amp;B" in every title.
std::string htmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// Writes the lowest `bytes` bytes of value, least significant first, as the WAV fields need. For
// example, 2 bytes of 0x12345678 append 0x78 and then 0x56.
void appendLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

// The table is sorted by name, not by list number. The two genres with list 0 stay in it but never
// get pages, because genreName refuses list 0 before it searches.
const std::vector<Genre>& genres() {
    static const std::vector<Genre> table = {
        {"Ambient", 5},
        {"Bluegrass", 1},
        {"Blues", 2},
        {"Brit Pop", 22},
        {"Classical", 3},
        {"Classical Rock", 23},
        {"Country", 4},
        {"Dance", 6},
        {"Drum N Bass", 7},
        {"Dubstep", 41},
        {"Funk", 13},
        {"General Rock", 24},
        {"Goth", 14},
        {"Grunge", 29},
        {"Heavy Metal", 15},
        {"Hip Hop - Modern", 17},
        {"Hip Hop - Olskool", 16},
        {"House", 9},
        {"Indie", 26},
        {"Industrial", 8},
        {"Jazz", 18},
        {"Latin", 19},
        {"Miscellaneous", 39},
        {"New Wave", 20},
        {"Pop", 0},
        {"Punk", 28},
        {"R&B", 21},
        {"Ska", 0},
        {"Techno", 10},
        {"Trance", 11},
        {"Video Game", 12},
    };
    return table;
}

// A linear search of the genre table. Any list not in it, including 0 and negatives, yields an
// empty string, which songCount and the list page treat as an unknown list. Names come back
// unescaped.
std::string genreName(int list) {
    if (list <= 0)
        return {};
    for (const Genre& g : genres()) {
        if (g.list == list)
            return g.name;
    }
    return {};
}

// Dubstep (41) holds 23 songs and every other known list holds 130, so valid indexes run 1..23 or
// 1..130.
int songCount(int list) {
    if (genreName(list).empty())
        return 0;
    return list == kDubstepList ? kDubstepSongs : kSongsPerList;
}

// Pads to seven digits: list 5, index 4 gives 50004 and then "0050004". Splitting the number back
// apart relies on index staying below 10000, which songCount keeps.
std::string songNumber(int list, int index) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%07d", list * 10000 + index);
    return buf;
}

// Accepts exactly seven ASCII digits and splits the value at 10000: "0180017" gives list 18, index
// 17. Numbers starting with "97" or "99" split into lists 970..999, which have no genre, so the
// marked songs never count as listed songs. Either out pointer may be null when the caller only
// tests the number.
bool parseSongNumber(const std::string& number, int* list, int* index) {
    if (number.size() != 7 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int value = 0;
    // Seven digits are at most 9999999, so after the check above the conversion into int cannot
    // fail.
    std::from_chars(number.data(), number.data() + number.size(), value);
    const int l = value / 10000;
    const int i = value % 10000;
    // songCount gives 0 for an unknown list, so this single test rejects an unknown list, index 0
    // and any index past the end. For example, "0410024" is rejected because Dubstep stops at 23.
    if (i < 1 || i > songCount(l))
        return false;
    if (list)
        *list = l;
    if (index)
        *index = i;
    return true;
}

int songSeconds(const std::string& number) {
    int index = 0;
    if (!parseSongNumber(number, nullptr, &index))
        return 0;
    // Lengths cycle through 3..60 seconds: index 1 is 3 s, index 58 is 60 s, and index 59 starts
    // again at 3 s.
    return 3 + (index - 1) % 58;
}

std::string songTitle(const std::string& number) {
    int list = 0;
    int index = 0;
    if (!parseSongNumber(number, &list, &index))
        return {};
    // Only the genre name needs escaping here. The extras below are already written as character
    // references or raw UTF-8, so the whole title can go into a page as it is.
    const std::string plain = htmlEscaped(genreName(list)) + " Song " + std::to_string(index);
    // A few titles on every page carry character references or non-ASCII
    // UTF-8, as real submissions do; their common start keeps them spread over
    // the pages of every sort order.
    const int variant = (index / 10) % 3;
    // Indexes ending in 4 get a suffix made of character references, indexes ending in 8 a
    // non-ASCII one, and all others keep the plain title. The tens digit modulo 3 picks the
    // suffix: index 14 takes the second, 24 the third and 34 the first again.
    if (index % 10 == 4) {
        const char* extra[] = {"Rock &amp; Roll &#39;Demo&#39;", "&quot;Live&quot;",
                               "Caf&eacute; &#8211; Mix"};
        return plain + " - " + extra[variant];
    }
    if (index % 10 == 8) {
        const char* extra[] = {"Caf\xC3\xA9 Nocturne", "\xC5\xBB\xC3\xB3\xC5\x82w Groove",
                               "\xE6\x9D\xB1\xE4\xBA\xAC Nights"};
        return plain + " - " + extra[variant];
    }
    return plain;
}

// Range 0..999. stoi reads the full list*10000+index value, for example 180017 for "0180017".
int songScore(const std::string& number) {
    if (!parseSongNumber(number))
        return 0;
    // Seeded so that every page still shows some of the special titles.
    return static_cast<int>(mix(static_cast<std::uint32_t>(std::stoi(number)) ^ 3U) % 1000);
}

// Range 0..1999. A different xor before mixing keeps a song's day independent of its score.
int songDay(const std::string& number) {
    if (!parseSongNumber(number))
        return 0;
    return static_cast<int>(mix(static_cast<std::uint32_t>(std::stoi(number)) ^ 0x9e3779b9U) %
                            2000);
}

// Builds a RIFF header, a 16-byte fmt chunk for mono PCM, an optional LIST chunk holding the name,
// and the data chunk header, without the samples. For the name "Demo Song 0180017" (17 bytes plus
// a zero makes 18, already even), info is 8 + 4 + 18 = 30 bytes and listSize is 38. riffSize is
// then 4 + 24 + 38 + 8 + dataSize.
std::string wavHeader(std::uint32_t dataSize, const std::string& name, std::uint32_t rate,
                      int bitsPerSample) {
    // 8 bits give one byte per sample and 16 bits give two. The division rounds any other width
    // down.
    const std::uint32_t bytesPerSample = static_cast<std::uint32_t>(bitsPerSample) / 8;
    std::string info;
    if (!name.empty()) {
        std::string text = name;
        text += '\0';
        // RIFF chunks need an even length, so a name text of odd length gets one more zero byte.
        if (text.size() % 2)
            text += '\0';
        info = "INFOINAM";
        appendLe(info, static_cast<std::uint32_t>(text.size()), 4);
        info += text;
    }
    std::string h = "RIFF";
    const std::uint32_t listSize = info.empty() ? 0 : 8 + static_cast<std::uint32_t>(info.size());
    // The size 0xFFFFFFFF is passed through unchanged instead of being added into the sum, which
    // would wrap around.
    const std::uint32_t riffSize =
        dataSize == 0xFFFFFFFFU ? 0xFFFFFFFFU : 4 + (8 + 16) + listSize + 8 + dataSize;
    appendLe(h, riffSize, 4);
    h += "WAVEfmt ";
    appendLe(h, 16, 4);
    appendLe(h, 1, 2);                     // PCM
    appendLe(h, 1, 2);                     // mono
    appendLe(h, rate, 4);                  // samples per second
    appendLe(h, rate * bytesPerSample, 4); // bytes per second
    appendLe(h, bytesPerSample, 2);        // block align
    appendLe(h, static_cast<std::uint32_t>(bitsPerSample), 2);
    if (!info.empty()) {
        h += "LIST";
        appendLe(h, static_cast<std::uint32_t>(info.size()), 4);
        h += info;
    }
    h += "data";
    appendLe(h, dataSize, 4);
    return h;
}

// phase is a 32-bit fraction of one cycle that the caller keeps between calls, so pieces appended
// one after another join without a jump. step is hz scaled to 2^32 per cycle: 220 Hz at 8000
// samples per second advances about 118111600 per sample, and the phase wraps on overflow.
void appendTone(std::string& out, int hz, std::size_t samples, std::uint32_t& phase,
                std::uint32_t rate) {
    // A quiet triangle wave in integer arithmetic, so every build produces the
    // same bytes.
    constexpr int amplitude = 12;
    const std::uint32_t step =
        static_cast<std::uint32_t>((static_cast<std::uint64_t>(hz) << 32) / rate);
    for (std::size_t i = 0; i < samples; ++i) {
        // The top 16 bits fold into a triangle v that rises 0..32767 over half a cycle and falls
        // back over the other half. The sample is 116 + v*24/32767, unsigned 8-bit around 128, so
        // it ranges from 116 to 140.
        const std::uint32_t p = phase >> 16;
        const std::uint32_t v = p < 32768 ? p : 65535 - p;
        out += static_cast<char>(128 - amplitude + static_cast<int>(v * 2 * amplitude / 32767));
        phase += step;
    }
}

namespace {

// 3 hours, 10800 seconds, is the most a "97" number may ask for.
constexpr int kLongestSong = 3 * 3600;   // seconds
constexpr int kLongestTimedSong = 60000; // milliseconds; "9999999" stays no song

// The five digits after a two-digit mark as a number; -1 for another number.
int afterMark(const std::string& number, const char* mark) {
    // A number of another length, with another mark or with any non-digit gives -1, which the
    // callers' range checks reject just like 0.
    if (number.size() != 7 || number.compare(0, 2, mark) != 0 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    // Five digits are at most 99999, so stoi cannot overflow, and leading zeros read as decimal.
    return std::stoi(number.substr(2));
}

// "99" numbers mean 1..60000 ms. "9900000" and everything from "9960001" give 0, meaning no timed
// song.
int timedMilliseconds(const std::string& number) {
    const int ms = afterMark(number, "99");
    return ms > 0 && ms <= kLongestTimedSong ? ms : 0;
}

// "97" numbers mean 1..10800 seconds. "9700000" and everything from "9710801" give 0.
int longSeconds(const std::string& number) {
    const int seconds = afterMark(number, "97");
    return seconds > 0 && seconds <= kLongestSong ? seconds : 0;
}

// "%05d" pads to five digits, so mark "99" with 2000 gives "9902000". Both callers cap the value
// first, so the result never grows past seven characters.
std::string markedNumber(const char* mark, int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%05d", mark, value);
    return buf;
}

} // namespace

// Uses the same range that timedMilliseconds checks, so every number made here parses back to its
// value.
std::string timedSongNumber(int milliseconds) {
    return milliseconds > 0 && milliseconds <= kLongestTimedSong ? markedNumber("99", milliseconds)
                                                                 : std::string();
}

std::string longSongNumber(int seconds) {
    return seconds > 0 && seconds <= kLongestSong ? markedNumber("97", seconds) : std::string();
}

// No listed number starts with 97 or 99, since the highest list is 41. The order of checks
// therefore only matters for numbers of no song, which fall through to songSeconds and give 0.
int songMilliseconds(const std::string& number) {
    if (const int ms = timedMilliseconds(number))
        return ms;
    if (const int seconds = longSeconds(number))
        return seconds * 1000;
    return songSeconds(number) * 1000;
}

// Each kind has its own rate. A long song is silence at 4000 samples per second, so 10800 s makes
// 43,200,000 bytes. A timed song is ms*8 samples at 8000, and a listed song is its length times
// 8000. The pitch is 220 Hz plus 55 per step of the value modulo 8, so index 17 plays 275 Hz.
std::string wav(const std::string& number) {
    if (const int seconds = longSeconds(number)) {
        constexpr std::uint32_t rate = 4000;
        const auto samples = static_cast<std::uint32_t>(seconds) * rate;
        std::string out = wavHeader(samples, "Demo Song " + number, rate);
        // 0x80 is the midpoint of unsigned 8-bit PCM.
        out.append(samples, '\x80'); // silence
        return out;
    }
    if (const int ms = timedMilliseconds(number)) {
        const auto samples = static_cast<std::uint32_t>(ms) * 8;
        std::string out = wavHeader(samples, "Demo Song " + number);
        std::uint32_t phase = 0;
        appendTone(out, 220 + 55 * (ms % 8), samples, phase);
        return out;
    }
    int index = 0;
    if (!parseSongNumber(number, nullptr, &index))
        return {};
    const auto samples = static_cast<std::uint32_t>(songSeconds(number) * 8000);
    std::string out = wavHeader(samples, "Demo Song " + number);
    // Reserving the space up front avoids repeated growth while appendTone adds one byte per
    // sample.
    out.reserve(out.size() + samples);
    std::uint32_t phase = 0;
    appendTone(out, 220 + 55 * (index % 8), samples, phase);
    return out;
}

// Rebuilds the 8-bit file as 16-bit. Each sample's offset from 128, -12..12, is scaled so that 12
// reaches the peak. An even last digit picks -3 dBFS, about 23197, and an odd one -37 dBFS, about
// 463. At the loud level, offset 6 becomes 11599.
std::string levelledWav(const std::string& number) {
    const std::string quiet = wav(number);
    // The fixed header fields and the "Demo Song" name contain no "data", so the first match is
    // the chunk id. Samples start 8 bytes later, past the id and the size.
    const std::size_t at = quiet.find("data");
    if (quiet.empty() || at == std::string::npos || number.empty())
        return {};
    const std::size_t samples = quiet.size() - (at + 8);
    const bool loud = (number.back() - '0') % 2 == 0;
    const double peak = 32767 * std::pow(10.0, (loud ? kLoudPeakDbfs : kQuietPeakDbfs) / 20);
    std::uint32_t rate = 0;
    // The rate sits at byte 24, after RIFF, its size, WAVE, "fmt ", that chunk's size, the format
    // and the channel count.
    std::memcpy(&rate, quiet.data() + 24, 4); // little-endian, as every build machine is
    // The data doubles to two bytes per sample, and the rate carries over, so a long song stays at
    // 4000 Hz.
    std::string out =
        wavHeader(static_cast<std::uint32_t>(samples * 2), "Demo Song " + number, rate, 16);
    // The tone's 8-bit swing of 12 steps either side becomes the peak.
    for (std::size_t i = at + 8; i < quiet.size(); ++i) {
        const int step = static_cast<unsigned char>(quiet[i]) - 128;
        appendLe(
            out,
            static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(step * peak / 12))),
            2);
    }
    return out;
}

// Parsing is used only to get the index. An unknown number leaves the index at 0 and so gets the
// relative form. "0180010" gives "/listen/0180010/", while "0180011" gives the base followed by
// that path.
std::string songLink(const std::string& portalBase, const std::string& number) {
    int index = 0;
    parseSongNumber(number, nullptr, &index);
    const std::string path = "/listen/" + number + "/";
    return index % 10 == 0 ? path : portalBase + path;
}

Order orderFromSuffix(const std::string& suffix) {
    if (suffix == "/score")
        return Order::Score;
    if (suffix == "/title")
        return Order::Title;
    if (suffix == "/date")
        return Order::Date;
    return Order::Number;
}

// Songs start in number order and every sort is stable, so songs with an equal score, day or title
// stay in number order. Score and day are negated to put the highest first. An unknown list gives
// an empty vector.
std::vector<std::string> songsInOrder(int list, Order order) {
    std::vector<std::string> songs;
    for (int i = 1; i <= songCount(list); ++i)
        songs.push_back(songNumber(list, i));
    // The key is computed anew for each comparison, so a title sort builds every title many times
    // over.
    const auto by = [&songs](auto key) {
        std::stable_sort(
            songs.begin(), songs.end(),
            [&key](const std::string& a, const std::string& b) { return key(a) < key(b); });
    };
    switch (order) {
    case Order::Score:
        by([](const std::string& n) { return -songScore(n); });
        break;
    case Order::Date:
        by([](const std::string& n) { return -songDay(n); });
        break;
    case Order::Title:
        by([](const std::string& n) { return songTitle(n); });
        break;
    case Order::Number:
        break;
    }
    return songs;
}

// The page count rounds up: 130 songs make pages of 50, 50 and 30, Dubstep's 23 songs make one
// page, and an unknown list makes none, so any page number gives an empty result. The long long
// lets huge page numbers from an address be compared without overflow.
std::vector<std::string> pageSongs(int list, long long page, Order order) {
    const std::vector<std::string> all = songsInOrder(list, order);
    const auto pages = static_cast<long long>((all.size() + kPageSize - 1) / kPageSize);
    if (page < 1 || page > pages)
        return {};
    const auto first = static_cast<std::size_t>(page - 1) * kPageSize;
    const std::size_t last = std::min(all.size(), first + kPageSize);
    return {all.begin() + static_cast<std::ptrdiff_t>(first),
            all.begin() + static_cast<std::ptrdiff_t>(last)};
}

bool knownUser(const std::string& user) {
    return user == "alice" || user == "bob" || user == "carol";
}

// Songs come back in the order pushed. Any user other than the two with picks gets an empty list.
std::vector<std::string> favoriteSongs(const std::string& user) {
    std::vector<std::string> songs;
    if (user == "alice") {
        // Each pair is list then index, and each one lies inside its list. {41, 8} fits Dubstep's
        // 23 songs, and {11, 130} is the last song of list 11.
        const int picks[][2] = {{18, 1},  {5, 4},  {41, 8}, {2, 10}, {21, 3},   {9, 14},
                                {24, 18}, {3, 58}, {13, 7}, {12, 2}, {11, 130}, {7, 28}};
        for (const auto& p : picks)
            songs.push_back(songNumber(p[0], p[1]));
    } else if (user == "carol") {
        // More than the 700 items a scan takes, spread over every list.
        std::vector<int> lists;
        for (const Genre& g : genres()) {
            if (g.list)
                lists.push_back(g.list);
        }
        // The 29 genres with a list are visited round-robin, and round k/29 takes index 1 + round
        // modulo the list's count. Dubstep wraps after 23 rounds, so k = 676 lists its first song
        // a second time. The last item, k = 700, is Classical (list 3) song 25.
        const int n = static_cast<int>(lists.size());
        for (int k = 0; k < 701; ++k) {
            const int list = lists[static_cast<std::size_t>(k % n)];
            songs.push_back(songNumber(list, 1 + (k / n) % songCount(list)));
        }
    }
    return songs;
}

// New Wave (list 20), song 5, which is "0200005".
std::string aliceDecoySong() {
    return songNumber(20, 5);
}

} // namespace demo::catalogue
