/*
 * Feeds each of a link's pages through its rules, PCM length, heap count and seek start, then, for
 * the pages of the stream found to be Vorbis, through the packet walk. The walk's visitor
 * callbacks pass header bytes to HeaderPackets and audio packets to AudioPacketCheck. The heap is
 * checked against kMostLinkHeap before the headers reach the library's reader, and again after.
 */
#include "platform/audio/vorbis_check/vorbis_link_check.h"

#include <algorithm>

#include "platform/audio/vorbis_check/ogg_buffers_heap.h"
#include "platform/audio/vorbis_check/vorbis_check_bounds.h"
#include "platform/audio/vorbis_check/vorbis_header_memory.h"

namespace audio {

bool VorbisLinkCheck::Take(ogg_page* page) {
    if (!page_rules_.Take(*page)) return false;
    const int serial = ogg_page_serialno(page);
    const auto bytes = static_cast<std::uint64_t>(page->header_len + page->body_len);
    length_.Page(bytes);
    // Counted for every page the rules pass, whatever its stream. Until the headers are read, it
    // is counted beside what the library holds then.
    heap_.PageRead(bytes, !HeadersRead(), HeldWhileTheHeadersAreRead());
    const std::int64_t granule = ogg_page_granulepos(page);
    if (HeadersRead() && serial == vorbis_serial_) length_.AfterTheHeaders(granule);
    const bool data = seek_start_.InData();
    if (data && ogg_page_bos(page) != 0) length_.BosPageInTheData();
    seek_start_.PageTaken(*page, vorbis_serial_);
    if (data && serial == vorbis_serial_) {
        if (!seek_start_.TakeDataPage(*page, granule)) return false;
        const long sequence = ogg_page_pageno(page);
        const bool out_of_sequence = next_data_page_ != -1 && sequence != next_data_page_;
        // The flag is set where a seek landing here would not stop. Where this page stops it, the
        // flag stays set only if it was already set and this page broke the sequence.
        byte_seek_runs_on_ = !ByteSeekStopsAt(*page, headers_.Setup().modes, headers_.Shape()) ||
                             (byte_seek_runs_on_ && out_of_sequence);
        next_data_page_ = sequence + 1;
    }
    if (!found_) {
        if (!page_rules_.InFirstPages()) return false;  // the link holds no Vorbis stream
        // Each BOS page tried as the stream's start begins the walk and the header bytes afresh,
        // so an earlier BOS page's bytes are not mixed in.
        walk_ = {};
        headers_.StartOver();
        walk_.Take(*page, this);
        // Found only where the page continues no packet, at least one packet ended on it, and the
        // first packet's bytes begin as a Vorbis identification header.
        found_ = ogg_page_continued(page) == 0 && walk_.Packets() >= 1 && headers_.IdentificationBegins();
        if (!found_) return true;
        vorbis_serial_ = serial;
    } else if (serial == vorbis_serial_) {
        walk_.Take(*page, this);
    } else {
        return true;
    }
    heap_.Moved(walk_.PageMove(), !HeadersRead(), HeldWhileTheHeadersAreRead());
    length_.VorbisPage(granule, data);
    // (What the walk found before anything reaches the library's reader.)
    if (walk_.HeaderGap() || audio_.Mishandled() || !WithinLinkHeap()) return false;
    const bool headers_were_read = HeadersRead();
    if (!headers_.ReadEnded(walk_.Packets())) return false;
    // Only on the page where the third header is read: the setup's modes go to the audio check,
    // and the seek start learns the headers ended.
    if (!headers_were_read && HeadersRead()) {
        audio_.ModesKnown(headers_.Setup().modes, headers_.Shape());
        seek_start_.HeadersEnded(ogg_page_bos(page) != 0);
    }
    return !audio_.Mishandled() && WithinLinkHeap();
}

VorbisLinkMemory VorbisLinkCheck::Memory() const {
    const VorbisLinkMemory& setup = headers_.Setup().memory;
    return heap_.Memory({setup.kept + headers_.CommentMemory(), setup.decoding,
                         OggStreamGrowth(walk_.StreamFill()) + OggStreamGrowth(walk_.SeekFill()), setup.stack});
}

// While the comment header comes, libogg's stream is held to hold it whole.
bool VorbisLinkCheck::WithinLinkHeap() const {
    VorbisLinkMemory memory = Memory();
    // Before the comment header is read, libogg's stream may have to hold its declared length at
    // once. For example, 1000 declared bytes count as 1000 bytes and 1000/255+1 = 4 lacing values.
    if (headers_.Read() < 2) {
        const std::uint64_t declared = headers_.CommentDeclared();
        memory.stream = std::max(memory.stream, OggStreamGrowth({declared, declared / 255 + 1, 0, 0}));
    }
    return memory.kept + memory.decoding + memory.stream + memory.moved <= kMostLinkHeap;
}

std::uint64_t VorbisLinkCheck::HeldWhileTheHeadersAreRead() const {
    // The comment's memory is counted only once ReadEnded has read it, that is, once two packets
    // are read.
    return VorbisHeaderReadingStart() + (headers_.Read() >= 2 ? headers_.CommentMemory() : 0) +
           OggStreamGrowth(walk_.StreamFill());
}

}  // namespace audio
