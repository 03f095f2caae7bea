#pragma once
// Small owners of OpenGL objects (programs, meshes, textures, framebuffers) for the window's
// renderer. Every object must be made and dropped while the window's GL context is current.
#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "engine/Math.h"

namespace tb::app::gl {

/// The source of a lit fragment shader: the version line, the shared functions and `main`.
/// Shared: `float LightBands(vec3 n, vec3 light)`, the scene's two bands of light over a high
/// ambient share for the normal of the face seen and the direction towards the light; and, in
/// the program of glowing draws (`glowing`: GLOWING is defined), `vec4 Glow(vec4 colour, vec3 n,
/// vec3 world, vec3 eye, float glow)`, where the rim of a glowing body (its surface turning away
/// from the viewer at `eye`) shades into the glow colour and shows through a see-through body,
/// the band widening with the glow. Other draws leave those sums out of their fragments.
std::string LitFragment(const char* main, bool glowing);

/// A linked vertex + fragment program; invalid (id 0) after a compile error, which is logged.
class Program {
 public:
  Program(const char* name, const char* vertex, const char* fragment);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool valid() const { return id_ != 0; }
  void Use() const { glUseProgram(id_); }
  /// Uniform location by name (cached by GL; -1 when the program lacks it).
  GLint At(const char* uniform) const { return glGetUniformLocation(id_, uniform); }
  void Set(const char* u, int v) const { glUniform1i(At(u), v); }
  void Set(const char* u, float v) const { glUniform1f(At(u), v); }
  void Set(const char* u, engine::Vector2 v) const { glUniform2f(At(u), v.x, v.y); }
  void Set(const char* u, engine::Vector3 v) const { glUniform3f(At(u), v.x, v.y, v.z); }
  void Set(const char* u, engine::Color c) const { glUniform4f(At(u), c.r, c.g, c.b, c.a); }
  void Set(const char* u, const engine::Matrix4& m) const { glUniformMatrix4fv(At(u), 1, GL_FALSE, m.m); }

 private:
  GLuint id_ = 0;
};

/// Vertex layout of the scene meshes: position, normal and the capsule's half marker (-1 lower
/// cap, +1 upper cap, 0 elsewhere), which the vertex shader uses to stretch capsules without
/// squashing their caps.
struct Vertex {
  float x, y, z;
  float nx, ny, nz;
  float cap;
};

/// An indexed triangle mesh on the GPU.
class Mesh {
 public:
  Mesh(const std::vector<Vertex>& vertices, const std::vector<unsigned>& indices);
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;
  void Draw() const;

 private:
  GLuint vao_ = 0, vbo_ = 0, ebo_ = 0;
  GLsizei count_ = 0;
};

/// Unit primitives, each fitting the cube -0.5..0.5 (the quad lies in y = 0 facing +y).
std::vector<Vertex> BoxVertices(std::vector<unsigned>& indices);
std::vector<Vertex> SphereVertices(std::vector<unsigned>& indices, bool capsule);
std::vector<Vertex> CylinderVertices(std::vector<unsigned>& indices);
std::vector<Vertex> QuadVertices(std::vector<unsigned>& indices);

/// A 2D RGBA texture.
class Texture {
 public:
  /// From straight (not premultiplied) RGBA8 rows, top row first.
  Texture(int width, int height, const unsigned char* rgba);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  void Bind(int unit) const;
  int width() const { return width_; }
  int height() const { return height_; }
  /// Every texel is fully opaque (drawing it needs no blending).
  bool opaque() const { return opaque_; }

 private:
  GLuint id_ = 0;
  int width_ = 0, height_ = 0;
  bool opaque_ = true;
};

/// An off-screen target: `colors` RGBA8 colour textures and an optional depth texture, sized
/// on demand.
class Target {
 public:
  Target(int colors, bool withDepth) : colors_(colors), withDepth_(withDepth) {}
  ~Target();
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  /// Binds it for drawing at `width` x `height`, (re)making the storage when the size changed.
  void Bind(int width, int height);
  void BindColor(int index, int unit) const;
  void BindDepth(int unit) const;

 private:
  void Release();
  int colors_;
  bool withDepth_;
  GLuint fbo_ = 0, depth_ = 0;
  std::vector<GLuint> color_;
  int width_ = 0, height_ = 0;
};

/// Draws one triangle covering the target, for image passes whose vertex shader is
/// kFullScreenVertex (it makes the corners itself and hands `vUv` on).
class FullScreen {
 public:
  FullScreen();
  ~FullScreen();
  FullScreen(const FullScreen&) = delete;
  FullScreen& operator=(const FullScreen&) = delete;
  void Draw() const;

 private:
  GLuint vao_ = 0;  // core profiles draw only with a vertex array bound, even an empty one
};
extern const char* const kFullScreenVertex;

}  // namespace tb::app::gl
