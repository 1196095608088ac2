#include "ifs/symmetry_fold.h"
#include "ifs/field_variations.h"
#include <cmath>

namespace {

bool near(double a, double b) { return std::fabs(a - b) < 1e-4; }

// A linear map alone, without translation or post transform, that keeps lengths and the colour.
bool isSymmetry(const xForm& m) {
    if (m.colorSpeed != 0 || m.O.x != 0 || m.O.y != 0) return false;
    if (m.isFieldMap()) {
        static const int linear = findFieldVariation("linear");
        if (m.hasPost || m.terms.size() != 1 || m.terms[0].variation != linear || m.terms[0].weight != 1)
            return false;
    } else if (&m.selected() != &linearVariation || m.wvar != 1) {
        return false;
    }
    const vec2 &x = m.X, &y = m.Y;
    return near(x.x * x.x + x.y * x.y, 1) && near(y.x * y.x + y.y * y.y, 1) && near(x.x * y.x + x.y * y.y, 0);
}

struct element {
    vec2 X, Y;
};

element compose(const element& a, const element& b) { // a after b
    auto apply = [&a](vec2 v) { return vec2{a.X.x * v.x + a.Y.x * v.y, a.X.y * v.x + a.Y.y * v.y}; };
    return {apply(b.X), apply(b.Y)};
}

bool same(const element& a, const element& b) {
    return near(a.X.x, b.X.x) && near(a.X.y, b.X.y) && near(a.Y.x, b.Y.x) && near(a.Y.y, b.Y.y);
}

} // namespace

symmetryFold symmetryFoldOf(const std::vector<xForm>& maps) {
    symmetryFold fold;
    double symmetric = 0, other = 0;
    for (const xForm& m : maps) {
        if (m.opacity != 1) return {};
        fold.folded.push_back(isSymmetry(m));
        (fold.folded.back() ? symmetric : other) += m.weight;
    }
    // Past p = 0.99 the mix's sum takes thousands of terms, and such a design is nearly all symmetry.
    if (!(symmetric > 0) || !(other > 0) || symmetric > 99 * other) return {};

    // The group the symmetry maps generate, the identity first.
    std::vector<element> group = {{{1, 0}, {0, 1}}};
    std::vector<element> pending;
    for (size_t i = 0; i < maps.size(); i++)
        if (fold.folded[i]) pending.push_back({maps[i].X, maps[i].Y});
    while (!pending.empty()) {
        element e = pending.back();
        pending.pop_back();
        bool known = false;
        for (const element& g : group) known = known || same(e, g);
        if (known) continue;
        if (group.size() == size_t(maxFoldGroup)) return {};
        group.push_back(e);
        for (const element& g : group) pending.insert(pending.end(), {compose(e, g), compose(g, e)});
    }
    const size_t n = group.size();
    auto indexOf = [&](const element& e) {
        for (size_t k = 0; k < n; k++)
            if (same(e, group[k])) return k;
        return size_t(0); // not reached: the group is closed
    };
    std::vector<size_t> product(n * n);
    for (size_t a = 0; a < n; a++)
        for (size_t b = 0; b < n; b++) product[a * n + b] = indexOf(compose(group[a], group[b]));

    // A = (1 - p) sum of p^k R^k, summed until what is left weighs less than 1e-9.
    const double p = symmetric / (symmetric + other);
    std::vector<double> R(n, 0), term(n, 0), A(n, 0);
    for (size_t i = 0; i < maps.size(); i++)
        if (fold.folded[i]) R[indexOf({maps[i].X, maps[i].Y})] += maps[i].weight / symmetric;
    term[0] = 1;
    for (double left = 1; left > 1e-9; left *= p) {
        std::vector<double> next(n, 0);
        for (size_t a = 0; a < n; a++) {
            A[a] += (1 - p) * term[a];
            for (size_t b = 0; b < n; b++) next[product[b * n + a]] += p * R[b] * term[a];
        }
        term = next;
    }
    for (size_t k = 0; k < n; k++) {
        fold.X.push_back(group[k].X);
        fold.Y.push_back(group[k].Y);
    }
    fold.weights = A;
    return fold;
}
