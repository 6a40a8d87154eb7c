// Comment headers of any size for the sound tests, and a one-link file whose headers are put
// in pages as a tagger pages them: the identification header alone on the first page, then
// the comment and setup headers over pages of about 4 KiB (only those on which a packet ends
// have a granule position), the audio pages after them numbered on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/sound/ogg_fixture.h"
#include "tests/sound/setup_header_fixture.h"
#include "tests/sound/sound_fixture.h"

namespace sound_test {

// A comment header of a `vendor`-byte vendor string and `comments` comments of `length` bytes
// each; the framing bit after them set unless `framed` is false.
inline Bytes CommentHeader(std::uint32_t vendor, std::uint32_t comments, std::uint32_t length, bool framed = true) {
    Bytes packet = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    Put32(packet, vendor);
    packet.insert(packet.end(), vendor, 'v');
    Put32(packet, comments);
    packet.reserve(packet.size() + (std::uint64_t{4} + length) * comments + 1);
    for (std::uint32_t i = 0; i < comments; ++i) {
        Put32(packet, length);
        packet.insert(packet.end(), length, 'c');
    }
    packet.push_back(framed ? 1 : 0);
    return packet;
}

// The one-link file `file` with the header packets `headers`, paged as a tagger pages them
// (see above): pages of at most 16 lacing values (4,080 bytes). Empty when the file has no
// third page.
inline Bytes FileWithTaggedHeaders(const Bytes& file, const Headers& headers) {
    constexpr int kLacingValuesAPage = 16;
    const std::vector<std::size_t> starts = OggPageStarts(file);
    if (starts.size() < 3) return {};
    Bytes out;
    std::uint32_t sequence = 0;
    // One page of the lacing values `lacing` over `body`.
    const auto page = [&](const std::vector<unsigned char>& lacing, const Bytes& body, bool continued, bool first,
                          bool ends_a_packet) {
        const std::size_t at = out.size();
        out.insert(out.end(), file.begin(), file.begin() + static_cast<long>(kOggPageHeaderBytes));
        out[at + 5] = static_cast<unsigned char>((continued ? 1 : 0) | (first ? 2 : 0));
        const std::uint64_t granule = ends_a_packet ? 0 : ~std::uint64_t{0};
        for (int i = 0; i < 8; ++i) out[at + kOggGranuleAt + i] = static_cast<unsigned char>(granule >> (8 * i));
        for (int i = 0; i < 4; ++i) out[at + 18 + i] = static_cast<unsigned char>(sequence >> (8 * i));
        out[at + 26] = static_cast<unsigned char>(lacing.size());
        out.insert(out.end(), lacing.begin(), lacing.end());
        out.insert(out.end(), body.begin(), body.end());
        SetOggPageCrc(out, at);
        ++sequence;
    };
    // The identification header alone on the first page.
    std::vector<unsigned char> lacing(headers.identification.size() / 255, 255);
    lacing.push_back(static_cast<unsigned char>(headers.identification.size() % 255));
    page(lacing, headers.identification, false, true, true);
    // The comment and setup headers' lacing values and bytes, run together, in pages.
    lacing.clear();
    std::vector<bool> ends;
    Bytes bytes;
    for (const Bytes* packet : {&headers.comment, &headers.setup}) {
        lacing.insert(lacing.end(), packet->size() / 255, 255);
        lacing.push_back(static_cast<unsigned char>(packet->size() % 255));
        ends.resize(lacing.size(), false);
        ends.back() = true;
        bytes.insert(bytes.end(), packet->begin(), packet->end());
    }
    std::size_t taken = 0;
    for (std::size_t first = 0; first < lacing.size(); first += kLacingValuesAPage) {
        const std::size_t last = std::min(lacing.size(), first + kLacingValuesAPage);
        const std::vector<unsigned char> values(lacing.begin() + static_cast<long>(first), lacing.begin() + static_cast<long>(last));
        std::size_t size = 0;
        for (const unsigned char value : values) size += value;
        const bool continued = first > 0 && !ends[first - 1];
        const bool ending = std::find(ends.begin() + static_cast<long>(first), ends.begin() + static_cast<long>(last), true) !=
                            ends.begin() + static_cast<long>(last);
        page(values, Bytes(bytes.begin() + static_cast<long>(taken), bytes.begin() + static_cast<long>(taken + size)),
             continued, false, ending);
        taken += size;
    }
    // The audio pages, numbered on from the headers' last.
    for (std::size_t p = 2; p < starts.size(); ++p) {
        const std::size_t at = out.size();
        const std::size_t end = p + 1 < starts.size() ? starts[p + 1] : file.size();
        out.insert(out.end(), file.begin() + static_cast<long>(starts[p]), file.begin() + static_cast<long>(end));
        for (int i = 0; i < 4; ++i) out[at + 18 + i] = static_cast<unsigned char>(sequence >> (8 * i));
        SetOggPageCrc(out, at);
        ++sequence;
    }
    return out;
}

}  // namespace sound_test
