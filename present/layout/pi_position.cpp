// The position algorithm (see pi_position.h for what it does).
//
// Units. Per axis, with old cell O and new cell N: G = lcm(O, N); requested values are kept
// doubled (half old pixels), and a doubled requested value times fo = G / O, or a new-pixel
// value times fn = 2G / N, is in common units. fn is always even, so a start exactly halfway
// between two new pixels snaps down.
//
// The run works on copies of the items with 64-bit fields and writes them back at the end in
// their final order, so that the items keep the widths callers know while the intermediate
// values have room.
#include "present/layout/pi_position.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <new>
#include <vector>

namespace {

using i64 = std::int64_t;

// A cell size below 1 comes from a damaged stored cell and would divide by 0; one above this
// bound is damage too, and would let products outgrow 64 bits.
constexpr i64 kMaxCell = 1024;
// Natural sizes beyond what a window can be are cut, for the same reason.
constexpr i64 kMaxSize = 0x7fff;

bool fail_gaps = false;

// Products saturate instead of overflowing: no real layout comes near, damaged input may.
i64 mul(i64 a, i64 b)
{
    i64 r;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? std::numeric_limits<i64>::min() : std::numeric_limits<i64>::max();
    return r;
}

struct Work {
    PlacementItem item; // kind, index, flags and object; the axis blocks are rewritten at the end
    i64 rs[2];          // requested start, half old pixels
    i64 rz[2];          // requested size, half old pixels
    i64 s[2];           // computed start, common units
    i64 z[2];           // computed size, common units
    i64 a[2];           // anchor code
};

struct Axis {
    i64 fo = 1, fn = 2;
    i64 ms = 0, mg = 0;    // minimum spacing and region margin, common units
    i64 available2 = 0;    // available size, half old pixels
    i64 end_room = 0;      // new pixels
    i64 shift = 0;         // common units
    bool resolve = false;
};

struct Gap {
    int kind;
    int side;   // 0: the gap lies at the item's end, 1: at its start
    i64 slack;  // common units
    int item;   // index into the working items
};

struct Zone {
    i64 p, q, d;
    bool forward;
};

i64 point(const Work &w, int i) { return w.s[i] + (w.a[i] * w.z[i]) / 2; }
i64 requested_point(const Work &w, int i) { return w.rs[i] + (w.a[i] * w.rz[i]) / 2; }
i64 end_of(const Work &w, int i) { return w.s[i] + w.z[i]; }
bool is_hline(const Work &w) { return w.item.kind == PI_ITEM_HLINE; }
bool is_vline(const Work &w) { return w.item.kind == PI_ITEM_VLINE; }
// A horizontal line along axis 0 or a vertical line along axis 1: its two ends move on their own.
bool runs_along(const Work &w, int i) { return i == 0 ? is_hline(w) : is_vline(w); }

class Run {
public:
    Run(PositionParams &params) : p_(params) {}
    int run();

private:
    PositionParams &p_;
    Axis ax_[2];
    std::vector<Work> w_;
    int movable_ = 0;

    bool grown(const Work &w, int i) const { return w.z[i] > mul(w.rz[i], ax_[i].fo); }
    void init();
    void sort_cross(int i);
    void overlaps(int i, int pass);
    bool conflict(const Work &a, const Work &b, int i, int pass) const;
    void pair(Work &a, Work &b, int i, int pass);
    void push_amounts(const Work &a, const Work &b, int i, i64 sp, i64 &da, i64 &db) const;
    Zone push_span(const Work &x, const Work &y, int i) const;
    void displace(int i, Zone *zones, int count);
    void close_gaps(int i);
    i64 gap_allowance(const Gap &g, i64 from, i64 slack, int i) const;
    void gap_consume(std::vector<Gap> &gaps, std::size_t closed, i64 amount, int i) const;
    void finish_axis(int i);
    void sides_first(int i);
    void sides_join(int i);
    void finish();
    // Requested and computed overlap of two items on axis k, the earlier one first (b on a tie).
    i64 requested_overlap(const Work &a, const Work &b, int k) const;
    i64 computed_overlap(const Work &a, const Work &b, int k) const;
};

void Run::init()
{
    for (int i = 0; i < 2; i++) {
        Axis &x = ax_[i];
        i64 o = std::clamp<i64>(p_.old_cell[i], 1, kMaxCell);
        i64 n = std::clamp<i64>(p_.new_cell[i], 1, kMaxCell);
        i64 g = pi_lcm(o, n);
        x.fo = g / o;
        x.fn = 2 * g / n;
        x.ms = p_.min_spacing[i] * x.fo * 2;
        x.mg = p_.region_margin[i] * x.fo * 2;
        x.available2 = i64{p_.available[i]} * 2;
        x.resolve = p_.resolve[i] != 0;
    }
    w_.resize(static_cast<std::size_t>(std::max<int>(p_.item_count, 0)));
    for (std::size_t k = 0; k < w_.size(); k++) {
        Work &w = w_[k];
        w.item = p_.items[k];
        for (int i = 0; i < 2; i++) {
            const PlacementAxis &in = w.item.axis[i];
            w.a[i] = std::clamp<i64>(in.anchor, PI_ANCHOR_START, PI_ANCHOR_END);
            w.rz[i] = std::max<i64>(in.requested_size, 0) * 2;
            w.rs[i] = i64{in.requested_position} * 2;
            w.z[i] = std::clamp<i64>(in.computed_size, 0, kMaxSize) * ax_[i].fn;
            // The anchor point sits at the requested anchor point, scaled to the new grid.
            w.s[i] = requested_point(w, i) * ax_[i].fo - (w.a[i] * w.z[i]) / 2;
        }
    }
    std::stable_partition(w_.begin(), w_.end(), [](const Work &w) { return !(w.item.flags & PI_ITEM_FIXED); });
    movable_ = static_cast<int>(std::find_if(w_.begin(), w_.end(), [](const Work &w) {
                                    return (w.item.flags & PI_ITEM_FIXED) != 0;
                                }) - w_.begin());
}

void Run::sort_cross(int i)
{
    int j = 1 - i;
    std::stable_sort(w_.begin(), w_.begin() + movable_, [i, j](const Work &a, const Work &b) {
        if (a.s[j] != b.s[j])
            return a.s[j] < b.s[j];
        return a.s[i] < b.s[i];
    });
}

i64 Run::requested_overlap(const Work &a, const Work &b, int k) const
{
    const Work &first = requested_point(a, k) < requested_point(b, k) ? a : b;
    const Work &second = &first == &a ? b : a;
    return first.rs[k] + first.rz[k] - second.rs[k];
}

i64 Run::computed_overlap(const Work &a, const Work &b, int k) const
{
    const Work &first = point(a, k) < point(b, k) ? a : b;
    const Work &second = &first == &a ? b : a;
    return end_of(first, k) - second.s[k];
}

bool Run::conflict(const Work &a, const Work &b, int i, int pass) const
{
    if (!grown(a, i) && !grown(b, i))
        return false;
    if (point(a, i) == point(b, i))
        return false;
    bool both_lines = (is_hline(a) && is_hline(b)) || (is_vline(a) && is_vline(b));
    i64 ro[2], co[2], need[2];
    for (int k = 0; k < 2; k++) {
        i64 msk = both_lines ? 0 : ax_[k].ms;
        ro[k] = requested_overlap(a, b, k);
        co[k] = computed_overlap(a, b, k);
        need[k] = co[k];
        i64 scaled = mul(ro[k], ax_[k].fo);
        if (ro[k] < 1 && co[k] > -msk && scaled < co[k])
            need[k] = co[k] + std::min(-scaled, msk);
        if (need[k] < 1)
            return false;
    }
    bool designed_overlapping = ro[0] >= 1 && ro[1] >= 1;
    if ((pass == 2) == designed_overlapping)
        return false;
    bool apart0 = ro[0] < 1, apart1 = ro[1] < 1;
    if (apart0 != apart1)
        return apart0 ? i == 0 : i == 1;
    if (apart0) {
        // The vertical axis comes last: a pair still in conflict there was not resolved on the
        // horizontal one (sizes and positions changed since), and nothing else would part them.
        if (i == 1)
            return true;
        i64 ratio[2];
        for (int k = 0; k < 2; k++) {
            i64 extent = std::max(end_of(a, k), end_of(b, k)) - std::min(a.s[k], b.s[k]);
            ratio[k] = mul(need[k], 256) / std::max<i64>(extent, 1);
        }
        return (ratio[1] < ratio[0] ? 1 : 0) == i;
    }
    if (i == 0)
        return !is_hline(a) && !is_hline(b);
    return !is_vline(a) && !is_vline(b);
}

void Run::push_amounts(const Work &a, const Work &b, int i, i64 sp, i64 &da, i64 &db) const
{
    da = db = 0;
    bool a_first = point(a, i) <= point(b, i);
    const Work &first = a_first ? a : b;
    const Work &second = a_first ? b : a;
    i64 fo = ax_[i].fo;
    i64 g1 = std::max<i64>(0, mul(first.z[i] - mul(first.rz[i], fo), 2 - first.a[i]) / 2);
    i64 g2 = std::max<i64>(0, mul(second.z[i] - mul(second.rz[i], fo), second.a[i]) / 2);
    i64 t = g1 + g2;
    if (t == 0)
        return;
    i64 ro = requested_overlap(first, second, i);
    i64 co = computed_overlap(first, second, i);
    i64 d1, d2;
    if (ro < 1) {
        sp = std::min(sp, -mul(ro, fo));
        d1 = (t / 2 + mul(co + sp, g1)) / t;
        d2 = co + sp - d1;
    } else {
        i64 total = mul(a.rz[i] + b.rz[i], fo);
        co -= (total / 2 + mul(mul(ro, fo), a.z[i] + b.z[i])) / std::max<i64>(total, 1);
        d1 = (t / 2 + mul(co, g1)) / t;
        d2 = (t / 2 + mul(co, g2)) / t;
    }
    da = a_first ? d1 : d2;
    db = a_first ? d2 : d1;
}

Zone Run::push_span(const Work &x, const Work &y, int i) const
{
    Zone zone;
    zone.p = point(x, i);
    i64 target = point(y, i);
    zone.q = target;
    if (end_of(x, i) <= target)
        zone.q = end_of(x, i);
    else if (target < x.s[i])
        zone.q = x.s[i];
    zone.forward = zone.p < target;
    if (zone.p == zone.q)
        zone.q += zone.forward ? 1 : -1;
    return zone;
}

// How far a point moves under the zones: fully beyond the far end, in proportion between.
i64 zone_move(const Zone *zones, int count, i64 x)
{
    i64 moved = 0;
    for (int k = 0; k < count; k++) {
        const Zone &z = zones[k];
        if (z.forward ? x >= z.q : x <= z.q)
            moved += z.d;
        else if (z.forward ? x > z.p : x < z.p)
            moved += mul(z.d, x - z.p) / (z.q - z.p);
    }
    return moved;
}

void Run::displace(int i, Zone *zones, int count)
{
    bool any = false;
    for (int k = 0; k < count; k++) {
        Zone &z = zones[k];
        ax_[i].shift += z.d;
        bool agree = (z.d >= 0) == z.forward;
        if (!agree)
            z.d = -z.d;
        z.forward = agree;
        any = any || z.d != 0;
    }
    if (!any)
        return;
    // Every item moves, fixed ones too: a fixed item stays out of pushing, not out of the way.
    for (Work &w : w_) {
        if (runs_along(w, i)) {
            i64 start = w.s[i] + zone_move(zones, count, w.s[i]);
            i64 end = end_of(w, i) + zone_move(zones, count, end_of(w, i));
            w.s[i] = start;
            w.z[i] = end - start;
        } else {
            w.s[i] += zone_move(zones, count, point(w, i));
        }
    }
}

void Run::pair(Work &a, Work &b, int i, int pass)
{
    if (!conflict(a, b, i, pass))
        return;
    bool both_lines = i == 1 ? is_hline(a) && is_hline(b) : is_vline(a) && is_vline(b);
    i64 sp = both_lines ? 0 : ax_[i].ms;
    i64 da, db;
    push_amounts(a, b, i, sp, da, db);
    if (da + db <= 0)
        return;
    Zone zones[2] = {push_span(a, b, i), push_span(b, a, i)};
    zones[0].d = da;
    zones[1].d = db;
    displace(i, zones, 2);
}

void Run::overlaps(int i, int pass)
{
    int j = 1 - i;
    bool any_grown = false;
    for (int k = 0; k < movable_ && !any_grown; k++)
        any_grown = grown(w_[k], i);
    if (!any_grown)
        return;
    std::vector<int> band;
    try {
        band.reserve(static_cast<std::size_t>(movable_));
    } catch (const std::bad_alloc &) {
        return;
    }
    // Bands of items that overlap on the other axis; items in distant rows are never compared.
    int b = 0;
    for (int c = 0; c < movable_;) {
        while (b < c && end_of(w_[b], j) <= w_[c].s[j])
            b++;
        int band_end = c + 1;
        while (band_end < movable_ && w_[band_end].s[j] < end_of(w_[b], j))
            band_end++;
        band.clear();
        for (int k = b; k < band_end; k++)
            band.push_back(k);
        std::stable_sort(band.begin(), band.end(), [this, i, j](int x, int y) {
            if (w_[x].rs[i] != w_[y].rs[i])
                return w_[x].rs[i] < w_[y].rs[i];
            return w_[x].rs[j] < w_[y].rs[j];
        });
        int n = static_cast<int>(band.size());
        for (int distance = 1; distance < n; distance++)
            for (int k = 0; k + distance < n; k++)
                pair(w_[band[k]], w_[band[k + distance]], i, pass);
        c = band_end;
    }
}

// The point of an item that gap closing follows: its anchor, except that a line along the axis
// is held by the end facing the gap's far side.
i64 reference_point(const Work &w, int i, int side)
{
    if (runs_along(w, i))
        return side == 1 ? end_of(w, i) : w.s[i];
    return point(w, i);
}

enum class Movement { none, partly, fully };

i64 Run::gap_allowance(const Gap &g, i64 from, i64 slack, int i) const
{
    int j = 1 - i;
    const Work &x = w_[g.item];
    i64 p = point(x, i);
    // The zone the closing displaces: for a gap at the start everything up to the designed
    // start moves forward, for a gap at the end everything from the designed end moves back.
    auto movement = [&](i64 at) {
        if (g.side == 1 ? at <= from : at >= from)
            return Movement::fully;
        if (g.side == 1 ? at < p : at > p)
            return Movement::partly;
        return Movement::none;
    };
    i64 allowance = slack;
    for (int y = 0; y < movable_; y++) {
        const Work &wy = w_[y];
        i64 ypoint = reference_point(wy, i, g.side);
        Movement my = movement(ypoint);
        if (my == Movement::fully)
            continue;
        int first = 0;
        while (first < movable_ && end_of(w_[first], j) <= wy.s[j])
            first++;
        for (int z = first; z < movable_; z++) {
            const Work &wz = w_[z];
            if (z > y && wz.s[j] >= end_of(wy, j))
                break;
            if (z == y)
                continue;
            i64 zpoint = reference_point(wz, i, g.side);
            i64 d, designed;
            if (g.side == 1) {
                if (!(zpoint < ypoint))
                    continue;
                d = wy.s[i] - end_of(wz, i);
                designed = wy.rs[i] - (wz.rs[i] + wz.rz[i]);
            } else {
                if (!(zpoint > ypoint))
                    continue;
                d = wz.s[i] - end_of(wy, i);
                designed = wz.rs[i] - (wy.rs[i] + wy.rz[i]);
            }
            if (d < 0)
                continue;
            // Items designed apart on the other axis may meet there once sizes change; then
            // they were never meant to overlap on this one, whatever their designed distance.
            if (requested_overlap(wy, wz, j) < 1)
                designed = std::max<i64>(designed, 0);
            i64 keep = std::min(ax_[i].ms, mul(designed, ax_[i].fo));
            i64 possible = d - keep;
            if (possible >= allowance)
                continue;
            possible = std::max<i64>(possible, 0);
            Movement mz = movement(zpoint);
            i64 limit;
            if (my == Movement::none && mz == Movement::partly)
                limit = mul(possible, from - p) / (zpoint - p);
            else if (my == Movement::none && mz == Movement::fully)
                limit = possible;
            else if (my == Movement::partly && mz == Movement::partly)
                limit = mul(possible, from - p) / (zpoint - ypoint);
            else if (my == Movement::partly && mz == Movement::fully)
                limit = mul(possible, from - p) / (from - ypoint);
            else
                continue;
            allowance = std::min(allowance, limit);
        }
    }
    return allowance < 1 ? 0 : allowance;
}

// The span of an item a gap record covers: from its start to its anchor point for a gap at
// the start, from its anchor point to its end for a gap at the end.
void gap_region(const Work &w, int side, int i, i64 &from, i64 &to)
{
    from = side == 1 ? w.s[i] : point(w, i);
    to = side == 1 ? point(w, i) : end_of(w, i);
}

void Run::gap_consume(std::vector<Gap> &gaps, std::size_t closed, i64 amount, int i) const
{
    const Gap &g = gaps[closed];
    const Work &x = w_[g.item];
    i64 weight = g.side == 1 ? x.a[i] : 2 - x.a[i];
    i64 zw = mul(x.z[i], weight);
    // An item of almost no size covers next to nothing; its divisor must not reach 0.
    i64 divisor = std::max<i64>(zw / 2, 1);
    i64 from, to;
    gap_region(x, g.side, i, from, to);
    for (std::size_t k = 0; k < gaps.size(); k++) {
        Gap &other = gaps[k];
        if (k == closed || other.slack <= 0)
            continue;
        i64 other_from, other_to;
        gap_region(w_[other.item], other.side, i, other_from, other_to);
        i64 v = std::min(to, other_to) - std::max(from, other_from);
        if (v <= 0)
            continue;
        other.slack = std::max<i64>(0, other.slack - (mul(amount, v) + zw / 4) / divisor);
    }
}

void Run::close_gaps(int i)
{
    sides_first(i);
    sides_join(i);
    sort_cross(i);
    std::vector<Gap> gaps;
    try {
        if (fail_gaps)
            throw std::bad_alloc();
        gaps.reserve(static_cast<std::size_t>(movable_) * 2);
    } catch (const std::bad_alloc &) {
        return; // without its records the axis keeps its gaps
    }
    i64 fo = ax_[i].fo;
    for (int k = 0; k < movable_; k++) {
        const Work &w = w_[k];
        i64 slack = mul(w.rz[i], fo) - w.z[i];
        if (slack == 0)
            continue;
        if (w.a[i] == PI_ANCHOR_CENTRE) {
            gaps.push_back(Gap{w.item.kind, 1, slack / 2, k});
            gaps.push_back(Gap{w.item.kind, 0, slack / 2, k});
        } else {
            gaps.push_back(Gap{w.item.kind, static_cast<int>(w.a[i] / 2), slack, k});
        }
    }
    for (;;) {
        std::size_t largest = gaps.size();
        for (std::size_t k = 0; k < gaps.size(); k++) {
            const Gap &g = gaps[k];
            if (g.slack <= 0 || pi_item_is_side(static_cast<std::int16_t>(g.kind)))
                continue;
            if ((i == 0 && g.kind == PI_ITEM_HLINE) || (i == 1 && g.kind == PI_ITEM_VLINE))
                continue;
            if (largest == gaps.size() || g.slack > gaps[largest].slack)
                largest = k;
        }
        if (largest == gaps.size())
            break;
        Gap &g = gaps[largest];
        const Work &x = w_[g.item];
        i64 p = point(x, i);
        i64 from = g.side == 1 ? p - mul((x.rz[i] * x.a[i]) / 2, fo) : p + mul((x.rz[i] * (2 - x.a[i])) / 2, fo);
        i64 allowance = std::min(gap_allowance(g, from, g.slack, i), g.slack);
        gap_consume(gaps, largest, allowance, i);
        Zone zone{p, from, -allowance, g.side == 1};
        displace(i, &zone, 1);
        gaps[largest].slack = 0;
    }
}

// Box sides, grouped by box in item order: within a box the two sides across this axis first
// (they carry its extent along it), each pair the start side first.
void Run::sides_first(int i)
{
    auto side_end = std::stable_partition(w_.begin(), w_.begin() + movable_,
                                          [](const Work &w) { return pi_item_is_side(w.item.kind); });
    // A box is known by its object; boxes go in the order of their first side's index.
    std::map<void *, int> box_index;
    for (auto it = w_.begin(); it != side_end; ++it) {
        auto [entry, added] = box_index.emplace(it->item.object, it->item.index);
        if (!added)
            entry->second = std::min<int>(entry->second, it->item.index);
    }
    std::int16_t across = i == 0 ? PI_ITEM_VLINE : PI_ITEM_HLINE;
    std::stable_sort(w_.begin(), side_end, [&](const Work &a, const Work &b) {
        int ba = box_index[a.item.object], bb = box_index[b.item.object];
        if (ba != bb)
            return ba < bb;
        bool a_across = (a.item.kind & 0xff) == across, b_across = (b.item.kind & 0xff) == across;
        if (a_across != b_across)
            return a_across;
        return (a.item.kind & PI_ITEM_SIDE_FIRST) && !(b.item.kind & PI_ITEM_SIDE_FIRST);
    });
}

// The two sides along this axis reach from one crossing side's anchor point to the other's.
void Run::sides_join(int i)
{
    std::int16_t across = i == 0 ? PI_ITEM_VLINE : PI_ITEM_HLINE;
    std::int16_t along = i == 0 ? PI_ITEM_HLINE : PI_ITEM_VLINE;
    for (int k = 0; k + 3 < movable_; k++) {
        Work *s = &w_[k];
        if (!pi_item_is_side(s[0].item.kind))
            break;
        bool whole = s[0].item.kind == (PI_ITEM_SIDE_FIRST | across) &&
                     s[1].item.kind == (PI_ITEM_SIDE_SECOND | across) &&
                     s[2].item.kind == (PI_ITEM_SIDE_FIRST | along) &&
                     s[3].item.kind == (PI_ITEM_SIDE_SECOND | along) && s[1].item.object == s[0].item.object &&
                     s[2].item.object == s[0].item.object && s[3].item.object == s[0].item.object;
        if (!whole)
            continue;
        i64 first = point(s[0], i), second = point(s[1], i);
        for (int m = 2; m < 4; m++) {
            s[m].s[i] = std::min(first, second);
            s[m].z[i] = std::max(first, second) - std::min(first, second);
        }
        k += 3;
    }
}

void Run::finish_axis(int i)
{
    Axis &x = ax_[i];
    if (!w_.empty()) {
        i64 least = w_[0].s[i];
        for (const Work &w : w_)
            least = std::min(least, w.s[i]);
        if (least < 0)
            for (Work &w : w_)
                w.s[i] -= least;
        i64 room = std::numeric_limits<i64>::max();
        i64 least_start = std::numeric_limits<i64>::max();
        i64 least_requested = std::numeric_limits<i64>::max();
        for (const Work &w : w_) {
            room = std::min(room, std::max<i64>(0, mul(x.available2 - (w.rs[i] + w.rz[i]), x.fo)));
            least_start = std::min(least_start, w.s[i]);
            least_requested = std::min(least_requested, mul(w.rs[i], x.fo));
        }
        x.end_room = (room + x.fn / 2) / x.fn;
        // Items that drifted before where the first was designed come back only as far as the
        // region margin; items that drifted beyond it come back all the way.
        i64 drift = least_start - least_requested;
        i64 move = 0;
        if (drift < 0 && least_start < x.mg)
            move = std::min(least_requested, x.mg) - least_start;
        else if (drift > 0)
            move = -drift;
        for (Work &w : w_) {
            w.s[i] += move;
            i64 r = (w.s[i] + (x.fn - 1) / 2) % x.fn;
            if (r < 0)
                r += x.fn;
            w.s[i] = w.s[i] + (x.fn - 1) / 2 - r;
        }
    } else {
        x.end_room = 0;
    }
    sides_first(i);
    sides_join(i);
}

std::int16_t to_short(i64 v)
{
    return static_cast<std::int16_t>(std::clamp<i64>(v, INT16_MIN, INT16_MAX));
}

std::int32_t to_long(i64 v)
{
    return static_cast<std::int32_t>(std::clamp<i64>(v, INT32_MIN, INT32_MAX));
}

void Run::finish()
{
    for (int i = 0; i < 2; i++) {
        p_.shift[i] = to_short(ax_[i].shift / ax_[i].fn);
        p_.end_room[i] = to_short(ax_[i].end_room);
    }
    for (std::size_t k = 0; k < w_.size(); k++) {
        const Work &w = w_[k];
        PlacementItem &out = p_.items[k];
        out = w.item;
        for (int i = 0; i < 2; i++) {
            out.axis[i].requested_position = to_short(w.rs[i] / 2);
            out.axis[i].requested_size = to_short(w.rz[i] / 2);
            out.axis[i].computed_position = to_long(w.s[i] / ax_[i].fn);
            out.axis[i].computed_size = to_long(w.z[i] / ax_[i].fn);
        }
    }
}

int Run::run()
{
    try {
        w_.reserve(static_cast<std::size_t>(std::max<int>(p_.item_count, 0)));
    } catch (const std::bad_alloc &) {
        return -1;
    }
    // The items are written only at the end, so running out of memory on the way leaves them
    // as they were.
    try {
        init();
        for (int i = 0; i < 2; i++) {
            sort_cross(i);
            overlaps(i, 2);
            overlaps(i, 1);
            if (ax_[i].resolve)
                close_gaps(i);
            finish_axis(i);
        }
    } catch (const std::bad_alloc &) {
        return -1;
    }
    finish();
    return 0;
}

} // namespace

std::int64_t pi_gcd(std::int64_t a, std::int64_t b)
{
    while (b != 0) {
        std::int64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

std::int64_t pi_lcm(std::int64_t a, std::int64_t b)
{
    return b * (a / pi_gcd(a, b));
}

void pi_position_fail_gaps(bool fail)
{
    fail_gaps = fail;
}

int pi_position_run(PositionParams *params)
{
    if (!params || (params->item_count > 0 && !params->items))
        return -1;
    Run run(*params);
    return run.run();
}
