// The check over a whole source: the first link's pages up to its setup header, then, where
// the library takes the source as that one link, the rest of its pages as that link's, or
// else every page, link by link, each link checked (VorbisLinkCheck) and all the links' heap
// held to kMostFileHeap.
#include "platform/audio/vorbis_check/vorbis_setup_check.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>

#include "platform/audio/vorbis_check/ogg_buffers_heap.h"
#include "platform/audio/vorbis_check/ogg_page_reader.h"
#include "platform/audio/vorbis_check/vorbis_header_memory.h"
#include "platform/audio/vorbis_check/vorbis_link_check.h"
#include "platform/audio/vorbis_check/vorbis_seek_start.h"

namespace audio {
namespace {

// The heap the library keeps for the headers of all of a file's links, with the most that one
// link's decoder takes besides, its libogg streams, and the open file's own (its page buffer
// holds the largest page of those `pages` found): at most kMostFileHeap. The library keeps one
// stream for the whole file, which a new link's reset empties but does not shrink: it grows to
// the most any link's pages ask of it (no more than the largest bytes and lacing values any
// link holds at once, with the largest page besides: OggStreamGrowth), and a seek's working
// stream, made afresh for each seek, takes what the sought link's pages ask of it beside that.
// One growing block at a time is left for a moment beside the rest (VorbisLinkMemory::moved).
class FileHeap {
public:
    // Pages read with none of their links' heap (the headers the library's open reads itself).
    bool AddPages(const OggPageReader& pages) {
        largest_page_ = std::max(largest_page_, static_cast<std::uint64_t>(pages.LargestPage()));
        return Total() <= kMostFileHeap;
    }
    bool AddLink(const VorbisLinkCheck& link, const OggPageReader& pages) {
        const VorbisLinkMemory memory = link.Memory();
        kept_ += memory.kept;
        decoding_ = std::max(decoding_, memory.decoding);
        WidenStreamFill(&stream_fill_, link.StreamFill());
        seek_stream_ = std::max(seek_stream_, OggStreamGrowth(link.SeekFill()));
        moved_ = std::max(moved_, memory.moved);
        return AddPages(pages);
    }
    std::uint64_t Total() const {
        return VorbisOpenFileHeap(largest_page_) + kept_ + decoding_ + OggStreamGrowth(stream_fill_) + seek_stream_ +
               moved_;
    }

private:
    std::uint64_t kept_ = 0;
    std::uint64_t decoding_ = 0;
    OggStreamFill stream_fill_;
    std::uint64_t seek_stream_ = 0;
    std::uint64_t moved_ = 0;
    std::uint64_t largest_page_ = 0;
};

// The library gives up on a header when its next page does not start within this many bytes;
// so does the check, and a source that is no Ogg stream is not read to its end: the first
// page may come after at most kMaxBytesBeforePage - 1 bytes that are no page.
constexpr long kMaxBytesBeforePage = 65536;

// After the first page, each page must start where the last ended (bytes after the last page
// are left alone: the library's seek never reads past the start of the last page). The seek
// searches the pages between a link's headers and the start of its last page, and where the
// bytes after a page it passes over (one of another stream, or with no granule position) up
// to the end of its search hold no page, it goes back to that page when libogg has already
// moved the bytes the page pointed to: it takes in a page whose lengths are not its own, and
// corrupts the heap. A page with a wrong checksum is such bytes.
long MaxBytesSkipped(bool page_seen) { return page_seen ? LONG_MAX : kMaxBytesBeforePage; }
bool BytesSkippedBetweenPages(bool page_seen, long skipped) { return page_seen && skipped > 0; }

// The pages after the first link's headers (whose pages `link` took) to the end of the data,
// taken as that one link's (the library's open reads the headers itself). The library's byte
// seek, made by its open (to the first data page) and by a seek by frame (to a page it looks
// back to), takes pages until it stops (ByteSeekStopsAt); one that meets a BOS page of another
// stream first takes every later page of the link into the library's stream without giving
// out a packet, to the end of the file. So another stream's BOS page is refused where a byte
// seek may still be going when it comes. Before the link's first data page (where a muxer that
// orders pages by time puts a second stream's BOS page) the open's seek passes over it, and
// after a page that ends an audio packet of its own, or a packet with a granule position (as
// at the end of one encoder's file joined before another), every seek has stopped.
bool OneLinksPagesDecodable(OggPageReader* pages, VorbisLinkCheck* link, FileHeap* heap) {
    ogg_page page;
    long skipped = 0;
    while (pages->Next(&page, MaxBytesSkipped(true), &skipped)) {
        if (BytesSkippedBetweenPages(true, skipped)) return false;
        if (ogg_page_bos(&page) != 0 && !link->Names(ogg_page_serialno(&page)) && link->ByteSeekRunsOn()) return false;
        if (!link->Take(&page)) return false;
    }
    return link->SeekableLength() && heap->AddLink(*link, *pages) && pages->AtEnd();
}

// The walk over the pages from the source's position to the end of its data; a BOS page of a
// stream its link has not named, after the link's first pages, starts the next link. Each
// link's headers are checked as it ends, the first link's as soon as they are read. The
// library finds a chained stream's links by the serial numbers of its pages, and where its
// search fails past the first link (on a link it cannot place: a page of a stream its link's
// first pages did not start; or on a link between the first and the last with no granule
// position after its headers) the open fails but keeps the headers it read. A byte seek into a
// link that has not stopped at its last page reads on into the next link's BOS page, and then
// takes every page of that link into the library's stream: such a link is refused.
bool LinksDecodable(OggPageReader* pages, RecentPackets* checked_pairs, FileHeap* heap) {
    std::optional<VorbisLinkCheck> link(std::in_place, checked_pairs);
    ogg_page page;
    long skipped = 0;
    long links = 1;
    bool page_seen = false;
    bool checked = false;  // the present link's headers were checked
    bool damaged = false;  // a page of no stream its link named
    while (pages->Next(&page, MaxBytesSkipped(page_seen), &skipped)) {
        if (BytesSkippedBetweenPages(page_seen, skipped)) return false;
        page_seen = true;
        const int serial = ogg_page_serialno(&page);
        const bool bos = ogg_page_bos(&page) != 0;
        if (bos && !link->InFirstPages() && !link->Names(serial)) {
            if (!checked && !link->Decodable()) return false;
            // (The first link needs no granule position of its own, nor the last.)
            if ((links > 1 && !link->Positioned()) || !link->SeekableLength() || link->ByteSeekRunsOn()) return false;
            if (!heap->AddLink(*link, *pages)) return false;
            link.emplace(checked_pairs);
            ++links;
            checked = false;
        }
        if (!link->Take(&page)) return false;
        // (A BOS page among the link's first pages names its own stream.)
        damaged = damaged || (!(bos && link->InFirstPages()) && !link->Names(serial));
        if (links == 1 && !checked && link->HeadersRead()) {
            if (!link->Decodable()) return false;
            checked = true;
        }
    }
    if (!checked && !link->Decodable()) return false;
    if (!link->SeekableLength() || !heap->AddLink(*link, *pages)) return false;
    return !damaged && pages->AtEnd();
}

// What the first link's check found.
enum class FirstLink {
    kRefused,     // its headers are incomplete or refused, or bytes lie between its pages
    kOneStream,   // its headers passed, and its first pages started one stream, `serial`
    kOtherwise,   // its headers passed; it starts more than one stream (or they end on a first page)
};

// The first link's pages from the source's position up to the page its setup header ends on,
// taken into `link` as the walk over every page takes them, its headers left to the library's
// open: where the library takes the stream as this one link, it reads the headers itself, and
// the walk goes on from there with the same `link`.
FirstLink CheckFirstLink(OggPageReader* pages, VorbisLinkCheck* link, int* serial) {
    ogg_page page;
    long skipped = 0;
    bool page_seen = false;
    while (pages->Next(&page, MaxBytesSkipped(page_seen), &skipped)) {
        if (BytesSkippedBetweenPages(page_seen, skipped)) break;
        page_seen = true;
        const bool bos = ogg_page_bos(&page) != 0;
        // A BOS page of another stream after the first pages, before the headers are read,
        // ends the link with its headers unread.
        if (bos && !link->InFirstPages() && !link->Names(ogg_page_serialno(&page))) break;
        if (!link->Take(&page)) break;
        if (!link->HeadersRead()) continue;
        if (!link->Decodable()) break;
        *serial = ogg_page_serialno(&page);
        return !link->InFirstPages() && link->Names(*serial) && link->OneStream() ? FirstLink::kOneStream
                                                                                  : FirstLink::kOtherwise;
    }
    return FirstLink::kRefused;
}

}  // namespace

bool VorbisStreamDecodable(void* source, const OggVorbisCallbacks& callbacks, std::uint64_t* counted_heap) {
    if (callbacks.read == nullptr || callbacks.seek == nullptr || callbacks.tell == nullptr) return false;
    const long back = callbacks.tell(source);
    if (back < 0) return false;
    FileHeap heap;
    bool decodable = false;
    {
        OggPageReader pages(source, callbacks);
        VorbisLinkCheck first(nullptr, HeaderReading::kLeftToTheLibrarysOpen);
        int first_serial = 0;
        const FirstLink found = CheckFirstLink(&pages, &first, &first_serial);
        // When the stream's last page belongs to the first link's one stream, the library
        // takes the stream as that one link: it reads no later link's headers, on opening or
        // reading (it skips the pages of serial numbers it does not know), so only the first
        // link's headers matter, and those passed; the library's open reads them, and fails
        // on an identification or comment header it refuses having taken no more than was
        // counted. Its seeks still read any page, and the walk goes on from the page the first
        // link's headers end on.
        int last_serial = 0;
        const bool one_link = found == FirstLink::kOneStream &&
                              OggLastPageSerial(source, callbacks, back, &last_serial) && last_serial == first_serial;
        if (one_link) {
            OggPageReader rest(source, callbacks);
            decodable = callbacks.seek(source, back + pages.Consumed(), SEEK_SET) == 0 &&
                        heap.AddPages(pages) && OneLinksPagesDecodable(&rest, &first, &heap);
        } else if (found != FirstLink::kRefused && callbacks.seek(source, back, SEEK_SET) == 0) {
            // The links of one encoder repeat the identification and setup headers byte for
            // byte: a pair already read in this stream is not read again.
            RecentPackets checked_pairs;
            OggPageReader all(source, callbacks);
            decodable = LinksDecodable(&all, &checked_pairs, &heap);
        }
    }
    if (callbacks.seek(source, back, SEEK_SET) != 0 || !decodable) return false;
    if (counted_heap != nullptr) *counted_heap = heap.Total();
    return true;
}

}  // namespace audio
