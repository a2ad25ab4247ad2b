// Ink sparkle: a soft ring of the ink colour with glittering turbulence.
// Reads 28 floats, in this order:
//  0-3 colour (straight alpha), 4 ring opacity, 5 glitter opacity, 6 blur,
//  7 radius share, 8-9 centre (px), 10 maximum radius (px), 11-12 1/size,
//  13-14 noise scale, 15 noise phase, 16-21 turbulence circles,
//  22-27 rotations (cos, sin) of the three noise octaves.
#ifdef GL_ES
precision highp float;
#endif

uniform float u[28];
varying vec2 vPos;  // pixels from the top left

float hash21(vec2 p) {
  p = fract(p * vec2(123.34, 456.21));
  p += dot(p, p + 45.32);
  return fract(p.x * p.y);
}

vec2 rotate(vec2 p, vec2 cs) { return vec2(cs.x * p.x - cs.y * p.y, cs.y * p.x + cs.x * p.y); }

float turbulence(vec2 uv) {
  vec2 c1 = vec2(u[16], u[17]);
  vec2 c2 = vec2(u[18], u[19]);
  vec2 c3 = vec2(u[20], u[21]);
  float a = 0.5 + 0.5 * sin(length(rotate(uv, vec2(u[22], u[23])) - c1) * 11.0);
  float b = 0.5 + 0.5 * sin(length(rotate(uv, vec2(u[24], u[25])) - c2) * 17.0);
  float c = 0.5 + 0.5 * sin(length(rotate(uv, vec2(u[26], u[27])) - c3) * 23.0);
  return (a + b + c) / 3.0;
}

void main() {
  vec4 colour = vec4(u[0], u[1], u[2], u[3]);
  float radius = u[7] * u[10];
  vec2 centre = vec2(u[8], u[9]);
  float d = distance(vPos, centre);
  float feather = max(u[6], 0.001) * max(u[10] * 0.12, 1.0);

  // A soft disc whose rim is a little denser than its inside.
  float disc = 1.0 - smoothstep(radius - feather, radius + feather, d);
  float rim = exp(-pow((d - radius) / feather, 2.0));
  float ring = clamp(disc * 0.75 + rim * 0.5, 0.0, 1.0);

  // Glitter: sparse bright cells, gated by the turbulence field.
  vec2 uv = vPos * vec2(u[11], u[12]);
  vec2 cell = floor(vPos * vec2(u[13], u[14]) * 24.0);
  float n = hash21(cell + floor(u[15] * 1000.0));
  float t = turbulence(uv);
  float glitter = step(0.86, n) * smoothstep(0.35, 0.75, t) * disc;

  float alpha = colour.a * clamp(ring * u[4] + glitter * u[5], 0.0, 1.0);
  gl_FragColor = vec4(colour.rgb * alpha, alpha);
}
