/*
 * Draws one glass pane by running the built-in fragment program over an atlas image in an
 * offscreen OpenGL context and reading the pixels back. The first query builds the shared state
 * step by step; a step that fails returns early with the state unready, and from then on queries
 * answer zero or empty and drawing yields a null image. Each draw makes the context current,
 * uploads the atlas if it is a new one, renders into a temporary framebuffer and releases the
 * context again.
 */
#include "app/ui_toolkit/glass/glass_gpu.h"

#include "app/ui_toolkit/gl_driver_keep.h"
#include "app/ui_toolkit/gpu_context.h"

#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace quorvex::ui {
namespace {

constexpr const char* kGlassShaderPath = ":/packages/ormell_ui/shaders/liquid_glass.frag";

// Maps the unit square to clip space with y turned over: (0,0) becomes (-1,1), the top left, and
// (1,1) becomes (1,-1). So vUv.y grows downwards, as image rows do.
constexpr const char* kGlassVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
out vec2 vUv;
void main() {
  vUv = aPos;
  gl_Position = vec4(aPos.x * 2.0 - 1.0, 1.0 - aPos.y * 2.0, 0.0, 1.0);
}
)";

// The context, program and the last atlas uploaded, made once on the UI
// thread and kept to the very end (a GL context must not outlive the
// platform connection in a static destructor).
struct GpuState {
  std::unique_ptr<QOpenGLContext> context;
  std::unique_ptr<QOffscreenSurface> surface;
  std::unique_ptr<QOpenGLShaderProgram> program;
  std::unique_ptr<QOpenGLVertexArrayObject> vao;
  std::unique_ptr<QOpenGLBuffer> quad;
  GLuint texture = 0;
  // Cache key of the image now in the texture; an equal key lets renderPane skip the upload.
  qint64 textureKey = 0;
  int maxTexture = 0;
  QString renderer;
  // Set last, once every object exists, so an early return leaves it false.
  bool ready = false;
};

QByteArray gpuShaderSource() {
  QFile file(QString::fromLatin1(kGlassShaderPath));
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning("glass: the built-in shader %s cannot be read: %s", kGlassShaderPath, qPrintable(file.errorString()));
    return {};
  }
  return file.readAll();
}

// Tries a 3.3 core context first, then whatever the default format gives. OpenGL ES and versions
// below 3.3 are refused, since the vertex shader is written for "330 core": 4.1 passes, 3.2 does
// not.
bool gpuMakeContext(GpuState& g) {
  QSurfaceFormat core;
  core.setVersion(3, 3);
  core.setProfile(QSurfaceFormat::CoreProfile);
  for (const QSurfaceFormat& format : {core, QSurfaceFormat()}) {
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(format);
    if (!context->create() || context->isOpenGLES()) continue;
    keepGlDriverMapped();
    const auto [major, minor] = context->format().version();
    if (major < 3 || (major == 3 && minor < 3)) continue;
    g.context = std::move(context);
    return true;
  }
  return false;
}

GpuState& gpu() {
  static GpuState& state = *[] {
    noteGpuContextAsked();
    auto* made = new GpuState();
    GpuState& g = *made;
    const char* frost = std::getenv("QV_GLASS_FROST");
    // Unset, empty and "0" leave the program enabled; another value returns before any context is
    // made.
    if (frost && *frost && std::strcmp(frost, "0") != 0) return made;
    const QByteArray source = gpuShaderSource();
    if (source.isEmpty() || !gpuMakeContext(g)) return made;
    g.surface = std::make_unique<QOffscreenSurface>();
    // The surface takes the format the context really got, which may differ from the one
    // requested, so that the two can be made current together.
    g.surface->setFormat(g.context->format());
    g.surface->create();
    if (!g.surface->isValid() || !g.context->makeCurrent(g.surface.get())) return made;
    QOpenGLExtraFunctions* f = g.context->extraFunctions();
    g.renderer = QStringLiteral("%1 / %2 / %3")
                     .arg(reinterpret_cast<const char*>(f->glGetString(GL_VENDOR)),
                          reinterpret_cast<const char*>(f->glGetString(GL_RENDERER)),
                          reinterpret_cast<const char*>(f->glGetString(GL_VERSION)));
    f->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &g.maxTexture);
    g.program = std::make_unique<QOpenGLShaderProgram>();
    if (!g.program->addShaderFromSourceCode(QOpenGLShader::Vertex, kGlassVertex) ||
        !g.program->addShaderFromSourceCode(QOpenGLShader::Fragment, source) || !g.program->link()) {
      // Remembered for good: panes draw their frost from now on.
      qWarning("glass: the built-in shader does not compile: %s", qPrintable(g.program->log()));
      g.context->doneCurrent();
      return made;
    }
    g.vao = std::make_unique<QOpenGLVertexArrayObject>();
    g.vao->create();
    // The vertex array records the attribute setup and its buffer, so drawing later needs only
    // this one bind.
    g.vao->bind();
    g.quad = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
    g.quad->create();
    g.quad->bind();
    // Strip order: the first three corners form one triangle, the last three the other.
    const GLfloat corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
    g.quad->allocate(corners, sizeof corners);
    f->glEnableVertexAttribArray(0);
    f->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    g.vao->release();
    f->glGenTextures(1, &g.texture);
    g.context->doneCurrent();
    g.ready = g.texture != 0;
    return made;
  }();
  return state;
}

}  // namespace

bool GlassGpu::available() {
  static const bool ready = gpu().ready;
  return ready;
}

int GlassGpu::maxTextureSize() { return available() ? gpu().maxTexture : 0; }

QString GlassGpu::rendererName() { return available() ? gpu().renderer : QString(); }

QImage GlassGpu::renderPane(const QImage& atlas, const std::array<double, 281>& uniforms, QSize pixels) {
  if (!available() || atlas.isNull() || pixels.isEmpty()) return {};
  GpuState& g = gpu();
  const int limit = g.maxTexture > 0 ? g.maxTexture : 4096;
  if (atlas.width() > limit || atlas.height() > limit || pixels.width() > limit || pixels.height() > limit) return {};
  if (!g.context->makeCurrent(g.surface.get())) return {};
  QOpenGLExtraFunctions* f = g.context->extraFunctions();
  QImage out;
  {
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, g.texture);
    // The same image, or a shared copy of it, keeps its cache key, so panes drawn from one atlas
    // in a row cost one upload.
    if (g.textureKey != atlas.cacheKey()) {
      const QImage texels = atlas.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
      f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texels.width(), texels.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      texels.constBits());
      // The default minifying filter expects mipmaps, and none are made here; without this the
      // texture would be incomplete.
      f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      g.textureKey = atlas.cacheKey();
    }
    // Lives in the inner block so that its GL objects are deleted while the context is still
    // current.
    QOpenGLFramebufferObject fbo(pixels);
    if (fbo.isValid() && fbo.bind()) {
      f->glViewport(0, 0, pixels.width(), pixels.height());
      f->glClearColor(0, 0, 0, 0);
      f->glClear(GL_COLOR_BUFFER_BIT);
      // The program's premultiplied output has to land unchanged, not mixed with the cleared
      // pixels.
      f->glDisable(GL_BLEND);
      // Made after the upload, the framebuffer bound its own texture.
      f->glActiveTexture(GL_TEXTURE0);
      f->glBindTexture(GL_TEXTURE_2D, g.texture);
      g.program->bind();
      // The program takes the values as 71 groups of four floats, 284 in all; the 281 given fill
      // the front and the last three stay zero.
      GLfloat packed[284] = {};
      for (std::size_t i = 0; i < uniforms.size(); ++i) packed[i] = static_cast<GLfloat>(uniforms[i]);
      g.program->setUniformValueArray("u", packed, 71, 4);
      g.program->setUniformValue("uPixels", QVector2D(static_cast<float>(pixels.width()), static_cast<float>(pixels.height())));
      g.program->setUniformValue("uAtlas", 0);
      g.vao->bind();
      f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      g.vao->release();
      g.program->release();
      fbo.release();
      // True flips the rows, since OpenGL counts them from the bottom and QImage from the top.
      out = fbo.toImage(true);
    }
  }
  g.context->doneCurrent();
  return out.isNull() ? out : out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace quorvex::ui
