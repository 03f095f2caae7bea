/*
 * Wraps the making, binding and deletion of GL programs, meshes, textures and framebuffers, and
 * generates the unit shapes that meshes are built from. The shape functions return vertices and
 * fill an index list without regard to winding; the Mesh constructor passes both through Wound
 * before the upload. LitFragment assembles shader text, and Program compiles and links what it is
 * given, logging failures. The bindings, active texture unit and viewport set here belong to the
 * GL context and stay in force after a call.
 */
#include "gl/Gl.h"

#include <cmath>

#include "engine/Log.h"

namespace tb::app::gl {
namespace {

// On failure the driver's message is logged, cut to fit the buffer, and the shader is deleted, so
// a caller that gets 0 has nothing to release.
GLuint Compile(const char* name, GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    engine::Log::Error(std::string("Window: shader ") + name + " does not compile: " + log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

constexpr float kPi = 3.14159265358979f;

// For unit vectors the steps fall at 60 and 90 degrees from the light. A dot of exactly 0.5 gives
// 0.82, because the test is strict.
const char* const kLightBands = R"(
float LightBands(vec3 n, vec3 light) {
  float l = dot(n, light);
  return l > 0.5 ? 1.0 : (l > 0.0 ? 0.82 : 0.66);
}
)";

// `rim` is 0 where the surface faces the eye and 1 where it is edge-on. With glow 0 the band fades
// in over rim 0.67 to 0.75, with glow 1 or more over 0.47 to 0.55.
const char* const kGlow = R"(
vec4 Glow(vec4 colour, vec3 n, vec3 world, vec3 eye, float glow) {
  float rim = 1.0 - abs(dot(n, normalize(eye - world)));
  float edge = 0.75 - 0.2 * min(glow, 1.0);
  float band = smoothstep(edge - 0.08, edge, rim);
  return vec4(mix(colour.rgb, vec3(0.3, 1.0, 0.35), band), max(colour.a, band));
}
)";

}  // namespace

std::string LitFragment(const char* main, bool glowing) {
  // GLSL wants #version first, and the helpers must stand before the `main` text that calls them.
  return std::string("#version 330 core\n") + (glowing ? "#define GLOWING\n" : "") + kLightBands + (glowing ? kGlow : "") + main;
}

Program::Program(const char* name, const char* vertex, const char* fragment) {
  GLuint vs = Compile(name, GL_VERTEX_SHADER, vertex), fs = Compile(name, GL_FRAGMENT_SHADER, fragment);
  if (vs && fs) {
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      glGetProgramInfoLog(id_, sizeof log, nullptr, log);
      engine::Log::Error(std::string("Window: shader ") + name + " does not link: " + log);
      glDeleteProgram(id_);
      id_ = 0;
    }
  }
  // A shader still attached is only marked for deletion and lives until the program goes, so this
  // also suits a program that linked.
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
}

Program::~Program() {
  if (id_) glDeleteProgram(id_);
}

namespace {

/// Turns every triangle so that its corners run anticlockwise seen from the side its normals
/// face (the renderer culls the other side). Capsule corners count as stretched apart, since
/// the side between the caps has no height until the shader makes it.
std::vector<unsigned> Wound(const std::vector<Vertex>& v, std::vector<unsigned> idx) {
  // The caps are moved by 0.5 up or down for this test alone. Without that, a side triangle
  // between the two equator rings, both at y = 0, would have no area and no direction to compare.
  auto at = [&](const Vertex& p) { return engine::Vector3{p.x, p.y + p.cap * 0.5f, p.z}; };
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    const Vertex &a = v[idx[i]], &b = v[idx[i + 1]], &c = v[idx[i + 2]];
    engine::Vector3 e1 = at(b) - at(a), e2 = at(c) - at(a);
    engine::Vector3 n{a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz};
    // A negative dot means the corners run clockwise about their summed normals; swapping two of
    // them reverses that.
    if (engine::Vector3::Dot(engine::Vector3::Cross(e1, e2), n) < 0) std::swap(idx[i + 1], idx[i + 2]);
  }
  return idx;
}

}  // namespace

Mesh::Mesh(const std::vector<Vertex>& vertices, const std::vector<unsigned>& unwound)
    : count_(static_cast<GLsizei>(unwound.size())) {
  std::vector<unsigned> indices = Wound(vertices, unwound);
  glGenVertexArrays(1, &vao_);
  // Bound before the element buffer and the attribute pointers, since the vertex array records
  // both.
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &ebo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)), indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, nx)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, cap)));
  glBindVertexArray(0);
}

Mesh::~Mesh() {
  glDeleteBuffers(1, &ebo_);
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
}

void Mesh::Draw() const {
  glBindVertexArray(vao_);
  glDrawElements(GL_TRIANGLES, count_, GL_UNSIGNED_INT, nullptr);
}

// Indices are appended but count from 0 for the returned vertices, so the list should come in
// empty. Faces share no corners, because their normals differ: 24 vertices in all.
std::vector<Vertex> BoxVertices(std::vector<unsigned>& indices) {
  std::vector<Vertex> v;
  // Each face: its normal and two axes spanning it.
  const float faces[6][9] = {{1, 0, 0, 0, 1, 0, 0, 0, 1},  {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 1, 0, 0, 0, 1, 1, 0, 0},
                             {0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 1, 1, 0, 0, 0, 1, 0},   {0, 0, -1, 0, 1, 0, 1, 0, 0}};
  for (auto& f : faces) {
    unsigned base = static_cast<unsigned>(v.size());
    for (int c = 0; c < 4; ++c) {
      // Bit 0 of c picks the side along the first axis, bit 1 along the second. On the first face
      // c = 1 gives a = 0.5, b = -0.5 and the corner (0.5, 0.5, -0.5).
      float a = (c & 1) ? 0.5f : -0.5f, b = (c & 2) ? 0.5f : -0.5f;
      v.push_back({f[0] * 0.5f + f[3] * a + f[6] * b, f[1] * 0.5f + f[4] * a + f[7] * b, f[2] * 0.5f + f[5] * a + f[8] * b,
                   f[0], f[1], f[2], 0});
    }
    for (unsigned i : {0u, 1u, 3u, 0u, 3u, 2u}) indices.push_back(base + i);
  }
  return v;
}

// Rows of points run from the top pole to the bottom one. The sphere has 13 rows of 17 points;
// each capsule half has 7 rows, with row 6 in both.
std::vector<Vertex> SphereVertices(std::vector<unsigned>& indices, bool capsule) {
  const int rings = 12, segments = 16;
  std::vector<Vertex> v;
  // A capsule repeats the equator ring so each half can be moved along y on its own.
  for (int half = 0; half < (capsule ? 2 : 1); ++half) {
    int from = capsule ? half * rings / 2 : 0, to = capsule ? from + rings / 2 : rings;
    unsigned base = static_cast<unsigned>(v.size());
    for (int r = from; r <= to; ++r) {
      float phi = kPi * r / rings;  // 0 at the top
      // The seam column is stored twice (s = 0 and s = 16), so that a + 1 below reaches the next
      // column without wrapping.
      for (int s = 0; s <= segments; ++s) {
        float th = 2 * kPi * s / segments;
        float nx = std::sin(phi) * std::cos(th), ny = std::cos(phi), nz = std::sin(phi) * std::sin(th);
        v.push_back({nx * 0.5f, ny * 0.5f, nz * 0.5f, nx, ny, nz, capsule ? (half == 0 ? 1.0f : -1.0f) : 0.0f});
      }
    }
    for (int r = 0; r < to - from; ++r)
      for (int s = 0; s < segments; ++s) {
        unsigned a = base + r * (segments + 1) + s, b = a + segments + 1;
        for (unsigned i : {a, b, a + 1, a + 1, b, b + 1}) indices.push_back(i);
      }
  }
  if (capsule) {
    // The side between the two equator rings.
    unsigned upper = (rings / 2) * (segments + 1), lower = static_cast<unsigned>((rings / 2 + 1) * (segments + 1));
    // The upper half's equator starts at vertex 102 and its twin in the lower half at 119.
    for (int s = 0; s < segments; ++s) {
      unsigned a = upper + s, b = lower + s;
      for (unsigned i : {a, b, a + 1, a + 1, b, b + 1}) indices.push_back(i);
    }
  }
  return v;
}

std::vector<Vertex> CylinderVertices(std::vector<unsigned>& indices) {
  const int segments = 20;
  std::vector<Vertex> v;
  for (int s = 0; s <= segments; ++s) {
    float th = 2 * kPi * s / segments, x = std::cos(th), z = std::sin(th);
    v.push_back({x * 0.5f, 0.5f, z * 0.5f, x, 0, z, 0});
    v.push_back({x * 0.5f, -0.5f, z * 0.5f, x, 0, z, 0});
  }
  for (int s = 0; s < segments; ++s) {
    unsigned a = 2 * s;
    for (unsigned i : {a, a + 1, a + 2, a + 2, a + 1, a + 3}) indices.push_back(i);
  }
  for (float y : {0.5f, -0.5f}) {
    // The side takes 42 vertices, so the centres land at 42 and 64, each followed by 21 rim
    // points. Both fans run the same way round although their normals are opposite, so Wound has
    // to turn one.
    unsigned centre = static_cast<unsigned>(v.size());
    v.push_back({0, y, 0, 0, y * 2, 0, 0});
    for (int s = 0; s <= segments; ++s) {
      float th = 2 * kPi * s / segments;
      v.push_back({std::cos(th) * 0.5f, y, std::sin(th) * 0.5f, 0, y * 2, 0, 0});
    }
    for (int s = 0; s < segments; ++s)
      for (unsigned i : {centre, centre + 1 + s, centre + 2 + s}) indices.push_back(i);
  }
  return v;
}

std::vector<Vertex> QuadVertices(std::vector<unsigned>& indices) {
  // Replaces the list instead of appending. For 0, 1, 2 the edges (1, 0, 0) and (1, 0, 1) cross to
  // (0, -1, 0), against the upward normal, so Mesh stores 0, 2, 1.
  indices = {0, 1, 2, 0, 2, 3};
  return {{-0.5f, 0, -0.5f, 0, 1, 0, 0}, {0.5f, 0, -0.5f, 0, 1, 0, 0}, {0.5f, 0, 0.5f, 0, 1, 0, 0}, {-0.5f, 0, 0.5f, 0, 1, 0, 0}};
}

Texture::Texture(int width, int height, const unsigned char* rgba) : width_(width), height_(height) {
  for (size_t i = 3; i < static_cast<size_t>(width) * height * 4 && opaque_; i += 4) opaque_ = rgba[i] == 255;
  glGenTextures(1, &id_);
  glBindTexture(GL_TEXTURE_2D, id_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // No mipmaps are made, and GL's default minifying filter would need them.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

Texture::~Texture() { glDeleteTextures(1, &id_); }

void Texture::Bind(int unit) const {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, id_);
}

Target::~Target() { Release(); }

void Target::Release() {
  if (!fbo_) return;
  glDeleteFramebuffers(1, &fbo_);
  glDeleteTextures(static_cast<GLsizei>(color_.size()), color_.data());
  if (depth_) glDeleteTextures(1, &depth_);
  fbo_ = depth_ = 0;
  color_.clear();
}

void Target::Bind(int width, int height) {
  if (!fbo_ || width != width_ || height != height_) {
    Release();
    width_ = width;
    height_ = height;
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    color_.resize(colors_);
    glGenTextures(colors_, color_.data());
    std::vector<GLenum> buffers;
    for (int i = 0; i < colors_; ++i) {
      glBindTexture(GL_TEXTURE_2D, color_[i]);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, color_[i], 0);
      buffers.push_back(GL_COLOR_ATTACHMENT0 + i);
    }
    // A new framebuffer draws to attachment 0 only; this list lets fragment output i reach texture
    // i. The framebuffer remembers it, so once per storage is enough.
    glDrawBuffers(colors_, buffers.data());
    if (withDepth_) {
      glGenTextures(1, &depth_);
      glBindTexture(GL_TEXTURE_2D, depth_);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      engine::Log::Error("Window: an off-screen target is incomplete");
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // The viewport belongs to the context and not to the framebuffer, so it is set even when the
  // storage is reused.
  glViewport(0, 0, width, height);
}

// at() throws for an index outside the textures made, which includes any index before the first
// Bind.
void Target::BindColor(int index, int unit) const {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, color_.at(index));
}

void Target::BindDepth(int unit) const {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, depth_);
}

// Vertices 0, 1 and 2 give p = (0, 0), (2, 0) and (0, 2), hence the clip positions (-1, -1), (3,
// -1) and (-1, 3). On screen vUv then runs from 0 to 1 both ways.
const char* const kFullScreenVertex = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

FullScreen::FullScreen() { glGenVertexArrays(1, &vao_); }
FullScreen::~FullScreen() { glDeleteVertexArrays(1, &vao_); }

void FullScreen::Draw() const {
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace tb::app::gl
