// A colour kept as hue (degrees, 0 up to 360), lightness and saturation (0 to 1), built from and
// converted back to red, green and blue in 0 to 1.
#pragma once

namespace IMG {

class Color {
public:
    double hue = 0.0;
    double lightness = 0.0;
    double saturation = 0.0;

    Color() = default;
    Color(double r, double g, double b) { SetRGB(r, g, b); }

    void SetRGB(double r, double g, double b);
    void GetRGB(double& r, double& g, double& b) const;
};

}  // namespace IMG
