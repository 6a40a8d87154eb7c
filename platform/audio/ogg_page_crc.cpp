// The Ogg page checksum (CRC-32, polynomial 0x04C11DB7, most significant bit first, initial
// value 0, no final xor) by three paths: eight tables of 256 entries taking eight bytes a step;
// on x86-64 processors with PCLMULQDQ and SSE4.1, folding 16-byte blocks with carry-less
// multiplies (four blocks in parallel) and a Barrett reduction, the tables taking what is left;
// and on those that also have VPCLMULQDQ and AVX-512, the same folding on 64-byte registers
// (sixteen blocks in parallel), brought down to one 16-byte block for the 128-bit path to finish.
// Every constant is computed here at compile time from the polynomial.
#include "platform/audio/ogg_page_crc.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#define VOMUR_OGG_CRC_CARRYLESS 1
#endif

namespace audio {
namespace {

// The polynomial with its x^32 term, and without it.
constexpr std::uint64_t kPolynomial = 0x104C11DB7ull;
constexpr std::uint32_t kPolynomialLow = 0x04C11DB7u;

// x^k mod P, as a polynomial of degree below 32 (bit i is the coefficient of x^i).
constexpr std::uint32_t PowerOfXModP(unsigned k) {
    std::uint64_t r = 1;
    for (unsigned i = 0; i < k; ++i) {
        r <<= 1;
        if ((r >> 32) & 1) r ^= kPolynomial;
    }
    return static_cast<std::uint32_t>(r);
}

// floor(x^64 / P) (degree 32), by long division: `window` holds the remainder's coefficients
// of x^(32+d) down to x^d while the quotient's coefficient of x^d is found.
constexpr std::uint64_t QuotientOfX64ByP() {
    std::uint64_t window = 1ull << 32;
    std::uint64_t quotient = 0;
    for (int d = 32; d >= 0; --d) {
        if ((window >> 32) & 1) {
            quotient |= 1ull << d;
            window ^= kPolynomial;
        }
        window <<= 1;
    }
    return quotient;
}

static_assert(PowerOfXModP(32) == kPolynomialLow);
static_assert((QuotientOfX64ByP() >> 32) == 1, "the quotient has degree 32");

// tables[k][b]: the byte b followed by k zero bytes, times x^32, mod P; tables[0] is the
// byte-at-a-time table.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables MakeTables() {
    CrcTables tables{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t crc = b << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc << 1) ^ ((crc & 0x80000000u) != 0 ? kPolynomialLow : 0u);
        tables[0][b] = crc;
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (std::size_t b = 0; b < 256; ++b) {
            const std::uint32_t previous = tables[k - 1][b];
            tables[k][b] = (previous << 8) ^ tables[0][previous >> 24];
        }
    }
    return tables;
}

constexpr CrcTables kTables = MakeTables();

static_assert(kTables[0][1] == kPolynomialLow);
static_assert(kTables[1][1] == PowerOfXModP(40));
static_assert(kTables[7][0x80] == PowerOfXModP(95));

std::uint32_t TableCrc(std::uint32_t crc, const unsigned char* p, std::size_t bytes) {
    for (; bytes >= 8; bytes -= 8, p += 8) {
        // The crc so far stands over the first four bytes: both are multiplied by x^64.
        const std::uint32_t a = crc ^ (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                       std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]});
        crc = kTables[7][a >> 24] ^ kTables[6][(a >> 16) & 0xFF] ^ kTables[5][(a >> 8) & 0xFF] ^
              kTables[4][a & 0xFF] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
    }
    for (; bytes > 0; --bytes, ++p) crc = (crc << 8) ^ kTables[0][(crc >> 24) ^ *p];
    return crc;
}

using CrcFunction = std::uint32_t (*)(std::uint32_t, const unsigned char*, std::size_t);

#ifdef VOMUR_OGG_CRC_CARRYLESS

// Below this many bytes the tables are as quick as setting up four lanes.
constexpr std::size_t kCarrylessMinimum = 64;

// The functions below use PCLMULQDQ and SSE4.1 (PSHUFB, PEXTRQ), which the build does not
// assume: each is compiled for them, and only called once the processor is known to have them.
#define VOMUR_CARRYLESS_TARGET __attribute__((target("pclmul,sse4.1")))

// A 16-byte block loaded so that its first byte's most significant bit is the register's
// bit 127: the register is the block as a polynomial, as the multiplier reads one.
VOMUR_CARRYLESS_TARGET inline __m128i LoadBlock(const unsigned char* p) {
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// The multipliers that move a 128-bit value H x^64 + L on by `distance` bits, mod P:
// x^(distance+64) for H (the register's high half), x^distance for L (its low half).
struct FoldMultipliers {
    std::uint32_t high;
    std::uint32_t low;
};

constexpr FoldMultipliers MultipliersFor(unsigned distance) {
    return {PowerOfXModP(distance + 64), PowerOfXModP(distance)};
}

constexpr FoldMultipliers kByFourBlocks = MultipliersFor(4 * 128);
constexpr FoldMultipliers kByOneBlock = MultipliersFor(128);

VOMUR_CARRYLESS_TARGET inline __m128i FoldConstants(FoldMultipliers multipliers) {
    return _mm_set_epi64x(multipliers.high, multipliers.low);
}

// value * x^distance, congruent mod P, in 96 bits: H * x^(distance+64) + L * x^distance.
VOMUR_CARRYLESS_TARGET inline __m128i Fold(__m128i value, __m128i constants) {
    return _mm_xor_si128(_mm_clmulepi64_si128(value, constants, 0x00), _mm_clmulepi64_si128(value, constants, 0x11));
}

VOMUR_CARRYLESS_TARGET inline __m128i Multiply64(std::uint64_t a, std::uint64_t b) {
    return _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(a)),
                                _mm_cvtsi64_si128(static_cast<long long>(b)), 0x00);
}

VOMUR_CARRYLESS_TARGET inline std::uint64_t Low64(__m128i v) { return static_cast<std::uint64_t>(_mm_cvtsi128_si64(v)); }
VOMUR_CARRYLESS_TARGET inline std::uint64_t High64(__m128i v) {
    return static_cast<std::uint64_t>(_mm_extract_epi64(v, 1));
}

// R x^32 mod P for a 128-bit R = H x^64 + L: H x^96 + L x^32 is brought to 96 bits, then to
// 64 (W = A x^32 + B), and W mod P is B + low 32 bits of q P, q = floor(A floor(x^64/P) / x^32).
VOMUR_CARRYLESS_TARGET std::uint32_t Reduce(__m128i r) {
    constexpr std::uint32_t kX96 = PowerOfXModP(96);
    constexpr std::uint32_t kX64 = PowerOfXModP(64);
    constexpr std::uint64_t kQuotient = QuotientOfX64ByP();
    const std::uint64_t low = Low64(r);
    const __m128i v = _mm_xor_si128(Multiply64(High64(r), kX96),
                                    _mm_set_epi64x(static_cast<long long>(low >> 32), static_cast<long long>(low << 32)));
    const std::uint64_t w = Low64(Multiply64(High64(v), kX64)) ^ Low64(v);
    const std::uint64_t q = Low64(Multiply64(w >> 32, kQuotient)) >> 32;
    return static_cast<std::uint32_t>(w) ^ static_cast<std::uint32_t>(Low64(Multiply64(q, kPolynomialLow)));
}

// The last whole 16-byte blocks folded into `value`, which is then reduced; the tables take
// the last bytes.
VOMUR_CARRYLESS_TARGET std::uint32_t FinishCarryless(__m128i value, const unsigned char* p, std::size_t bytes) {
    const __m128i one_block = FoldConstants(kByOneBlock);
    for (; bytes >= 16; bytes -= 16, p += 16) value = _mm_xor_si128(Fold(value, one_block), LoadBlock(p));
    return TableCrc(Reduce(value), p, bytes);
}

VOMUR_CARRYLESS_TARGET std::uint32_t CarrylessCrc(std::uint32_t crc, const unsigned char* p, std::size_t bytes) {
    if (bytes < kCarrylessMinimum) return TableCrc(crc, p, bytes);
    // The crc so far is added to the first four bytes and carried on with them: it is then
    // multiplied by x^(8 * bytes), as continuing the checksum multiplies it.
    __m128i lane0 = _mm_xor_si128(LoadBlock(p), _mm_set_epi32(static_cast<int>(crc), 0, 0, 0));
    __m128i lane1 = LoadBlock(p + 16);
    __m128i lane2 = LoadBlock(p + 32);
    __m128i lane3 = LoadBlock(p + 48);
    p += 64;
    bytes -= 64;
    const __m128i four_blocks = FoldConstants(kByFourBlocks);
    for (; bytes >= 64; bytes -= 64, p += 64) {
        lane0 = _mm_xor_si128(Fold(lane0, four_blocks), LoadBlock(p));
        lane1 = _mm_xor_si128(Fold(lane1, four_blocks), LoadBlock(p + 16));
        lane2 = _mm_xor_si128(Fold(lane2, four_blocks), LoadBlock(p + 32));
        lane3 = _mm_xor_si128(Fold(lane3, four_blocks), LoadBlock(p + 48));
    }
    const __m128i one_block = FoldConstants(kByOneBlock);
    __m128i value = _mm_xor_si128(Fold(lane0, one_block), lane1);
    value = _mm_xor_si128(Fold(value, one_block), lane2);
    value = _mm_xor_si128(Fold(value, one_block), lane3);
    return FinishCarryless(value, p, bytes);
}

// The 512-bit path: the same folding, four 16-byte blocks to a 64-byte register, four
// registers in parallel. Its functions also need VPCLMULQDQ, AVX-512F and AVX-512BW
// (the in-lane byte shuffle), and are only called once the processor is known to have them.
#define VOMUR_WIDE_CARRYLESS_TARGET __attribute__((target("vpclmulqdq,avx512f,avx512bw,avx2,pclmul,sse4.1")))

// Below this many bytes (four 64-byte registers' worth) the 128-bit path is taken.
constexpr std::size_t kWideCarrylessMinimum = 256;

constexpr FoldMultipliers kByFourWideBlocks = MultipliersFor(4 * 512);
constexpr FoldMultipliers kByOneWideBlock = MultipliersFor(512);

// Four 16-byte blocks, each loaded as LoadBlock loads one: the first in the register's
// lowest 128 bits.
VOMUR_WIDE_CARRYLESS_TARGET inline __m512i LoadWideBlock(const unsigned char* p) {
    // Bytes 15 down to 0 in every lane (given here as four 32-bit words, highest first).
    const __m512i reverse = _mm512_set4_epi32(0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F);
    return _mm512_shuffle_epi8(_mm512_loadu_si512(p), reverse);
}

// One pair of multipliers for each of the four 128-bit lanes, the first for the lowest.
VOMUR_WIDE_CARRYLESS_TARGET inline __m512i WideFoldConstants(FoldMultipliers lane0, FoldMultipliers lane1,
                                                             FoldMultipliers lane2, FoldMultipliers lane3) {
    return _mm512_set_epi64(lane3.high, lane3.low, lane2.high, lane2.low, lane1.high, lane1.low, lane0.high, lane0.low);
}

// Fold on each lane, and `next` added: the three-way xor in one instruction.
VOMUR_WIDE_CARRYLESS_TARGET inline __m512i WideFoldAdd(__m512i value, __m512i constants, __m512i next) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(value, constants, 0x00),
                                     _mm512_clmulepi64_epi128(value, constants, 0x11), next, 0x96);
}

VOMUR_WIDE_CARRYLESS_TARGET std::uint32_t WideCarrylessCrc(std::uint32_t crc, const unsigned char* p,
                                                           std::size_t bytes) {
    if (bytes < kWideCarrylessMinimum) return CarrylessCrc(crc, p, bytes);
    // The crc so far enters the first four bytes, as on the 128-bit path.
    __m512i block0 = _mm512_xor_si512(LoadWideBlock(p),
                                      _mm512_zextsi128_si512(_mm_set_epi32(static_cast<int>(crc), 0, 0, 0)));
    __m512i block1 = LoadWideBlock(p + 64);
    __m512i block2 = LoadWideBlock(p + 128);
    __m512i block3 = LoadWideBlock(p + 192);
    p += 256;
    bytes -= 256;
    const __m512i four_blocks = WideFoldConstants(kByFourWideBlocks, kByFourWideBlocks, kByFourWideBlocks,
                                                  kByFourWideBlocks);
    for (; bytes >= 256; bytes -= 256, p += 256) {
        block0 = WideFoldAdd(block0, four_blocks, LoadWideBlock(p));
        block1 = WideFoldAdd(block1, four_blocks, LoadWideBlock(p + 64));
        block2 = WideFoldAdd(block2, four_blocks, LoadWideBlock(p + 128));
        block3 = WideFoldAdd(block3, four_blocks, LoadWideBlock(p + 192));
    }
    const __m512i one_block = WideFoldConstants(kByOneWideBlock, kByOneWideBlock, kByOneWideBlock, kByOneWideBlock);
    __m512i value = WideFoldAdd(block0, one_block, block1);
    value = WideFoldAdd(value, one_block, block2);
    value = WideFoldAdd(value, one_block, block3);
    for (; bytes >= 64; bytes -= 64, p += 64) value = WideFoldAdd(value, one_block, LoadWideBlock(p));
    // The four lanes to one: the first three moved on by three, two and one 16-byte blocks,
    // the last as it is (its multipliers are 0).
    const __m512i to_last_lane = WideFoldConstants(MultipliersFor(3 * 128), MultipliersFor(2 * 128),
                                                   MultipliersFor(128), FoldMultipliers{0, 0});
    const __m512i lanes = WideFoldAdd(value, to_last_lane, _mm512_maskz_mov_epi64(0xC0, value));
    // (Zero-masking extracts, lane 0 too: g++ 12 warns of the undefined source in the plain
    // extract and in the cast to 128 bits, which is made of it.)
    const __m128i sum = _mm_xor_si128(
        _mm_xor_si128(_mm512_maskz_extracti32x4_epi32(0xF, lanes, 0), _mm512_maskz_extracti32x4_epi32(0xF, lanes, 1)),
        _mm_xor_si128(_mm512_maskz_extracti32x4_epi32(0xF, lanes, 2), _mm512_maskz_extracti32x4_epi32(0xF, lanes, 3)));
    // The upper halves of the wide registers are cleared before the 128-bit path's code (and
    // the caller's) runs: g++ leaves them set across the tail call, and SSE code run with them
    // set was measured at half its speed.
    _mm256_zeroupper();
    return FinishCarryless(sum, p, bytes);
}

#undef VOMUR_WIDE_CARRYLESS_TARGET
#undef VOMUR_CARRYLESS_TARGET

bool HasCarrylessMultiply() { return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1"); }

bool HasWideCarrylessMultiply() {
    return HasCarrylessMultiply() && __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx2");
}

CrcFunction ChooseCrc() {
    __builtin_cpu_init();
    if (HasWideCarrylessMultiply()) return &WideCarrylessCrc;
    return HasCarrylessMultiply() ? &CarrylessCrc : &TableCrc;
}

CrcFunction ChosenCrc() {
    static const CrcFunction chosen = ChooseCrc();
    return chosen;
}

// The 128-bit path where the processor has it (it has it wherever it has the 512-bit one).
CrcFunction NarrowCrc() { return ChosenCrc() == &TableCrc ? &TableCrc : &CarrylessCrc; }

bool WideChosen() { return ChosenCrc() == &WideCarrylessCrc; }

#else

CrcFunction ChosenCrc() { return &TableCrc; }

CrcFunction NarrowCrc() { return &TableCrc; }

bool WideChosen() { return false; }

#endif

}  // namespace

std::uint32_t OggPageCrc(std::uint32_t crc, const unsigned char* data, std::size_t bytes) {
    return ChosenCrc()(crc, data, bytes);
}

std::uint32_t OggPageCrcPortable(std::uint32_t crc, const unsigned char* data, std::size_t bytes) {
    return TableCrc(crc, data, bytes);
}

std::uint32_t OggPageCrcCarryless(std::uint32_t crc, const unsigned char* data, std::size_t bytes) {
    return NarrowCrc()(crc, data, bytes);
}

std::uint32_t OggPageCrcWideCarryless(std::uint32_t crc, const unsigned char* data, std::size_t bytes) {
    return ChosenCrc()(crc, data, bytes);
}

bool OggPageCrcUsesCarrylessMultiply() { return ChosenCrc() != &TableCrc; }

bool OggPageCrcUsesWideCarrylessMultiply() { return WideChosen(); }

}  // namespace audio
