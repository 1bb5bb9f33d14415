#pragma once
// A linked GL program from one ShaderSource behind a version line.
#include <epoxy/gl.h>

#include <string>
#include <string_view>

#include "platform/render/shaders.h"

namespace lp::render {

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // False, with the compiler's or linker's log naming the shader, when it does not build.
    bool Build(const ShaderSource& source, std::string_view prefix, std::string* log);
    GLuint id() const { return program_; }
    GLint Uniform(const char* name) const { return glGetUniformLocation(program_, name); }

private:
    GLuint program_ = 0;
};

}  // namespace lp::render
