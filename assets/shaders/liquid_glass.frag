#version 330 core
// Liquid glass: a pane's backdrop from its atlas slot, refracted toward the
// inside near the edge, saturated, brightened and tinted, with the edge
// highlight, edge shade, press glow and rim shine; nothing outside the shape.
// Reads 281 floats from u (packed four to a vec4), in this order:
//  0-1 atlas size, 2-3 -pane origin, 4-5 1, 6-13 main sampling, 14 1/(dpr s),
//  15 frost, 16-23 haze sampling, 24 haze, 25-28 flat tint, 29-30 size,
//  31 edge width, 32 blur, 33-36 radii, 37-84 corner curves, 85 refraction,
//  86 saturation, 87 brightness, 88-91 tint, 92 highlight, 93 highlight
//  width, 94 bend, 95-96 glow centre, 97 glow strength, 98 lightness,
//  99 glow radius, 100 glow bias, 101 edge shade, 102 spread, 103 spread
//  blur, 104-106 details, 107 edge shade end, 108 shape kind, 109-172
//  profile, 173-212 rim, 213-280 goo.
uniform sampler2D uAtlas;
uniform vec4 u[71];
uniform vec2 uPixels;
in vec2 vUv;
out vec4 fragColor;

float U(int i) { return u[i >> 2][i & 3]; }

float roundedBox(vec2 q, vec2 hs, vec4 r) {
  float rr = q.x < 0.0 ? (q.y < 0.0 ? r.x : r.w) : (q.y < 0.0 ? r.y : r.z);
  rr = min(rr, min(hs.x, hs.y));
  vec2 k = abs(q) - hs + rr;
  return min(max(k.x, k.y), 0.0) + length(max(k, 0.0)) - rr;
}

float profileDistance(vec2 q) {
  float stepA = 6.283185307179586 / 64.0;
  float a = atan(q.y, q.x);
  if (a < 0.0) a += 6.283185307179586;
  float f = a / stepA;
  int i = int(floor(f)) & 63;
  int j = (i + 1) & 63;
  float radius = mix(U(109 + i), U(109 + j), fract(f));
  return length(q) - radius;
}

// Signed distance to the pane's outline, negative inside, logical pixels.
float shapeDistance(vec2 p) {
  vec2 size = vec2(U(29), U(30));
  vec2 hs = size * 0.5;
  vec2 q = p - hs;
  float kind = U(108);
  if (kind > 0.5 && kind < 1.5) return profileDistance(q);
  if (kind > 1.5) return roundedBox(q, hs, vec4(min(hs.x, hs.y)));
  return roundedBox(q, hs, vec4(U(33), U(34), U(35), U(36)));
}

vec4 sampleSlot(vec2 p, int at) {
  vec2 texel = vec2((p.x - U(at)) / U(at + 2), (p.y - U(at + 1)) / U(at + 3));
  texel = clamp(texel, vec2(U(at + 4), U(at + 5)), vec2(max(U(at + 4), U(at + 6)), max(U(at + 5), U(at + 7))));
  return texture(uAtlas, texel / vec2(max(U(0), 1.0), max(U(1), 1.0)));
}

// The rim's light along the outline: 8 turn angles from straight up,
// clockwise, with their light, mirrored about both axes.
float rimLight(vec2 q, float inward) {
  float a = atan(q.x, -q.y);
  a = abs(a);
  if (a > 1.5707963267948966) a = 3.141592653589793 - a;
  float lit = U(181);
  for (int i = 1; i < 8; ++i) {
    float a0 = U(173 + i - 1), a1 = U(173 + i);
    if (a >= a0 && a <= a1) {
      float t = a1 > a0 ? (a - a0) / (a1 - a0) : 0.0;
      lit = mix(U(181 + i - 1), U(181 + i), t);
    }
  }
  if (a > U(180)) lit = U(188);
  float band = 0.0;
  for (int i = 11; i >= 0; --i)
    if (inward <= U(189 + i)) band = U(201 + i);
  return lit * band;
}

void main() {
  vec2 size = vec2(U(29), U(30));
  vec2 p = vUv * size;
  float px = size.x / max(uPixels.x, 1.0);
  float d = shapeDistance(p);
  float coverage = clamp(0.5 - d / px, 0.0, 1.0);
  if (coverage <= 0.0) {
    fragColor = vec4(0.0);
    return;
  }
  vec2 e = vec2(0.5, 0.0);
  vec2 n = vec2(shapeDistance(p + e.xy) - shapeDistance(p - e.xy), shapeDistance(p + e.yx) - shapeDistance(p - e.yx));
  n = length(n) > 1e-5 ? normalize(n) : vec2(0.0);
  float inward = max(-d, 0.0);
  float edge = clamp(inward / max(U(31), 1.0), 0.0, 1.0);

  // Refraction: near the edge the backdrop is drawn from further inside.
  float bend = 1.0 - (1.0 - edge) * (1.0 - edge) * (1.0 - edge);
  vec2 at = p - n * U(85) * 0.35 * (1.0 - bend);
  at = size * 0.5 + (at - size * 0.5) * (1.0 - U(94) * (1.0 - edge));

  vec4 c = sampleSlot(at, 6);
  if (U(24) > 0.0) c = mix(c, sampleSlot(at, 16), clamp(U(24), 0.0, 1.0));
  // Flat veil tint, straight alpha, over the backdrop.
  float fa = clamp(U(28), 0.0, 1.0);
  c = c * (1.0 - fa) + vec4(vec3(U(25), U(26), U(27)) * fa, fa);
  // Saturation about Rec. 709 luma, then brightness.
  float luma = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
  c.rgb = max(mix(vec3(luma), c.rgb, U(86)) * U(87), 0.0);
  // The style's tint over it.
  float ta = clamp(U(91), 0.0, 1.0);
  c = c * (1.0 - ta) + vec4(vec3(U(88), U(89), U(90)) * ta, ta);
  c.rgb += vec3(U(98) * 0.06 * (1.0 - edge)) * c.a;
  // Edge highlight, brighter toward the top-left and bottom-right.
  float hw = max(U(93), 0.01);
  float rim = (1.0 - smoothstep(0.0, hw, inward)) * U(92);
  rim *= 0.55 + 0.45 * abs(dot(n, vec2(-0.70710678, -0.70710678)));
  c.rgb += vec3(rim) * c.a;
  // Dark edge line, from the top's shade to the bottom's.
  float shade = mix(U(101), U(107), vUv.y) * 0.3 * (1.0 - smoothstep(0.0, 1.2, inward));
  c.rgb *= 1.0 - clamp(shade, 0.0, 1.0);
  // Press glow.
  float gr = max(U(99), 1.0);
  float g = U(97) * exp(-dot(p - vec2(U(95), U(96)), p - vec2(U(95), U(96))) / (gr * gr)) + U(100) * U(97);
  c.rgb += vec3(g) * c.a;
  // Rim shine just inside the outline.
  c.rgb += vec3(rimLight(p - size * 0.5, inward)) * c.a;
  c.rgb = min(c.rgb, vec3(c.a));
  fragColor = c * coverage;
}
