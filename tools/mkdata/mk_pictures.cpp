// The sample pictures and textures: PNG files drawn from code (gradients, tiles, simple shapes),
// written enciphered under the names the theme loader and the menus read.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "tools/mkdata/mkdata.h"

namespace {

// A picture of w x h, each pixel from f(x, y) with x, y in 0..1 at the pixel centre.
TBytes Picture(int w, int h, bool alpha, const std::function<TPixel(double, double)>& f) {
  return DrawPicture(w, h, alpha, [&](double x, double y) { return f(x / w, y / h); });
}

// Darkens towards the edges of the unit square: a raised tile.
double Bevel(double x, double y, double width) {
  double d = std::min(std::min(x, 1 - x), std::min(y, 1 - y));
  return d < width ? 0.65 + 0.35 * d / width : 1.0;
}

TPixel Sky(double y) {  // y 0 at the zenith, 1 at the horizon
  return Blend({40, 80, 170}, {190, 215, 240}, std::pow(y, 1.6));
}

double Cloud(double x, double y) {
  double c = 0;
  const double blobs[][3] = {{0.2, 0.55, 0.12}, {0.32, 0.5, 0.1}, {0.7, 0.62, 0.14}, {0.82, 0.58, 0.09}};
  for (auto& b : blobs) {
    double dx = (x - b[0]) / b[2], dy = (y - b[1]) / (b[2] * 0.45);
    c = std::max(c, 1 - (dx * dx + dy * dy));
  }
  return std::clamp(c, 0.0, 1.0);
}

}  // namespace

TPixel GoalMarkerPicture(double x, double y) {
  // One square of the marker: white under the goal's colour, with a dark edge that outlines the
  // marker along its length and ticks it off across, so it reads on light and dark grounds.
  const double edge = std::min(std::min(x, 1 - x), std::min(y, 1 - y));
  return edge < 0.12 ? TPixel{30, 30, 30, 255} : TPixel{255, 255, 255, 255};
}

TPixel Blend(const TPixel& p, const TPixel& q, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

TPixel Shade(const TPixel& p, double k) { return {p.r * k, p.g * k, p.b * k, p.a}; }

TBytes DrawPicture(int w, int h, bool alpha, const std::function<TPixel(double, double)>& f) {
  const int n = alpha ? 4 : 3;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * n);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TPixel c = f(x + 0.5, y + 0.5);
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * n];
      p[0] = static_cast<std::uint8_t>(std::clamp(c.r, 0.0, 255.0));
      p[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0.0, 255.0));
      p[2] = static_cast<std::uint8_t>(std::clamp(c.b, 0.0, 255.0));
      if (alpha) p[3] = static_cast<std::uint8_t>(std::clamp(c.a, 0.0, 255.0));
    }
  return EncodePng(w, h, n, px);
}

TBytes EncodePng(int width, int height, int channels, const std::vector<std::uint8_t>& pixels) {
  TBytes out;
  auto sink = [](void* ctx, void* data, int size) {
    auto* o = static_cast<TBytes*>(ctx);
    auto* b = static_cast<std::uint8_t*>(data);
    o->insert(o->end(), b, b + size);
  };
  if (!stbi_write_png_to_func(sink, &out, width, height, channels, pixels.data(), width * channels))
    throw std::runtime_error("cannot encode a PNG picture");
  return out;
}

void WritePictures(TDataWriter& w) {
  // The picture every missing menu picture falls back to: a dusk gradient with a diagonal weave.
  w.WriteAsset("GRAPHICS\\DEFAULT.H4G", Picture(512, 384, false, [](double x, double y) {
    TPixel c = Blend({25, 35, 80}, {20, 110, 120}, y);
    double weave = 0.5 + 0.5 * std::sin((x + y) * 40) * std::sin((x - y) * 40);
    c = Blend(c, {60, 150, 170}, 0.18 * weave);
    double frame = std::min(std::min(x, 1 - x), std::min(y, 1 - y));
    return frame < 0.02 ? TPixel{200, 190, 120} : c;
  }));

  // Theme PLASTIC and the common fall-backs.
  auto sockle = Picture(128, 128, false, [](double x, double y) {
    double tx = std::fmod(x * 4, 1.0), ty = std::fmod(y * 4 + (std::fmod(std::floor(x * 4), 2) * 0.5), 1.0);
    bool mortar = tx < 0.06 || ty < 0.06;
    TPixel stone = Shade(Blend({150, 150, 160}, {120, 118, 130}, 0.5 + 0.5 * std::sin(x * 23 + y * 7)), Bevel(tx, ty, 0.15));
    return mortar ? TPixel{70, 68, 75} : stone;
  });
  // A deep green, so that the head-up texts (white) read on it and the glass stones stand out.
  auto ground = Picture(128, 128, false, [](double x, double y) {
    bool dark = (static_cast<int>(x * 8) + static_cast<int>(y * 8)) % 2 != 0;
    TPixel c = dark ? TPixel{38, 78, 40} : TPixel{52, 98, 48};
    return Shade(c, 0.85 + 0.15 * std::sin(x * 6.28) * std::cos(y * 6.28));
  });
  w.WriteAsset("TEXTURES\\PLASTIC\\Sockle.H4G", sockle);
  w.WriteAsset("TEXTURES\\Sockle.H4G", sockle);
  w.WriteAsset("TEXTURES\\PLASTIC\\Ground.H4G", ground);
  w.WriteAsset("TEXTURES\\Ground.H4G", ground);

  // Stones: a raised tile, neutral beige and plain white; the sphere map: a lit ball.
  auto tile = [](TPixel base) {
    return [base](double x, double y) { return Shade(Blend(base, Shade(base, 0.85), y), Bevel(x, y, 0.12)); };
  };
  w.WriteAsset("TEXTURES\\STONES\\NEUTRAL.H4G", Picture(64, 64, false, tile({225, 205, 170})));
  w.WriteAsset("TEXTURES\\STONES\\DEFAULT.H4G", Picture(64, 64, false, tile({245, 245, 245})));
  // Glass: clear and nearly white (the glass look multiplies it with what lies behind the
  // stone), a darker blue rim along the edges that outlines it on light grounds, and a diagonal sheen.
  w.WriteAsset("TEXTURES\\STONES\\GLASS.H4G", Picture(64, 64, false, [](double x, double y) {
    const double edge = std::min(std::min(x, 1 - x), std::min(y, 1 - y));
    const double sheen = std::exp(-std::pow((x + y - 0.8) / 0.12, 2));
    TPixel c = Blend({225, 240, 255}, {255, 255, 255}, sheen);
    return edge < 0.13 ? TPixel{110, 140, 185} : c;
  }));
  w.WriteAsset("TEXTURES\\STONES\\SPHERE.H4G", Picture(128, 128, false, [](double x, double y) {
    double d = std::hypot(x - 0.35, y - 0.3);
    return Blend({255, 255, 255}, {40, 60, 110}, d * 1.6);
  }));

  // Sky box DEFAULT: four sides with clouds, a clear top, a dark bottom.
  const char* sides[] = {"N", "E", "S", "W"};
  for (int i = 0; i < 4; ++i) {
    double shift = i * 0.25;
    w.WriteAsset(std::string("TEXTURES\\SKYBOX\\DEFAULT") + sides[i] + ".H4G",
                 Picture(256, 256, false, [shift](double x, double y) {
                   return Blend(Sky(y), {250, 250, 250}, 0.8 * Cloud(std::fmod(x + shift, 1.0), y));
                 }));
  }
  w.WriteAsset("TEXTURES\\SKYBOX\\DEFAULTU.H4G", Picture(128, 128, false, [](double, double) { return Sky(0); }));
  w.WriteAsset("TEXTURES\\SKYBOX\\DEFAULTD.H4G", Picture(128, 128, false, [](double x, double y) {
    return Blend({70, 80, 70}, {40, 45, 40}, std::hypot(x - 0.5, y - 0.5) * 2);
  }));

  // Sky box ZERO, the sky of a level that names none: a clear dusk, the sun's glow on the west
  // side, a starless top and a dark bottom; ".H4P" faces.
  for (int i = 0; i < 4; ++i) {
    double glow = i == 3 ? 1.0 : i == 1 ? 0.2 : 0.5;
    w.WriteAsset(std::string("TEXTURES\\SKYBOX\\ZERO") + sides[i] + ".H4P",
                 Picture(128, 128, false, [glow](double x, double y) {
                   TPixel c = Blend({20, 30, 75}, {235, 150, 90}, glow * std::pow(y, 2.2));
                   return Blend(c, {255, 220, 160}, glow * 0.35 * std::exp(-std::pow((x - 0.5) * 4, 2)) * y);
                 }));
  }
  w.WriteAsset("TEXTURES\\SKYBOX\\ZEROU.H4P", Picture(64, 64, false, [](double, double) { return TPixel{20, 30, 75}; }));
  w.WriteAsset("TEXTURES\\SKYBOX\\ZEROD.H4P", Picture(64, 64, false, [](double x, double y) {
    return Blend({60, 45, 40}, {25, 20, 20}, std::hypot(x - 0.5, y - 0.5) * 2);
  }));

  // Sky picture PLASTIC and the sky picture fall-backs: a deep evening gradient with a low sun,
  // dark enough behind the head-up texts (white, top left) to read them.
  auto skyPicture = [](double sunX) {
    return [sunX](double x, double y) {
      double sun = std::hypot((x - sunX) * 2, y - 0.7);
      TPixel c = Blend({20, 40, 105}, {55, 90, 160}, std::pow(y, 1.6));
      return sun < 0.06 ? TPixel{255, 240, 190} : Blend(c, {255, 210, 150}, 0.5 - sun);
    };
  };
  w.WriteAsset("TEXTURES\\SKYPICS\\PLASTIC.H4G", Picture(512, 256, false, skyPicture(0.7)));
  w.WriteAsset("TEXTURES\\SKYPICS\\DEFAULT.H4P", Picture(512, 256, false, skyPicture(0.3)));
  // ICE (the glass level): a pale ground of frosted tiles with a blue grid that the glass stones
  // bend, and a pale sky; the head-up texts are dark on both.
  w.WriteAsset("TEXTURES\\ICE\\Ground.H4G", Picture(128, 128, false, [](double x, double y) {
    const double gx = std::fmod(x * 8, 1.0), gy = std::fmod(y * 8, 1.0);
    const bool line = gx < 0.08 || gy < 0.08;
    return line ? TPixel{120, 160, 200} : Blend({215, 232, 245}, {235, 245, 252}, 0.5 + 0.5 * std::sin(x * 9 + y * 5));
  }));
  w.WriteAsset("TEXTURES\\SKYPICS\\ICE.H4G", Picture(512, 256, false, [](double, double y) {
    return Blend({190, 215, 240}, {235, 242, 250}, y);
  }));
  // DUNE: a pale warm sky over the sand, under which the head-up texts are dark.
  w.WriteAsset("TEXTURES\\SKYPICS\\DUNE.H4G", Picture(512, 256, false, [](double, double y) {
    return Blend({225, 195, 140}, {245, 225, 180}, y);
  }));

  // Fixed assets: the black fade picture and the firework particle (a soft white dot).
  w.WriteAsset("TEXTURES\\BLACK.H4G", Picture(8, 8, false, [](double, double) { return TPixel{0, 0, 0}; }));
  w.WriteAsset("TEXTURES\\PARTICLE.H4P", Picture(32, 32, true, [](double x, double y) {
    double d = std::hypot(x - 0.5, y - 0.5) * 2;
    return TPixel{255, 255, 255, 255 * std::clamp(1 - d, 0.0, 1.0)};
  }));
  w.WriteAsset("TEXTURES\\AddOn.H4G", Picture(64, 64, false, [](double x, double y) {
    return std::fmod(x * 8 + y * 2, 2.0) < 1 ? TPixel{200, 120, 60} : TPixel{230, 170, 90};
  }));

  // Goal markers: the game tints them with the goal's colour (green minimum, red maximum) at
  // alpha 180, so the texture is white and opaque with a dark outline.
  w.WriteAsset("TEXTURES\\Min.H4P", Picture(64, 32, true, GoalMarkerPicture));
  w.WriteAsset("TEXTURES\\Max.H4P", Picture(64, 32, true, GoalMarkerPicture));
  w.WriteAsset("TEXTURES\\MinS.H4P", Picture(64, 32, true, GoalMarkerPicture));
  w.WriteAsset("TEXTURES\\MaxS.H4P", Picture(64, 32, true, GoalMarkerPicture));

  // The distortion offsets: slow waves in red and green around the middle value.
  w.WriteAsset("TEXTURES\\DISORT.H4G", Picture(128, 128, false, [](double x, double y) {
    return TPixel{128 + 60 * std::sin(y * 18.85), 128 + 60 * std::cos(x * 18.85), 128};
  }));

  // The exit pictures: three colour washes, and SPLASH.TXT with their times (seconds per
  // picture, seconds of the last, the last is not held).
  const TPixel washes[3][2] = {{{30, 40, 90}, {120, 170, 230}}, {{70, 30, 20}, {230, 160, 80}}, {{20, 60, 30}, {150, 220, 120}}};
  for (int n = 1; n <= 3; ++n) {
    const TPixel a = washes[n - 1][0], b = washes[n - 1][1];
    w.WriteAsset("GRAPHICS\\SPLASH" + std::to_string(n) + ".H4G", Picture(512, 384, false, [a, b](double x, double y) {
      double t = 0.5 + 0.5 * std::sin(x * 6.2832 + y * 3.1416);
      return Blend(Blend(a, b, y), b, 0.3 * t);
    }));
  }
  w.WriteLines("SPLASH.TXT", {"3", "2", "2", "FALSE"});

  // The level-set-solved screen's background of a set without its own: gold rays on dusk blue,
  // centred where the screen centres its lines (80 of 800 design pixels right of the middle).
  w.WriteAsset("GRAPHICS\\CONGR.H4G", Picture(512, 384, false, [](double x, double y) {
    const double centre = 0.6;
    double ray = 0.5 + 0.5 * std::sin(std::atan2(y - 1.1, x - centre) * 24);
    TPixel c = Blend({25, 35, 80}, {40, 90, 130}, y);
    c = Blend(c, {230, 180, 60}, 0.35 * ray * (1 - y));
    // a calm glow under the lines
    const double glow = std::exp(-std::pow((x - centre) / 0.3, 2)) * std::exp(-std::pow((y - 0.35) / 0.2, 2));
    return Blend(c, {20, 25, 50}, 0.55 * glow);
  }));
}
