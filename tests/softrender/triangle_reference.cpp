// The reference triangle: the same set-up read again, with whole parts by floor division
// in 64 bits and no running sums across rows or pixels.
#include "triangle_reference.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "blit_reference.h"

namespace {

// Floor division: truncating division, then one less when the remainder is non-zero and the
// operands differ in sign. For example, FloorDiv(-5, 4) gives -1 - 1 = -2, where plain division
// would give -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// Coordinates are fixed point with 262144 units per pixel, and this rounds toward minus infinity.
// Negative positions therefore land on the row or column below rather than toward zero.
std::int64_t Whole(std::int64_t fixed) { return FloorDiv(fixed, 262144); }

// One straight stretch of a triangle edge. x0 is its fixed-point x at start_row, and slope is the
// fixed-point x change per row. It covers start_row up to start_row + rows, exclusive.
struct Segment {
    std::int64_t x0, slope, start_row, rows;
};

}  // namespace

void ReferenceDrawMemImgTriangle(const SoftDrawState& state, MEMIMG* dest, const MEMIMG* src,
                                 const TriangleVertex* vt, int transparent, const MEMIMG* blend_image,
                                 std::uint32_t colour) {
    const MemImgPixelBlock* db = dest->block;
    // Only non-palette, non-alpha destinations of kind 0 or 1 are drawn. Every other destination
    // is left untouched.
    if (db->palette_flag || db->alpha_flag || db->kind > 1) return;
    const int K = db->kind;
    // A source must share the destination's kind, because texels are read and blended at the
    // destination's pixel layout.
    if (src != nullptr && src->block->kind != K) return;
    // The blend image is indexed at the same column and line as the texel. Its width in bytes and
    // its height must reach the source's.
    if (src != nullptr && blend_image != nullptr &&
        (blend_image->width * blend_image->block->format->bytes_per_pixel < src->width ||
         blend_image->height < src->height)) {
        return;
    }
    // j cycles 1, 2, 0, so every vertex is range-checked and every pair of vertices has its
    // differences checked once.
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const std::int64_t values[4] = {vt[i].x, vt[i].y, vt[i].u, vt[i].v};
        for (std::int64_t value : values) {
            // Each vertex coordinate must lie in -8192..8191, or nothing is drawn.
            if (value < -8192 || value > 8191) return;
        }
        const std::int64_t apart[4] = {std::int64_t{vt[i].x} - vt[j].x, std::int64_t{vt[i].y} - vt[j].y,
                                       std::int64_t{vt[i].u} - vt[j].u, std::int64_t{vt[i].v} - vt[j].v};
        for (std::int64_t value : apart) {
            // Each pairwise difference must lie in -8191..8191. For example, x values of -4000 and
            // 4192 are each in range, but their gap of 8192 refuses the triangle.
            if (value < -8191 || value > 8191) return;
        }
    }
    int mode = state.blend_mode;
    const int v = std::clamp(state.blend_value, 0, 255);
    // Mode 1 at full value draws exactly as a copy, so it is handled as mode 0.
    if (mode == 1 && v == 255) mode = 0;
    // Only modes 0 to 4, 10 and 11 draw. Any other mode returns before anything is written.
    if (mode < 0 || !(mode <= 4 || mode == 10 || mode == 11)) return;
    // Modes 1 to 3 at value 0 change no pixel, so they return early.
    if (mode >= 1 && mode <= 3 && v == 0) return;

    std::int64_t X[3], Y[3], U[3], V[3];
    for (int i = 0; i < 3; ++i) {
        // Positions get half a pixel added so they sit at pixel centres. Texture coordinates do
        // not, so u = 0 is the left edge of texel 0.
        X[i] = std::int64_t{vt[i].x} * 262144 + 131072;
        Y[i] = std::int64_t{vt[i].y} * 262144 + 131072;
        U[i] = std::int64_t{vt[i].u} * 262144;
        V[i] = std::int64_t{vt[i].v} * 262144;
    }
    // Orders three vertex indices by ascending key with compare-and-swap. The order among equal
    // keys is whatever the swaps leave.
    auto sort = [](const std::int64_t key[3], int o[3]) {
        o[0] = 0, o[1] = 1, o[2] = 2;
        for (int i = 0; i < 2; ++i)
            for (int j = i + 1; j < 3; ++j)
                if (key[o[i]] > key[o[j]]) std::swap(o[i], o[j]);
    };
    int ox[3], oy[3];
    sort(X, ox);
    sort(Y, oy);
    // a, b and c are the vertices in x order; t, m and n are the vertices in y order (top, middle,
    // bottom).
    const int a = ox[0], b = ox[1], c = ox[2], t = oy[0], m = oy[1], n = oy[2];
    // The half-pixel offsets cancel in each difference, so these are exact whole-pixel differences
    // of the integer vertex coordinates.
    const std::int64_t dXab = Whole(X[b] - X[a]), dXac = Whole(X[c] - X[a]), dYab = Whole(Y[b] - Y[a]),
                       dYac = Whole(Y[c] - Y[a]), dUab = Whole(U[b] - U[a]), dUac = Whole(U[c] - U[a]),
                       dVab = Whole(V[b] - V[a]), dVac = Whole(V[c] - V[a]);
    // Twice the signed area (the cross product of a→b and a→c). It is zero exactly when the
    // vertices are collinear.
    const std::int64_t area = dYab * dXac - dYac * dXab;
    if (area == 0) return;
    // Scales a cross product by 262144 and divides by the area in double, truncating toward zero.
    // Quotients outside the 32-bit signed range all become -2147483648.
    auto grad = [area](std::int64_t num) -> std::int64_t {
        const double q = std::trunc(static_cast<double>(num) * 262144.0 / static_cast<double>(area));
        return q >= 2147483648.0 || q < -2147483648.0 ? -2147483648LL : static_cast<std::int64_t>(q);
    };
    // The u and v gradients per pixel in x and y, in fixed point, are solved from the edges a→b
    // and a→c by Cramer's rule with the shared area.
    const std::int64_t dudx = grad(dYab * dUac - dYac * dUab), dudy = grad(dXac * dUab - dXab * dUac);
    const std::int64_t dvdx = grad(dYab * dVac - dYac * dVab), dvdy = grad(dXac * dVab - dXab * dVac);
    // Floor of a centred position is the vertex's own integer coordinate. This is the origin from
    // which u and v are evaluated.
    const std::int64_t xa = Whole(X[a]), ya = Whole(Y[a]);

    auto seg = [](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
        // The edge's row count is the whole-row difference. Its x step per row divides the
        // fixed-point x change by that count, truncating toward zero.
        const std::int64_t rows = Whole(y1 - y0);
        // For example, from (2, 0) to (0, 4): x changes by -524288 over 4 rows, so the slope is
        // -131072, half a pixel left per row.
        return Segment{x0, rows == 0 ? 0 : (x1 - x0) / rows, Whole(y0), rows};  // division truncates
    };
    std::vector<Segment> left, right;
    // Flat top: both top vertices head to the bottom one, and the one with the larger x owns the
    // right edge.
    if (Y[t] == Y[m]) {
        // All three vertices on one row leave no rows to draw.
        if (Y[m] == Y[n]) return;
        const int r = X[t] > X[m] ? t : m, l = r == t ? m : t;
        left = {seg(X[l], Y[l], X[n], Y[n])};
        right = {seg(X[r], Y[r], X[n], Y[n])};
    } else if (Y[m] == Y[n]) {
        const int l = X[n] < X[m] ? n : m, r = l == n ? m : n;
        left = {seg(X[t], Y[t], X[l], Y[l])};
        right = {seg(X[t], Y[t], X[r], Y[r])};
    } else {
        // Compares the x change per row of the long edge t→n and the short edge t→m. If the long
        // edge leans further right, the middle vertex bends the left side.
        const double long_slope = static_cast<double>(X[n] - X[t]) / static_cast<double>(Whole(Y[n] - Y[t]));
        const double short_slope = static_cast<double>(X[m] - X[t]) / static_cast<double>(Whole(Y[m] - Y[t]));
        if (long_slope > short_slope) {
            left = {seg(X[t], Y[t], X[m], Y[m]), seg(X[m], Y[m], X[n], Y[n])};
            right = {seg(X[t], Y[t], X[n], Y[n])};
        } else {
            left = {seg(X[t], Y[t], X[n], Y[n])};
            // The lower right segment starts one fixed-point unit right of the middle vertex.
            right = {seg(X[t], Y[t], X[m], Y[m]), seg(X[m] + 1, Y[m], X[n], Y[n])};
        }
    }
    // Any edge segment without rows refuses the whole triangle.
    for (const auto* edges : {&left, &right})
        for (const Segment& s : *edges)
            if (s.rows == 0) return;
    // Returns the fixed-point x of an edge at a row from the segment covering it. Rows past every
    // segment extend the last one.
    auto edge_at = [](const std::vector<Segment>& e, std::int64_t row) {
        for (const Segment& s : e)
            if (row >= s.start_row && row < s.start_row + s.rows) return s.x0 + s.slope * (row - s.start_row);
        return e.back().x0 + e.back().slope * (row - e.back().start_row);
    };

    // Clips to the draw area intersected with the image. Left and top are inclusive; right and
    // bottom are exclusive.
    const std::int64_t clip_left = std::max<std::int64_t>(state.draw_area.left, 0);
    const std::int64_t clip_top = std::max<std::int64_t>(state.draw_area.top, 0);
    const std::int64_t clip_right = std::min<std::int64_t>(state.draw_area.right, dest->width);
    const std::int64_t clip_bottom = std::min<std::int64_t>(state.draw_area.bottom, dest->height);
    // Rows run from the top vertex's row for the left side's total row count. The bottom vertex's
    // row itself is never drawn.
    const std::int64_t first_row = left.front().start_row;
    std::int64_t rows = 0;
    for (const Segment& s : left) rows += s.rows;
    // Kind 0 pixels take 2 bytes, while kind 1 pixels take 4.
    const int dbytes = K == 0 ? 2 : 4;
    // With full brightness the texel is passed unscaled, through kWhite.
    const bool white = state.bright[0] == 255 && state.bright[1] == 255 && state.bright[2] == 255;
    static const std::uint8_t kWhite[3] = {255, 255, 255};

    std::uint32_t solid = 0;
    if (src == nullptr) {
        // Scales a channel field by bright[i] / 255, truncating. bright[0] applies to the low
        // field, 1 to the middle and 2 to the high.
        auto scale = [&](std::uint32_t f, int i) { return f * state.bright[i] / 255; };
        if (K == 0) {
            // For example, 0xFFFF with all brightness 128: 31*128/255 = 15, 63*128/255 = 31, 15
            // again, giving 0x7BEF. Bits above 16 in colour are dropped.
            solid = (scale((colour >> 11) & 31, 2) << 11) | (scale((colour >> 5) & 63, 1) << 5) | scale(colour & 31, 0);
        } else {
            // For 32-bit pixels, the fourth byte of colour is kept unscaled.
            solid = (colour & 0xFF000000u) | scale(colour & 0xFF, 0) | (scale((colour >> 8) & 0xFF, 1) << 8) |
                    (scale((colour >> 16) & 0xFF, 2) << 16);
        }
    }
    const MemImgPixelBlock* sb = src != nullptr ? src->block : nullptr;
    const bool palette = sb != nullptr && sb->palette_flag;
    const bool alpha_source = sb != nullptr && !palette && sb->alpha_flag;
    // Palette sources hold 1-byte indices and alpha sources hold 4-byte texels even for kind 0.
    // Other sources match the destination.
    const int sbytes = palette ? 1 : alpha_source ? 4 : dbytes;

    for (std::int64_t row = first_row; row < first_row + rows; ++row) {
        if (row < clip_top || row >= clip_bottom) continue;
        // Each span runs from the floor of the left edge to the floor of the right edge inclusive,
        // and is cut by the clip rectangle.
        const std::int64_t xl = Whole(edge_at(left, row)), xr = Whole(edge_at(right, row));
        for (std::int64_t x = std::max(xl, clip_left); x <= xr && x < clip_right; ++x) {
            std::uint8_t* q = dest->pixels + db->pitch * row + dbytes * x;
            const std::uint32_t d = LoadBytes(q, dbytes);
            std::uint32_t out;
            if (src == nullptr) {
                // The solid colour is already brightness-scaled, so it blends with white
                // brightness.
                out = ReferenceBlendPixel({K, mode, v, kWhite, false, 0, false, 0, false}, d, solid);
            } else {
                // u is evaluated directly from vertex a at each pixel rather than stepped along
                // the row. The cast makes negative values wrap to huge ones, which the bounds
                // check below rejects.
                const std::uint32_t u = static_cast<std::uint32_t>(U[a] + (row - ya) * dudy + (x - xa) * dudx);
                const std::uint32_t w = static_cast<std::uint32_t>(V[a] + (row - ya) * dvdy + (x - xa) * dvdx);
                if (u >= static_cast<std::uint32_t>(src->width) * 262144u ||
                    w >= static_cast<std::uint32_t>(src->height) * 262144u) {
                    continue;
                }
                // The whole texel column and line are the top bits above the 18 fractional bits.
                const std::uint32_t col = u >> 18, line = w >> 18;
                const std::uint32_t raw = LoadBytes(src->pixels + sb->pitch * line + sbytes * col, sbytes);
                // A palette index selects a destination-sized palette entry. For kind 0, a direct
                // texel keeps only its low 16 bits.
                const std::uint32_t texel = palette  ? LoadBytes(sb->palette + raw * dbytes, dbytes)
                                            : K == 0 ? (raw & 0xFFFF)
                                                     : raw;
                // The alpha of a kind 0 alpha texel sits in bits 16 to 23; for kind 1 it is the
                // top byte.
                const std::int64_t alpha = alpha_source ? (K == 0 ? (raw >> 16) & 0xFF : raw >> 24) : 0;
                bool factor = alpha_source;
                if (transparent != 0) {
                    // With transparency on, alpha-0 texels are skipped. Other texels are skipped
                    // only when the whole raw value equals the key, so a 32-bit texel differing
                    // only in its top byte is drawn.
                    if (alpha_source ? alpha == 0 : raw == sb->transparent_color) continue;
                    // Under transparency, full alpha is passed without the alpha factor. Without
                    // transparency, every alpha texel carries it.
                    factor = alpha_source && alpha != 255;
                }
                // The blend image's byte at the texel's column and line picks the weight from
                // state.weights.
                const std::int64_t weight =
                    blend_image != nullptr ? state.weights[blend_image->pixels[blend_image->block->pitch * line + col]]
                                           : 0;
                out = ReferenceBlendPixel(
                    {K, mode, v, white ? kWhite : state.bright, blend_image != nullptr, weight, alpha_source, alpha,
                     factor},
                    d, texel);
            }
            // Only the destination's pixel size is stored.
            std::memcpy(q, &out, static_cast<std::size_t>(dbytes));
        }
    }
}
