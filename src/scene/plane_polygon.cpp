#include "scene/plane_polygon.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "scene/face.h"

namespace
{
size_t Prev(size_t i, size_t n)
{
    return (i + n - 1) % n;
}

// Which side of q the whole box lo..hi lies: 1 or -1 when every point of it lies strictly on that
// side beyond the errors of q's coefficients and of the double arithmetic, else 0. The box of a
// polygon holds its corners exactly, so a polygon whose box lies on one side has every corner
// there, with no corner to ask.
int BoxSide(const double lo[3], const double hi[3], const CZNExactPlane &q)
{
    const double *c = q.Coefficients(), *e = q.Errors();
    double least = c[3], most = c[3], err = e[3], mag = std::fabs(c[3]);
    for (int k = 0; k < 3; ++k) {
        const double a = c[k] * lo[k], b = c[k] * hi[k];
        least += std::min(a, b);
        most += std::max(a, b);
        const double far = std::max(std::fabs(lo[k]), std::fabs(hi[k]));
        err += e[k] * far;
        mag += std::fabs(c[k]) * far;
    }
    const double bound = (err + 16 * DBL_EPSILON * mag) * (1 + 16 * DBL_EPSILON);
    if (least > bound)
        return 1;
    if (most < -bound)
        return -1;
    return 0;
}
} // namespace

bool CZNPlanePolygon::Finish(const Planes &planes)
{
    return Finish(planes, {});
}

bool CZNPlanePolygon::Finish(const Planes &planes, const std::vector<const ZnApproxPoint *> &known)
{
    return Finish(planes, known.data(), known.size());
}

bool CZNPlanePolygon::Finish(const Planes &planes, const ZnApproxPoint *const *known, size_t knownCount)
{
    const size_t n = Ring.size();
    Corners.resize(n);
    for (int k = 0; k < 3; ++k) {
        Lo[k] = HUGE_VAL;
        Hi[k] = -HUGE_VAL;
    }
    for (size_t i = 0; i < n; ++i) {
        ZnApproxPoint &c = Corners[i];
        if (i < knownCount && known[i]) {
            c = *known[i];
        } else {
            const CZNExactPlane &s = planes[Support], &a = planes[Ring[Prev(i, n)]], &b = planes[Ring[i]];
            if (!ZnApproxMeet(s, a, b, c)) {
                // Double cannot place it; the exact predicates can, when the planes meet at all.
                float p[3];
                if (!ZnRoundMeet(s, a, b, p))
                    return false;
                c.Radius = -1;
                for (int k = 0; k < 3; ++k)
                    c.X[k] = p[k];
            }
        }
        // A float step of slack keeps a corner known only rounded inside the box.
        for (int k = 0; k < 3; ++k) {
            const double r = c.Radius < 0 ? std::fabs(c.X[k]) * 1e-6 + 1e-30 : c.Radius;
            Lo[k] = std::min(Lo[k], c.X[k] - r);
            Hi[k] = std::max(Hi[k], c.X[k] + r);
        }
    }
    return true;
}

int CZNPlanePolygon::CornerSide(const Planes &planes, size_t i, const CZNExactPlane &q) const
{
    const ZnApproxPoint &c = Corners[i];
    if (c.Radius >= 0) {
        const int quick = ZnQuickSide(c, q);
        if (quick != 2)
            return quick;
    }
    const size_t n = Ring.size();
    return ZnSideOfMeet(planes[Support], planes[Ring[Prev(i, n)]], planes[Ring[i]], q);
}

int CZNPlanePolygon::Classify(const Planes &planes, const CZNExactPlane &q, std::vector<signed char> &sides,
                              uint32_t qIndex, uint32_t qFlip) const
{
    const size_t n = Ring.size();
    sides.resize(n);
    const auto isQ = [&](uint32_t p) { return p == qIndex || p == qFlip; };
    if (qIndex != UINT32_MAX && isQ(Support)) {
        std::fill(sides.begin(), sides.end(), 0);
        return ZNPLANE_ON;
    }
    // Most polygons lie well to one side of most planes: their box tells it at once.
    if (const int whole = BoxSide(Lo, Hi, q)) {
        std::fill(sides.begin(), sides.end(), static_cast<signed char>(whole));
        return whole > 0 ? ZNPLANE_FRONT : ZNPLANE_BACK;
    }
    bool front = false, back = false;
    bool planeChecked = false;
    for (size_t i = 0; i < n; ++i) {
        if (qIndex != UINT32_MAX && (isQ(Ring[i]) || isQ(Ring[Prev(i, n)]))) {
            sides[i] = 0;
            continue;
        }
        int s = Corners[i].Radius >= 0 ? ZnQuickSide(Corners[i], q) : 2;
        if (s == 2) {
            // Too near q for double: a polygon in q itself is told once, by its plane.
            if (!planeChecked) {
                planeChecked = true;
                if (ZnPlaneRelation(planes[Support], q) != 0) {
                    std::fill(sides.begin(), sides.end(), 0);
                    return ZNPLANE_ON;
                }
            }
            s = ZnSideOfMeet(planes[Support], planes[Ring[Prev(i, n)]], planes[Ring[i]], q);
        }
        sides[i] = static_cast<signed char>(s);
        front = front || s > 0;
        back = back || s < 0;
    }
    if (front && back)
        return ZNPLANE_SPANNING;
    if (front)
        return ZNPLANE_FRONT;
    if (back)
        return ZNPLANE_BACK;
    return ZNPLANE_ON;
}

bool CZNPlanePolygon::Split(const Planes &planes, const std::vector<signed char> &sides, uint32_t q,
                            uint32_t qFlipped, CZNPlanePolygon &front, CZNPlanePolygon &back) const
{
    const size_t n = Ring.size();
    // The corners on either side form one run each: true of every convex polygon, and of a flat
    // face a float step out of convex that a plane crosses twice. One crossed more often cannot
    // be split as a ring. Small polygons keep their working lists on the stack.
    constexpr size_t kSmall = 32;
    signed char beforeSmall[kSmall] = {};
    std::vector<signed char> beforeLarge;
    if (n > kSmall)
        beforeLarge.assign(n, 0);
    signed char *before = n > kSmall ? beforeLarge.data() : beforeSmall; // the last side not 0 up to corner i, going back
    signed char last = 0;
    for (size_t k = 0; k < 2 * n; ++k) {
        const size_t i = k % n;
        if (sides[i] != 0)
            last = sides[i];
        if (k >= n)
            before[i] = last;
    }
    size_t changes = 0;
    for (size_t i = 0; i < n; ++i)
        if (sides[i] != 0 && before[(i + n - 1) % n] != sides[i])
            ++changes;
    if (changes != 2)
        return false;
    // Each piece keeps the edges that reach into its side, in ring order, from the edge that
    // enters the side from the other one; the cut closes it.
    const auto piece = [&](int side, uint32_t cut, CZNPlanePolygon &out) {
        out.Support = Support;
        out.Source = Source;
        out.Whole = false;
        out.Ring.clear();
        size_t start = n;
        for (size_t i = 0; i < n && start == n; ++i)
            if (sides[(i + 1) % n] == side && before[i] == -side)
                start = i;
        if (start == n)
            return false;
        // Corners between two of the polygon's edges stay as they were.
        const ZnApproxPoint *knownSmall[kSmall + 1];
        std::vector<const ZnApproxPoint *> knownLarge;
        if (n + 1 > kSmall + 1)
            knownLarge.resize(n + 1);
        const ZnApproxPoint **known = n > kSmall ? knownLarge.data() : knownSmall;
        size_t count = 0;
        known[count++] = nullptr;
        out.Ring.reserve(n + 1);
        for (size_t k = 0; k < n; ++k) {
            const size_t i = (start + k) % n;
            if (!(sides[i] == side || sides[(i + 1) % n] == side))
                break;
            if (k > 0)
                known[count++] = &Corners[i];
            out.Ring.push_back(Ring[i]);
        }
        out.Ring.push_back(cut);
        known[count++] = nullptr;
        return out.Finish(planes, known, count);
    };
    return piece(1, qFlipped, front) && piece(-1, q, back);
}

bool CZNPlanePolygon::BoxMeets(const double lo[3], const double hi[3]) const
{
    for (int k = 0; k < 3; ++k)
        if (Lo[k] > hi[k] || Hi[k] < lo[k])
            return false;
    return true;
}
