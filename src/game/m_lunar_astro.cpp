// The built-in astronomical models of the lunisolar calendar: the Earth's heliocentric longitude
// from the VSOP87 series with nutation and aberration, the true new moons and ΔT.
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <limits>

#include "game/m_lunar.h"

namespace {

// One row stands for a * cos(b + c * tau), with a in units of 1e-8 radian, b in radians and c in
// radians per thousand Julian years. A row whose b and c are 0 is a plain constant, since cos(0)
// is 1.
struct SeriesTerm {
    double a, b, c;
};

constexpr double kPi = 3.14159265358979323846;
// Failure value of the models. NaN is unequal even to itself, so callers have to test with
// std::isnan and not with ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Terms that are not scaled by tau. The first row is the mean value: 175347046 * 1e-8 is
// 1.75347046 radians, about 100.47 degrees.
constexpr SeriesTerm kL0[] = {
    {175347046, 0, 0},
    {3341656, 4.6692568, 6283.0758500},
    {34894, 4.62610, 12566.15170},
    {3497, 2.7441, 5753.3849},
    {3418, 2.8289, 3.5231},
    {3136, 3.6277, 77713.7715},
    {2676, 4.4181, 7860.4194},
    {2343, 6.1352, 3930.2097},
    {1324, 0.7425, 11506.7698},
    {1273, 2.0371, 529.6910},
    {1199, 1.1096, 1577.3435},
    {990, 5.233, 5884.927},
    {902, 2.045, 26.298},
    {857, 3.508, 398.149},
    {780, 1.179, 5223.694},
    {753, 2.533, 5507.553},
    {505, 4.583, 18849.228},
    {492, 4.205, 775.523},
    {357, 2.920, 0.067},
    {317, 5.849, 11790.629},
    {284, 1.899, 796.298},
    {271, 0.315, 10977.079},
    {243, 0.345, 5486.778},
    {206, 4.806, 2544.314},
    {205, 1.869, 5573.143},
    {202, 2.458, 6069.777},
    {156, 0.833, 213.299},
    {132, 3.411, 2942.463},
    {126, 1.083, 20.775},
    {115, 0.645, 0.980},
    {103, 0.636, 4694.003},
    {102, 0.976, 15720.839},
    {102, 4.267, 7.114},
    {99, 6.21, 2146.17},
    {98, 0.68, 155.42},
    {86, 5.98, 161000.69},
    {85, 1.30, 6275.96},
    {85, 3.67, 71430.70},
    {80, 1.81, 17260.15},
    {79, 3.04, 12036.46},
    {75, 1.76, 5088.63},
    {74, 3.50, 3154.69},
    {74, 4.68, 801.82},
    {70, 0.83, 9437.76},
    {62, 3.98, 8827.39},
    {61, 1.82, 7084.90},
    {57, 2.78, 6286.60},
    {56, 4.39, 14143.50},
    {56, 3.47, 6279.55},
    {52, 0.19, 12139.55},
    {52, 1.33, 1748.02},
    {51, 0.28, 5856.48},
    {49, 0.49, 1194.45},
    {41, 5.37, 8429.24},
    {41, 2.40, 19651.05},
    {39, 6.17, 10447.39},
    {37, 6.04, 10213.29},
    {37, 2.57, 1059.38},
    {36, 1.71, 2352.87},
    {36, 1.78, 6812.77},
    {33, 0.59, 17789.85},
    {30, 0.44, 83996.85},
    {30, 2.74, 1349.87},
    {25, 3.16, 4690.48},
};
// A dropped or doubled row would still compile and only shift the longitude a little, so the row
// count is pinned here.
static_assert(std::size(kL0) == 64);

// Terms scaled by tau once. The first row is the steady motion, 6283.31966747 radians in a
// thousand years, which is a thousand turns and about 0.134 radian.
constexpr SeriesTerm kL1[] = {
    {628331966747, 0, 0},       {206059, 2.678235, 6283.075850},
    {4303, 2.6351, 12566.1517}, {425, 1.590, 3.523},
    {119, 5.796, 26.298},       {109, 2.966, 1577.344},
    {93, 2.59, 18849.23},       {72, 1.14, 529.69},
    {68, 1.87, 398.15},         {67, 4.41, 5507.55},
    {59, 2.89, 5223.69},        {56, 2.17, 155.42},
    {45, 0.40, 796.30},         {36, 0.47, 775.52},
    {29, 2.65, 7.11},           {21, 5.34, 0.98},
    {19, 1.85, 5486.78},        {19, 4.97, 213.30},
    {17, 2.99, 6275.96},        {16, 0.03, 2544.31},
    {16, 1.43, 2146.17},        {15, 1.21, 10977.08},
    {12, 2.83, 1748.02},        {12, 3.26, 5088.63},
    {12, 5.27, 1194.45},        {12, 2.08, 4694.00},
    {11, 0.77, 553.57},         {10, 1.30, 6286.60},
    {10, 4.24, 1349.87},        {9, 2.70, 242.73},
    {9, 5.64, 951.72},          {8, 5.30, 2352.87},
    {6, 2.65, 9437.76},         {6, 4.67, 4690.48},
};
static_assert(std::size(kL1) == 34);

constexpr SeriesTerm kL2[] = {
    {52919, 0, 0},      {8720, 1.0721, 6283.0758}, {309, 0.867, 12566.152}, {27, 0.05, 3.52},   {16, 5.19, 26.30},
    {16, 3.68, 155.42}, {10, 0.76, 18849.23},      {9, 2.06, 77713.77},     {7, 0.83, 775.52},  {5, 4.66, 1577.34},
    {4, 1.03, 7.11},    {4, 3.44, 5573.14},        {3, 5.14, 796.30},       {3, 6.05, 5507.55}, {3, 1.19, 242.73},
    {3, 6.12, 529.69},  {3, 0.31, 398.15},         {3, 2.28, 553.57},       {2, 4.38, 5223.69}, {2, 3.75, 0.98},
};
static_assert(std::size(kL2) == 20);

constexpr SeriesTerm kL3[] = {
    {289.226, 5.84384198723, 6283.0758499914}, {34.955, 0, 0},
    {16.819, 5.48766912348, 12566.1516999828}, {2.962, 5.19577265202, 155.4203994342},
    {1.288, 4.72200252235, 3.523118349},       {0.635, 5.96925937141, 242.728603974},
    {0.714, 5.30045809128, 18849.2275499742},
};
// A phase of kPi with no frequency makes a negative constant: cos(kPi) is -1, so the first row
// adds -114.084.
constexpr SeriesTerm kL4[] = {
    {114.084, kPi, 0},
    {7.717, 4.13446589358, 6283.0758499914},
    {0.765, 3.83803776214, 12566.1516999828},
    {0.42, 0.41925861858, 155.4203994342},
};
constexpr SeriesTerm kL5[] = {
    {0.878, kPi, 0},
    {0.172, 2.7657906951, 6283.0758499914},
    {0.05, 2.01353298182, 155.4203994342},
    {0.028, 2.21496423926, 12566.1516999828},
};

struct Series {
    const SeriesTerm* terms;
    size_t count;
};
// The position in this array is the power of tau that lunar_sun_longitude applies to the sum, so
// the order must stay kL0 to kL5.
constexpr Series kSeries[] = {{kL0, std::size(kL0)}, {kL1, std::size(kL1)}, {kL2, std::size(kL2)},
                              {kL3, std::size(kL3)}, {kL4, std::size(kL4)}, {kL5, std::size(kL5)}};

double radians(double degrees) { return degrees * kPi / 180.0; }

// x is a Julian day. The limits reach from about the year 1311 to 3227, which leaves room on both
// sides of the years that lunar_solar_term_jde takes.
bool in_model_range(double x) { return std::isfinite(x) && x >= 2200000.0 && x <= 2900000.0; }

// New-moon periodic terms: coefficient, power of E, multiples of M, M', F and Ω.
struct MoonTerm {
    double coefficient;
    int e_power, m, mp, f, om;
};
// Amplitudes are in days. The row {-0.00514, 1, 1, 1, 0, 0} adds -0.00514 * e * sin(m + mp) to the
// date.
constexpr MoonTerm kNewMoonTerms[] = {
    {-0.40720, 0, 0, 1, 0, 0}, {0.17241, 1, 1, 0, 0, 0},   {0.01608, 0, 0, 2, 0, 0},    {0.01039, 0, 0, 0, 2, 0},
    {0.00739, 1, -1, 1, 0, 0}, {-0.00514, 1, 1, 1, 0, 0},  {0.00208, 2, 2, 0, 0, 0},    {-0.00111, 0, 0, 1, -2, 0},
    {-0.00057, 0, 0, 1, 2, 0}, {0.00056, 1, 1, 2, 0, 0},   {-0.00042, 0, 0, 3, 0, 0},   {0.00042, 1, 1, 0, 2, 0},
    {0.00038, 1, 1, 0, -2, 0}, {-0.00024, 1, -1, 2, 0, 0}, {-0.00017, 0, 0, 0, 0, 1},   {-0.00007, 0, 2, 1, 0, 0},
    {0.00004, 0, 0, 2, -2, 0}, {0.00004, 0, 3, 0, 0, 0},   {0.00003, 0, 1, 1, -2, 0},   {0.00003, 0, 0, 2, 2, 0},
    {-0.00003, 0, 1, 1, 2, 0}, {0.00003, 0, -1, 1, 2, 0},  {-0.00002, 0, -1, 1, -2, 0}, {-0.00002, 0, 1, 3, 0, 0},
    {0.00002, 0, 0, 4, 0, 0},
};
static_assert(std::size(kNewMoonTerms) == 25);

// Paired by index with the angles a[] in lunar_new_moon_jde; reordering one array alone would give
// wrong amplitudes without any error.
constexpr double kPlanetaryCoefficients[14] = {0.000325, 0.000165, 0.000164, 0.000126, 0.000110, 0.000062, 0.000060,
                                               0.000056, 0.000047, 0.000042, 0.000040, 0.000037, 0.000035, 0.000023};

// The status of lunar_day_number is dropped, so only valid dates may be passed; the callers here
// ask just for 1 January.
int32_t jdn_of(int32_t year, int32_t month, int32_t day) {
    LunarYmd date{year, month, day};
    int32_t jdn = 0;
    lunar_day_number(&date, &jdn);
    return jdn;
}

// Coefficients run from the constant term upwards. With t = 2 and {1, 3, 5} the sum goes 1, 7, 27
// as the powers 1, 2, 4 are applied.
double poly(double t, std::initializer_list<double> c) {
    double sum = 0.0, power = 1.0;
    for (double k : c) {
        sum += k * power;
        power *= t;
    }
    return sum;
}

} // namespace

// Returns degrees for a Julian day in dynamical time, or NaN outside the range. The series place
// the Earth as seen from the Sun; the result is turned around and then corrected for nutation and
// aberration.
double lunar_sun_longitude(double x) {
    if (!in_model_range(x)) return kNaN;
    // The series count in thousands of Julian years and the polynomials below in centuries, hence
    // two time scales. For x = 2488070 tau is 0.1 and t is 1.
    const double tau = (x - 2451545.0) / 365250.0;
    const double t = 10.0 * tau;
    double l = 0.0, power = 1.0;
    for (const Series& s : kSeries) {
        double sum = 0.0;
        for (size_t i = 0; i < s.count; i++) sum += s.terms[i].a * std::cos(s.terms[i].b + s.terms[i].c * tau);
        l += sum * power;
        power *= tau;
    }
    // Converts to radians, then to degrees. Adding 180 changes the Earth's direction from the Sun
    // into the Sun's direction from the Earth.
    l = l * 1e-8 * 180.0 / kPi + 180.0;
    const double omega = 125.04452 - 1934.136261 * t + 0.0020708 * t * t + t * t * t / 450000.0;
    const double l0 = 280.4665 + 36000.7698 * t;
    const double lp = 218.3165 + 481267.8813 * t;
    // Nutation in longitude, in arcseconds, from the Moon's node and the mean longitudes of Sun
    // and Moon.
    const double dpsi = -17.20 * std::sin(radians(omega)) - 1.32 * std::sin(radians(2 * l0)) -
                        0.23 * std::sin(radians(2 * lp)) + 0.21 * std::sin(radians(2 * omega));
    // Eccentricity, mean anomaly and true anomaly serve only to get the distance r, which scales
    // the aberration below.
    const double e = 0.016708634 - 0.000042037 * t - 0.0000001267 * t * t;
    const double m = 357.52911 + 35999.05029 * t - 0.0001537 * t * t;
    const double nu = m + (1.914602 - 0.004817 * t - 0.000014 * t * t) * std::sin(radians(m)) +
                      (0.019993 - 0.000101 * t) * std::sin(radians(2 * m)) + 0.000289 * std::sin(radians(3 * m));
    const double r = 1.000001018 * (1 - e * e) / (1 + e * std::cos(radians(nu)));
    // The corrections are in arcseconds, hence the division by 3600. At r = 1 aberration takes
    // away about 0.0057 degree.
    double lambda = l + (dpsi - 0.09033 - 20.4898 / r) / 3600.0;
    lambda = std::fmod(lambda, 360.0);
    // fmod keeps the sign of its argument, and dates well before 2000 give a negative sum: -30
    // becomes 330.
    if (lambda < 0) lambda += 360.0;
    return lambda;
}

// k counts lunations from the new moon of 6 January 2000, which is k = 0. The accepted span runs
// from about 1595 to 3004, and the result is in dynamical time, so ΔT has to come off before a
// civil day is taken.
double lunar_new_moon_jde(int32_t k) {
    if (k < -5000 || k > 12420) return kNaN;
    const double kk = k;
    const double t = kk / 1236.85;
    const double t2 = t * t, t3 = t2 * t, t4 = t3 * t;
    // The mean new moon, as if both orbits were even. The sums below move it to the true one, by
    // up to roughly half a day.
    double jde = 2451550.09766 + 29.530588861 * kk + 0.00015437 * t2 - 0.000000150 * t3 + 0.00000000073 * t4;
    const double m = 2.5534 + 29.1053567 * kk - 0.0000014 * t2 - 0.00000011 * t3;
    const double mp = 201.5643 + 385.81693528 * kk + 0.0107582 * t2 + 0.00001238 * t3 - 0.000000058 * t4;
    const double f = 160.7108 + 390.67050284 * kk - 0.0016118 * t2 - 0.00000227 * t3 + 0.000000011 * t4;
    const double om = 124.7746 - 1.56375588 * kk + 0.0020672 * t2 + 0.00000215 * t3;
    const double e = 1 - 0.002516 * t - 0.0000074 * t2;
    for (const MoonTerm& term : kNewMoonTerms) {
        double factor = term.coefficient;
        // The power of e comes from the table and can't be derived from m: the row with m = 3 has
        // e_power 0.
        for (int i = 0; i < term.e_power; i++) factor *= e;
        jde += factor * std::sin(radians(term.m * m + term.mp * mp + term.f * f + term.om * om));
    }
    const double a[14] = {299.77 + 0.107408 * kk - 0.009173 * t2,
                          251.88 + 0.016321 * kk,
                          251.83 + 26.651886 * kk,
                          349.42 + 36.412478 * kk,
                          84.66 + 18.206239 * kk,
                          141.74 + 53.303771 * kk,
                          207.14 + 2.453732 * kk,
                          154.84 + 7.30686 * kk,
                          34.52 + 27.261239 * kk,
                          207.19 + 0.121824 * kk,
                          291.34 + 1.844379 * kk,
                          161.72 + 24.198154 * kk,
                          239.56 + 25.513099 * kk,
                          331.55 + 3.592518 * kk};
    for (int i = 0; i < 14; i++) jde += kPlanetaryCoefficients[i] * std::sin(radians(a[i]));
    return jde;
}

// Returns ΔT in seconds. The date is first turned into a decimal year, then the polynomial fitted
// to that span is evaluated.
double lunar_delta_t(double x) {
    if (!in_model_range(x)) return kNaN;
    LunarYmd civil{};
    // Julian days begin at noon, so half a day is added to change the number at midnight:
    // 2451544.5 gives 2451545, 1 January 2000.
    if (lunar_date_from_day_number(static_cast<int32_t>(std::floor(x + 0.5)), &civil) != kLunarOk) return kNaN;
    const int32_t start = jdn_of(civil.year, 1, 1);
    const int32_t next = jdn_of(civil.year + 1, 1, 1);
    // Days elapsed over the true length of the year. Midnight at the start of 1 July 2000 is 182 /
    // 366, so y is about 2000.497.
    const double y = civil.year + (x + 0.5 - start) / static_cast<double>(next - start);
    // The spans are tested in ascending order, so each test needs only its upper limit. Every
    // polynomial has its own origin year, and its t or u is meaningless in another branch.
    if (y < 1600) {
        const double u = (y - 1000) / 100;
        return poly(u, {1574.2, -556.01, 71.23472, 0.319781, -0.8503463, -0.005050998, 0.0083572073});
    }
    if (y < 1700) {
        const double t = y - 1600;
        return 120 - 0.9808 * t - 0.01532 * t * t + t * t * t / 7129;
    }
    if (y < 1800) {
        const double t = y - 1700;
        return poly(t, {8.83, 0.1603, -0.0059285, 0.00013336, -1.0 / 1174000});
    }
    if (y < 1860) {
        const double t = y - 1800;
        return poly(t,
                    {13.72, -0.332447, 0.0068612, 0.0041116, -0.00037436, 0.0000121272, -0.0000001699, 0.000000000875});
    }
    if (y < 1900) {
        const double t = y - 1860;
        return poly(t, {7.62, 0.5737, -0.251754, 0.01680668, -0.0004473624, 1.0 / 233174});
    }
    if (y < 1920) {
        const double t = y - 1900;
        return poly(t, {-2.79, 1.494119, -0.0598939, 0.0061966, -0.000197});
    }
    if (y < 1941) {
        const double t = y - 1920;
        return poly(t, {21.20, 0.84493, -0.076100, 0.0020936});
    }
    if (y < 1961) {
        const double t = y - 1950;
        return 29.07 + 0.407 * t - t * t / 233 + t * t * t / 2547;
    }
    if (y < 1986) {
        const double t = y - 1975;
        return 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
    }
    if (y < 2005) {
        const double t = y - 2000;
        return poly(t, {63.86, 0.3345, -0.060374, 0.0017275, 0.000651814, 0.00002373599});
    }
    if (y < 2050) {
        const double t = y - 2000;
        // For y = 2010 this is 62.92 + 3.22 + 0.56, about 66.7 seconds.
        return 62.92 + 0.32217 * t + 0.005589 * t * t;
    }
    const double u = (y - 1820) / 100;
    // The extra term joins the parabola to the span before it. At 2050 it gives 149.28 - 56.28 =
    // 93.0, matching the previous formula, and it fades to 0 at 2150.
    if (y < 2150) return -20 + 32 * u * u - 0.5628 * (2150 - y);
    return -20 + 32 * u * u;
}

// Finds when the Sun reaches the longitude for the first time from 1 January of the year, by
// estimating the date, bracketing it and bisecting.
double lunar_solar_term_jde(int32_t year, double longitude) {
    if (year < 1598 || year > 3002) return kNaN;
    // Leaves 0, 30, and so on up to 330. The negated comparison also turns NaN away.
    if (!(longitude >= 0 && longitude <= 359) || std::fmod(longitude, 30.0) != 0.0) return kNaN;
    // Brings a difference into the range above -180 up to 180, so that it changes sign smoothly at
    // the target. For longitude 0, a Sun at 359.9 counts as -0.1 and not as far past.
    const auto wrap = [](double d) {
        d = std::fmod(d, 360.0);
        if (d <= -180.0) d += 360.0;
        if (d > 180.0) d -= 360.0;
        return d;
    };
    const double j0 = jdn_of(year, 1, 1) - 0.5;
    const double l0 = lunar_sun_longitude(j0);
    if (std::isnan(l0)) return kNaN;
    // Degrees still to travel. With the Sun near 280 on 1 January, longitude 0 is 80 degrees
    // ahead, so the guess lies about 81 days into the year.
    double ahead = std::fmod(longitude - l0, 360.0);
    if (ahead < 0) ahead += 360.0;
    const double guess = j0 + ahead * 365.2422 / 360.0;
    // The Sun's uneven speed puts the true moment a few days off the even-motion guess, hence the
    // margin.
    double lo = guess - 8, hi = guess + 8;
    const double dlo = wrap(lunar_sun_longitude(lo) - longitude);
    const double dhi = wrap(lunar_sun_longitude(hi) - longitude);
    // Bisection needs the Sun short of the target at lo and past it at hi. Written negated, the
    // tests also catch NaN from either end.
    if (!(dlo <= 0) || !(dhi >= 0)) return kNaN;
    // The 16 day span falls below 1e-8 day, under a millisecond, after 31 halvings; the limit of
    // 40 guarantees an end.
    for (int i = 0; i < 40 && hi - lo >= 1e-8; i++) {
        const double mid = (lo + hi) / 2;
        const double lambda = lunar_sun_longitude(mid);
        if (std::isnan(lambda)) return kNaN;
        if (wrap(lambda - longitude) < 0)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}
