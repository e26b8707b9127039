/*
 * Converts a colour both ways: SetRGB derives hue, lightness and saturation from the largest and
 * smallest component, and GetRGB rebuilds red, green and blue by reading one piecewise curve,
 * HueComponent, at three hues 120 degrees apart.
 */
#include "foundation/IMGColor.hpp"

#include <algorithm>

namespace IMG {

namespace {

double HueComponent(double p, double q, double h)
{
    while (h < 0.0)
        h += 360.0;
    while (h >= 360.0)
        h -= 360.0;
    if (h < 60.0)
        return p + (q - p) * h / 60.0;
    if (h < 180.0)
        return q;
    if (h < 240.0)
        return p + (q - p) * (240.0 - h) / 60.0;
    return p;
}

}  // namespace

void Color::SetRGB(double r, double g, double b)
{
    const double M = std::max({r, g, b});
    const double m = std::min({r, g, b});
    lightness = (M + m) / 2.0;
    if (M == m) {
        saturation = 0.0;
        hue = 0.0;
        return;
    }
    // M and m differ here, so neither divisor is 0 for components in 0 to 1.
    saturation = lightness < 0.5 ? (M - m) / (M + m) : (M - m) / (2.0 - M - m);
    double sixths = 0.0;
    // A later test wins when two components share the maximum.
    if (r == M)
        sixths = (g - b) / (M - m);
    if (g == M)
        sixths = (b - r) / (M - m) + 2.0;
    if (b == M)
        sixths = (r - g) / (M - m) + 4.0;
    hue = sixths * 60.0;
    // Red 1, green 0, blue 0.5 gives sixths = -0.5, so -30 degrees, which becomes 330.
    if (hue < 0.0)
        hue += 360.0;
}

void Color::GetRGB(double& r, double& g, double& b) const
{
    if (saturation == 0.0) {
        r = g = b = lightness;
        return;
    }
    const double q = lightness <= 0.5 ? lightness * (1.0 + saturation) : lightness + saturation - lightness * saturation;
    const double p = 2.0 * lightness - q;
    r = HueComponent(p, q, hue + 120.0);
    g = HueComponent(p, q, hue);
    b = HueComponent(p, q, hue - 120.0);
}

}  // namespace IMG
