// Ogg pages found as libogg's page search finds them, with the platform's own checksum.
#include "platform/audio/ogg_page_search.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/audio/ogg_page_crc.h"

namespace audio {
namespace {

constexpr std::size_t kFixedHeaderBytes = 27;  // up to the segment table
constexpr std::size_t kReadBytes = 4096;

// The library's open of a seekable stream reads its last 64 KiB (and earlier 64 KiB pieces
// only when those hold no page) and takes the last page found in it as the stream's end.
constexpr long kEndPieceBytes = 65536;

std::uint32_t LittleEndian32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Whether the page of `bytes` bytes at `page` (whose header, with its segment table, is
// `header_bytes` long) holds the checksum it gives, taken with the checksum's own four bytes
// (22 to 25) as 0.
bool PageChecksumHolds(const unsigned char* page, std::size_t header_bytes, std::size_t bytes) {
    unsigned char header[kFixedHeaderBytes + 255];
    std::memcpy(header, page, header_bytes);
    std::memset(header + 22, 0, 4);
    const std::uint32_t crc = OggPageCrc(OggPageCrc(0, header, header_bytes), page + header_bytes, bytes - header_bytes);
    return crc == LittleEndian32(page + 22);
}

}  // namespace

long OggPageSeek(const unsigned char* data, std::size_t bytes) {
    if (bytes < kFixedHeaderBytes) return 0;
    if (std::memcmp(data, "OggS", 4) == 0) {
        const std::size_t header_bytes = kFixedHeaderBytes + data[26];
        if (bytes < header_bytes) return 0;
        std::size_t page_bytes = header_bytes;
        for (std::size_t i = kFixedHeaderBytes; i < header_bytes; ++i) page_bytes += data[i];
        if (bytes < page_bytes) return 0;
        if (PageChecksumHolds(data, header_bytes, page_bytes)) return static_cast<long>(page_bytes);
    }
    const void* next = std::memchr(data + 1, 'O', bytes - 1);
    return -static_cast<long>(next != nullptr ? static_cast<const unsigned char*>(next) - data : bytes);
}

bool OggPageReader::Next(ogg_page* page, long max_skip, long* skipped) {
    *skipped = 0;
    while (true) {
        const long got = OggPageSeek(buffer_.data() + begin_, end_ - begin_);
        if (got > 0) {
            unsigned char* at = buffer_.data() + begin_;
            page->header = at;
            page->header_len = static_cast<long>(kFixedHeaderBytes) + at[26];
            page->body = at + page->header_len;
            page->body_len = got - page->header_len;
            begin_ += static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0) {
            begin_ += static_cast<std::size_t>(-got);
            *skipped -= got;
            if (*skipped >= max_skip) return false;
            continue;
        }
        // Keep what is not searched yet at the front, and read the next piece behind it.
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (buffer_.size() < end_ + kReadBytes) buffer_.resize(end_ + kReadBytes);
        const std::size_t read = callbacks_.read(buffer_.data() + end_, 1, kReadBytes, source_);
        if (read == 0 || read > kReadBytes) return false;
        end_ += read;
    }
}

bool OggLastPageSerial(void* source, const OggVorbisCallbacks& callbacks, long start, int* serial) {
    if (callbacks.seek(source, 0, SEEK_END) != 0) return false;
    const long end = callbacks.tell(source);
    if (end < 0) return false;
    long begin = end - kEndPieceBytes;
    if (begin < start) {
        if (start != 0) return false;
        begin = 0;
    }
    if (callbacks.seek(source, begin, SEEK_SET) != 0) return false;
    // The piece read whole, then searched.
    const auto wanted = static_cast<std::size_t>(end - begin);
    std::unique_ptr<unsigned char[]> piece(new (std::nothrow) unsigned char[wanted + 1]);
    if (piece == nullptr) return false;
    std::size_t held = 0;
    while (held < wanted) {
        const std::size_t read = callbacks.read(piece.get() + held, 1, wanted - held, source);
        if (read == 0 || read > wanted - held) break;
        held += read;
    }
    bool found = false;
    for (std::size_t at = 0; at < held;) {
        const long got = OggPageSeek(piece.get() + at, held - at);
        if (got == 0) break;
        if (got > 0) {
            *serial = static_cast<int>(LittleEndian32(piece.get() + at + 14));
            found = true;
        }
        at += static_cast<std::size_t>(got > 0 ? got : -got);
    }
    return found;
}

}  // namespace audio
